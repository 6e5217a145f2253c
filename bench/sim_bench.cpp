// What a simulation takes from a packing, timed: the full-precision files and the
// packing's figures.
//   povvesk_sim_bench write csv|xyz|vtp SPHERES FILE
//       SPHERES spheres of random doubles (centres in 639 x 479 x 100, radii 0.1 to
//       12, from the PCG64 generator with seed 1) written to FILE: every number has
//       its 17 digits, as a packing's do.
//   povvesk_sim_bench stats SPHERES [FLAT]
//       A packing of SPHERES spheres placed as m_million is (radii 0.1 to 12, 100 deep;
//       FLAT "flat" for depth 0 and radii 0.1 to 2), then its figures (the contacts
//       with their grid) computed.
// One line: the processor seconds of the step timed, its microseconds per sphere, the
// file's size or the figures' contacts, and the process's peak resident memory.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/cases.h"
#include "bench/process_use.h"
#include "core/settings.h"
#include "packing/packing.h"
#include "packing/pcg64.h"
#include "packing/placement.h"
#include "packing/random.h"
#include "packing/stats.h"
#include "packing/table.h"
#include "writer/formats.h"

namespace {

using povvesk::bench::cpu_seconds;
using povvesk::bench::peak_mib;

int usage() {
  std::fprintf(stderr,
               "usage: povvesk_sim_bench write csv|xyz|vtp SPHERES FILE\n"
               "       povvesk_sim_bench stats SPHERES [flat]\n");
  return 2;
}

int write_bench(const std::string& format, long spheres, const char* file) {
  using namespace povvesk;
  pcg64 random(1);
  std::vector<circle_type> packing(static_cast<std::size_t>(spheres));
  for (circle_type& s : packing) {
    s = {639 * random.fraction(), 479 * random.fraction(), 100 * random.fraction(),
         0.1 + 11.9 * random.fraction()};
  }
  const region_extent region{639, 479, 100};
  std::FILE* out = std::fopen(file, "w");
  if (!out) {
    std::perror(file);
    return 1;
  }
  const double t0 = cpu_seconds();
  if (format == "csv") {
    write_csv(out, packing);
  } else if (format == "xyz") {
    write_xyz(out, packing, region);
  } else if (format == "vtp") {
    write_vtp(out, packing, region);
  } else {
    return usage();
  }
  const long bytes = std::ftell(out);
  if (std::fclose(out) != 0) {
    std::perror(file);
    return 1;
  }
  const double t1 = cpu_seconds();
  std::printf("write %s: %ld spheres in %.3f s (%.3f us/sphere); file %ld bytes; peak %.1f MiB\n",
              format.c_str(), spheres, t1 - t0, (t1 - t0) / static_cast<double>(spheres) * 1e6,
              bytes, peak_mib());
  return 0;
}

int stats_bench(int spheres, bool flat) {
  using namespace povvesk;
  bench::packing_case k = bench::million;
  if (flat) {
    k.depth = 0;
    k.max_radius = 2;
  }
  packing p(std::max(spheres, MAX_CIRCLES));
  generator gen;
  bench::use_case(k, spheres, p, gen);
  place(p, gen);
  const settings& s = p.config;
  const double t0 = cpu_seconds();
  const packing_figures f =
      figures_of({p.c.data(), static_cast<std::size_t>(p.N)}, {s.xmax, s.ymax, s.zmax}, s.constrain,
                 {spheres, p.candidates, 0.0});
  const double t1 = cpu_seconds();
  std::printf(
      "stats %s: %lld of %d placed; figures in %.3f s (%.3f us/sphere); fraction %.4f, %.3f "
      "contacts per sphere; peak %.1f MiB\n",
      flat ? "flat" : "deep", static_cast<long long>(f.placed), spheres, t1 - t0,
      (t1 - t0) / static_cast<double>(f.placed) * 1e6, f.fraction, f.contacts_per_sphere,
      peak_mib());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "write") == 0) {
    const long spheres = std::atol(argv[3]);
    if (spheres < 1) return usage();
    return write_bench(argv[2], spheres, argv[4]);
  }
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "stats") == 0) {
    const int spheres = std::atoi(argv[2]);
    if (spheres < 1 || spheres > povvesk::MAX_BATCH_CIRCLES) return usage();
    if (argc == 4 && std::strcmp(argv[3], "flat") != 0) return usage();
    return stats_bench(spheres, argc == 4);
  }
  return usage();
}
