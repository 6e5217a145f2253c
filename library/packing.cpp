// The library's calls over the core: the settings checked in the command line's words,
// one packing placed with a generator of its own, and the include file written as the
// batch run writes it.
#include "povvesk/packing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <span>

#include "core/command_line.h"
#include "core/settings.h"
#include "library/placing.h"
#include "packing/packing.h"
#include "packing/pcg64.h"
#include "packing/placement.h"
#include "packing/random.h"
#include "packing/sort.h"
#include "packing/stats.h"
#include "packing/table.h"
#include "writer/formats.h"
#include "writer/pov_writer.h"

namespace povvesk {

// A value out of the 16 bits the core holds is out of its range, and said so before it
// is narrowed.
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
  s.xmax = o.width;
  s.ymax = o.height;
  s.bailout_max = o.tries;
  s.fill = o.fill;
  if (const auto error = settings_error(s, true)) throw bad_setting(*error);
  if (o.generator != "dos" && o.generator != "pcg64") {
    throw bad_setting("--generator " + shell_word(o.generator) + ": " + generator_range);
  }
  if (const auto error = palette_error(o.palette, s.num_textures)) throw bad_setting(*error);
  s.palette = o.palette;
  return s;
}

std::string give_up_words(int n, int tries) {
  char line[96];
  std::snprintf(line, sizeof line, "ERROR! couldn't place circle #%d after %d tries... giving up.",
                n, tries);
  return line;
}

namespace {

bool uses_pcg64(const options& o) {
  return o.generator == "pcg64";
}

// The table records of the spheres, in the order given.
std::span<const circle_type> records(const packing_result& p) {
  static_assert(sizeof(sphere) == sizeof(circle_type), "a sphere is a table record");
  return {reinterpret_cast<const circle_type*>(p.spheres.data()), p.spheres.size()};
}

region_extent region_of(const packing_result& p) {
  return {p.settings.width, p.settings.height, p.settings.depth};
}

// The format a word names, or bad_setting in the command line's words.
packing_format format_of_word(const std::string& word) {
  const std::optional<packing_format> f = format_named(word);
  if (!f) throw bad_setting("--format " + shell_word(word) + ": " + format_range);
  return *f;
}

// A C stream whose writes go to a C++ stream, so that the formats' writers fill it.
std::FILE* stream_file(std::ostream& out) {
  cookie_io_functions_t io{};
  io.write = [](void* cookie, const char* text, std::size_t length) -> ssize_t {
    auto& stream = *static_cast<std::ostream*>(cookie);
    stream.write(text, static_cast<std::streamsize>(length));
    if (!stream) {
      errno = EIO;
      return -1;
    }
    return static_cast<ssize_t>(length);
  };
  return fopencookie(&out, "w", io);
}

// Writes one of the full-precision formats to `file`; throws write_error.
void write_format(std::FILE* file, const packing_result& p, packing_format f) {
  switch (f) {
    case packing_format::csv:
      write_csv(file, records(p));
      break;
    case packing_format::xyz:
      write_xyz(file, records(p), region_of(p));
      break;
    case packing_format::vtp:
      write_vtp(file, records(p), region_of(p));
      break;
    case packing_format::pov:
      break;
  }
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

// The include file of `k`, its texture colours drawn on from the generator that placed
// `p`, from where its placement left it.
void write_to(include_sink& sink, const packing& k, const packing_result& p) {
  if (uses_pcg64(p.settings)) {
    pcg64 gen(make_uint128(p.pcg64_state[0], p.pcg64_state[1]),
              make_uint128(p.pcg64_state[2], p.pcg64_state[3]));
    pov_writer(sink, k.config.raytracer_kind).write_pov_data(k, [&gen] {
      return gen.even_fraction();
    });
    return;
  }
  generator gen;
  gen.rand_state = p.generator;
  pov_writer(sink, k.config.raytracer_kind).write_pov_data(k, [&gen] {
    return gen.EvenDistribution();
  });
}

packing_figures figures(const packing_result& p) {
  const settings s = settings_of(p.settings);
  return figures_of(records(p), region_of(p), s.constrain, {p.asked, p.candidates, p.seconds});
}

}  // namespace

void check_options(const options& o) {
  settings_of(o);
}

packing_result pack(const options& o, std::uint64_t seed) {
  struct give_up_message : quiet_placement {
    std::string* text;
    void gave_up(int n, int tries) { *text = give_up_words(n, tries); }
  } watch;
  packing_result result;
  watch.text = &result.give_up;
  place_into(result, o, seed, watch);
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
    write_to(sink, k, p);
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
    write_to(sink, k, p);
  } catch (const write_error& e) {
    std::fclose(file);
    throw std::runtime_error(path + ": " + e.what());
  } catch (...) {
    std::fclose(file);
    throw;
  }
  if (std::fclose(file) != 0) throw std::runtime_error(path + ": " + std::strerror(errno));
}

void write(std::ostream& out, const packing_result& p, const std::string& format) {
  const packing_format f = format_of_word(format);
  if (f == packing_format::pov) return write_include(out, p);
  std::FILE* file = stream_file(out);
  if (!file) throw std::runtime_error(std::strerror(errno));
  try {
    write_format(file, p, f);
  } catch (const write_error& e) {
    std::fclose(file);
    throw std::runtime_error(e.what());
  }
  if (std::fclose(file) != 0) throw std::runtime_error(std::strerror(errno));
}

void write(const std::string& path, const packing_result& p, const std::string& format) {
  const packing_format f = format.empty() ? format_of_name(path) : format_of_word(format);
  if (f == packing_format::pov) return write_include(path, p);
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) throw std::runtime_error(path + ": " + std::strerror(errno));
  try {
    write_format(file, p, f);
  } catch (const write_error& e) {
    std::fclose(file);
    throw std::runtime_error(path + ": " + e.what());
  }
  if (std::fclose(file) != 0) throw std::runtime_error(path + ": " + std::strerror(errno));
}

std::string stats_text(const packing_result& p) {
  return figures_text(figures(p));
}

std::string stats_json(const packing_result& p) {
  return figures_json(figures(p));
}

std::string again_command(const packing_result& p, const std::string& file) {
  settings used = settings_of(p.settings);
  used.num_circles = p.placed;
  run_choices choices;
  choices.pcg64 = uses_pcg64(p.settings);
  choices.filled = p.filled;
  return povvesk::again_command(file, p.seed, used, p.asked, "povvesk", choices);
}

}  // namespace povvesk
