// A packing of many spheres without a screen, as a run that draws nothing makes it:
// placement, the sort, and the include file written; one line of figures.
//   povvesk_million_bench [--scan] [--case NAME] [--bounds B] [--depth Z] [--min R]
//                         [--max R] [--distribution D] [--seed S] [--cell S] SPHERES [FILE]
// The settings start from the case (m_million unless --case names another of
// bench/cases.h) and the options change them; --cell sets the index's cell size (a
// power of two), for tuning. --scan measures with the literal
// slot-order scan in place of the sphere index. FILE gets the include file (nothing is
// written without one). The line gives the spheres asked for and placed, the
// candidates drawn, the processor seconds of the placement, of the sort and of the
// write, the microseconds per sphere of the placement, the file's size, the index's
// memory and the process's peak resident memory.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/cases.h"
#include "bench/process_use.h"
#include "core/settings.h"
#include "packing/placement.h"
#include "packing/sort.h"
#include "packing/sphere_index.h"
#include "packing/table.h"
#include "writer/pov_writer.h"

namespace {

using povvesk::bench::cpu_seconds;
using povvesk::bench::peak_mib;

int usage(const char* self) {
  std::fprintf(stderr,
               "usage: %s [--scan] [--case NAME] [--bounds B] [--depth Z] [--min R] [--max R] "
               "[--distribution D] [--seed S] [--cell S] SPHERES [FILE]\n",
               self);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace povvesk;
  bench::packing_case k = bench::million;
  bool scan = false;
  double cell = 0;
  int arg = 1;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    const std::string option = argv[arg];
    if (option == "--scan") {
      scan = true;
      continue;
    }
    if (arg + 1 >= argc) return usage(argv[0]);
    const char* value = argv[++arg];
    if (option == "--case") {
      const bench::packing_case* named = bench::find_case(value);
      for (const bench::packing_case* m : {&bench::million, &bench::million_bell}) {
        if (std::strcmp(value, m->name) == 0) named = m;
      }
      if (!named) {
        std::fprintf(stderr, "no case %s\n", value);
        return 2;
      }
      k = *named;
    } else if (option == "--bounds") {
      k.bounds = std::atoi(value);
    } else if (option == "--depth") {
      k.depth = std::atof(value);
    } else if (option == "--min") {
      k.min_radius = std::atof(value);
    } else if (option == "--max") {
      k.max_radius = std::atof(value);
    } else if (option == "--distribution") {
      k.distribution = std::atoi(value);
    } else if (option == "--cell") {
      cell = std::atof(value);
    } else if (option == "--seed") {
      k.seed = static_cast<std::uint16_t>(std::atoi(value));
    } else {
      return usage(argv[0]);
    }
  }
  if (arg >= argc) return usage(argv[0]);
  const int spheres = std::atoi(argv[arg++]);
  const char* file = arg < argc ? argv[arg] : nullptr;
  if (spheres < 1 || spheres > MAX_BATCH_CIRCLES) return usage(argv[0]);

  // The table as a run without a screen allocates it.
  packing p(std::max(spheres, MAX_CIRCLES));
  generator gen;
  p.index.enable(!scan);
  p.index.set_cell_size(cell);
  bench::use_case(k, spheres, p, gen);

  const double t0 = cpu_seconds();
  place(p, gen);
  const double t1 = cpu_seconds();
  const sphere_index_stats stats = p.index.statistics();
  sort_packing(p);
  p.N = p.config.num_circles;  // as the redraw leaves it
  const int num_circles = p.config.num_circles;
  const double t2 = cpu_seconds();
  long bytes = 0;
  if (file) {
    std::FILE* out = std::fopen(file, "w");
    if (!out) {
      std::perror(file);
      return 1;
    }
    try {
      write_pov_data(out, p, gen);
    } catch (const write_error& e) {
      std::fprintf(stderr, "%s: %s\n", file, e.what());
      return 1;
    }
    bytes = std::ftell(out);
    if (std::fclose(out) != 0) {
      std::perror(file);
      return 1;
    }
  }
  const double t3 = cpu_seconds();
  std::printf(
      "%s bounds %d depth %g radii %g..%g distribution %d seed %d%s: %d of %d placed, %ld "
      "candidates; "
      "place %.3f s (%.2f us/sphere), sort %.3f s, write %.3f s; file %ld bytes; "
      "index %.1f MiB (cell %g, %zu cells, %zu listings); peak %.1f MiB\n",
      k.name, k.bounds, k.depth, k.min_radius, k.max_radius, k.distribution, k.seed,
      scan ? " scan" : "", num_circles, spheres, p.candidates, t1 - t0,
      (t1 - t0) / num_circles * 1e6, t2 - t1, t3 - t2, bytes,
      static_cast<double>(stats.bytes) / (1 << 20), stats.cell_size, stats.cells, stats.entries,
      peak_mib());
  return 0;
}
