// The library's calls over the core: the settings checked in the command line's words,
// one packing placed with a generator of its own, and the include file written as the
// batch run writes it.
#include "povvesk/packing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "core/command_line.h"
#include "core/settings.h"
#include "packing/packing.h"
#include "packing/placement.h"
#include "packing/random.h"
#include "packing/sort.h"
#include "packing/table.h"
#include "writer/pov_writer.h"

namespace povvesk {

namespace {

// The core's settings of the options, in the batch run's region. A value out of the
// 16 bits the core holds is out of its range, and said so before it is narrowed.
settings settings_of(const options& o) {
  const auto narrow = [](setting_option which, int v) {
    if (v < -32768 || v > 32767) throw bad_setting(value_error(which, std::to_string(v), true));
    return static_cast<std::int16_t>(v);
  };
  settings s;
  s.raytracer_kind = narrow(setting_option::ray_tracer, o.ray_tracer);
  s.constrain = narrow(setting_option::bounds_type, o.bounds);
  s.zmax = o.depth;
  s.num_textures = narrow(setting_option::textures, o.textures);
  s.num_circles = o.spheres;
  s.min_radius = o.min_radius;
  s.max_radius = o.max_radius;
  s.distMethod = narrow(setting_option::distribution, o.distribution);
  s.xmax = region_width;
  s.ymax = region_height;
  if (const auto error = settings_error(s, true)) throw bad_setting(*error);
  return s;
}

// The packing as the batch run leaves it for the write: its settings with the count
// placed, the spheres in the include file's order, N at the count.
packing sorted_packing(const packing_result& p) {
  packing k(std::max(MAX_CIRCLES, static_cast<int>(p.spheres.size())));
  k.config = settings_of(p.settings);
  k.config.num_circles = static_cast<std::int32_t>(p.spheres.size());
  for (std::size_t i = 0; i < p.spheres.size(); ++i) {
    const sphere& s = p.spheres[i];
    k.c[i] = {s.x, s.y, s.z, s.r};
  }
  sort_packing(k);
  k.N = k.config.num_circles;
  return k;
}

// The include file of `k`, its texture colours drawn on from the generator's `state`.
void write_to(include_sink& sink, const packing& k, std::uint32_t state) {
  generator gen;
  gen.rand_state = state;
  pov_writer(sink, k.config.raytracer_kind).write_pov_data(k, [&gen] {
    return gen.EvenDistribution();
  });
}

}  // namespace

void check_options(const options& o) {
  settings_of(o);
}

packing_result pack(const options& o, std::uint16_t seed) {
  packing_result result;
  result.settings = o;
  result.seed = seed;
  const settings s = settings_of(o);  // checked before anything is allocated for it
  packing k(std::max(MAX_CIRCLES, static_cast<int>(s.num_circles)));
  k.config = s;
  generator gen(seed);
  struct give_up_message : quiet_placement {
    std::string* text;
    void gave_up(int n, int tries) {
      char line[96];
      std::snprintf(line, sizeof line,
                    "ERROR! couldn't place circle #%d after %d tries... giving up.", n, tries);
      *text = line;
    }
  } watch;
  watch.text = &result.give_up;
  const placement_outcome outcome = place(k, gen, watch);
  result.asked = outcome.asked;
  result.placed = outcome.placed;
  result.spheres.reserve(static_cast<std::size_t>(outcome.placed));
  for (int i = 0; i < outcome.placed; ++i) {
    const circle_type& placed = k.c[static_cast<std::size_t>(i)];
    result.spheres.push_back({placed.x, placed.y, placed.z, placed.r});
  }
  result.generator = gen.rand_state;
  return result;
}

void sort_spheres(std::vector<sphere>& spheres) {
  static_assert(sizeof(sphere) == sizeof(circle_type), "a sphere is a table record");
  std::qsort(spheres.data(), spheres.size(), sizeof(sphere), [](const void* a, const void* b) {
    const sphere& p = *static_cast<const sphere*>(a);
    const sphere& q = *static_cast<const sphere*>(b);
    const circle_type pc{p.x, p.y, p.z, p.r}, qc{q.x, q.y, q.z, q.r};
    return sort_function(&pc, &qc);
  });
}

void write_include(std::ostream& out, const packing_result& p) {
  const packing k = sorted_packing(p);
  stream_sink sink(out);
  try {
    write_to(sink, k, p.generator);
  } catch (const write_error& e) {
    throw std::runtime_error(e.what());
  }
}

void write_include(const std::string& path, const packing_result& p) {
  // Its settings checked before the file is made: a bad one leaves no file behind.
  const packing k = sorted_packing(p);
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) throw std::runtime_error(path + ": " + std::strerror(errno));
  file_sink sink(file);
  try {
    write_to(sink, k, p.generator);
  } catch (const write_error& e) {
    std::fclose(file);
    throw std::runtime_error(path + ": " + e.what());
  } catch (...) {
    std::fclose(file);
    throw;
  }
  if (std::fclose(file) != 0) throw std::runtime_error(path + ": " + std::strerror(errno));
}

std::string again_command(const packing_result& p, const std::string& file) {
  settings used = settings_of(p.settings);
  used.num_circles = p.placed;
  return povvesk::again_command(file, p.seed, used, p.asked);
}

}  // namespace povvesk
