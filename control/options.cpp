#include "control/options.h"

#include <getopt.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#include "core/settings.h"
#include "packing/random.h"
#include "packing/table.h"

namespace povvesk {

namespace {

// The long options' codes, above every character getopt could return.
enum code : int {
  opt_ray_tracer = 256,
  opt_bounds,
  opt_depth,
  opt_textures,
  opt_spheres,
  opt_min_radius,
  opt_max_radius,
  opt_distribution,
  opt_seed,
  opt_batch,
  opt_help,
  opt_version,
};

const option long_options[] = {
    {"ray-tracer", required_argument, nullptr, opt_ray_tracer},
    {"bounds", required_argument, nullptr, opt_bounds},
    {"depth", required_argument, nullptr, opt_depth},
    {"textures", required_argument, nullptr, opt_textures},
    {"spheres", required_argument, nullptr, opt_spheres},
    {"min-radius", required_argument, nullptr, opt_min_radius},
    {"max-radius", required_argument, nullptr, opt_max_radius},
    {"distribution", required_argument, nullptr, opt_distribution},
    {"seed", required_argument, nullptr, opt_seed},
    {"batch", no_argument, nullptr, opt_batch},
    {"help", no_argument, nullptr, opt_help},
    {"version", no_argument, nullptr, opt_version},
    {nullptr, 0, nullptr, 0},
};

// What each option with a value takes, as the error line says it.
const char* range_of(int code, bool batch) {
  switch (code) {
    case opt_ray_tracer:
      return "the ray tracer is 1 (POV-Ray 2.0) or 2 (POV-Ray 1.0)";
    case opt_bounds:
      return "the type of bounds is 1, 2 or 3";
    case opt_depth:
      return "the depth is a number of 0 or more";
    case opt_textures:
      return "the number of textures is 1 to 32767";
    case opt_spheres:
#ifdef __EMSCRIPTEN__
      // The page has no run without a screen to point to.
      (void)batch;
      return "the number of spheres is 1 to 5000";
#else
      return batch ? "the number of spheres is 1 to 1000000 with --batch"
                   : "the number of spheres is 1 to 5000 (up to 1000000 with --batch)";
#endif
    case opt_min_radius:
      return "the smallest radius is 0.01 to 10";
    case opt_max_radius:
      return "the largest radius is from the smallest radius to 75";  // a missing value
    case opt_distribution:
      return "the distribution is 1, 2 or 3";
    case opt_seed:
      return "the seed is 0 to 65535";
    default:
      return "";
  }
}

std::string name_of(int code) {
  for (const option& o : long_options) {
    if (o.val == code) return std::string("--") + o.name;
  }
  return "";
}

// A whole decimal number, optionally signed, and nothing else: no blanks, no fraction,
// no exponent. Beyond a long, a value out of every range on its side.
bool read_integer(const char* text, long& value) {
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  if (*p == '\0') return false;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  errno = 0;
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  if (errno == ERANGE) value = *text == '-' ? -1 : std::numeric_limits<long>::max();
  return *end == '\0';
}

// A decimal number (digits, a point, an exponent), whole and finite, and nothing else:
// no blanks, no hexadecimal, no "inf" or "nan".
bool read_real(const char* text, double& value) {
  if (*text == '\0') return false;
  for (const char* p = text; *p; ++p) {
    if (!std::strchr("0123456789+-.eE", *p)) return false;
  }
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(value);
}

// Why a value is no whole number: it is some other number, or none.
const char* not_whole(const char* text) {
  double ignored;
  return read_real(text, ignored) ? "not a whole number" : "not a number";
}

// "povvesk: --bounds 5: the type of bounds is 1, 2 or 3" without "povvesk: ".
std::string value_error(int code, const char* value, const std::string& what, bool batch) {
  std::string line = name_of(code) + " " + shell_word(value) + ": ";
  if (!what.empty()) line += what + "; ";
  return line + range_of(code, batch);
}

// The settings noted of the last pass placed.
struct pass_record {
  bool noted = false;
  std::uint16_t seed = 0;
  std::int16_t raytracer_kind = 1, constrain = 1, num_textures = 1, distMethod = 1;
  double zmax = 0, min_radius = 0.01, max_radius = 75;
  std::int32_t asked = 0, placed = 0;
  int tries = 0;
};
pass_record last_pass;

// The shortest text that strtod reads back to the same double: a whole number in
// plain digits (400, not 4e+02), else %g with the fewest significant digits that do it
// (17 always do).
std::string real_text(double value) {
  char text[40];
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
  }
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

std::string ordinal(long n) {
  const long tens = n % 100, units = n % 10;
  const char* suffix = tens >= 11 && tens <= 13 ? "th"
                       : units == 1             ? "st"
                       : units == 2             ? "nd"
                       : units == 3             ? "rd"
                                                : "th";
  return std::to_string(n) + suffix;
}

// The program as the again-line names it.
std::string again_program = "povvesk";

}  // namespace

void set_again_program(const char* argv0) {
  again_program =
      argv0 != nullptr && std::strchr(argv0, '/') != nullptr ? shell_word(argv0) : "povvesk";
}

const char* help_text() {
  return "Usage: povvesk [OPTION]... OUTFILE\n"
         "\n"
         "Packs a region with random spheres that touch one another, shows the packing\n"
         "on the screen (a desktop window, or this terminal) and, when you press W,\n"
         "writes it to OUTFILE as an include file for the POV-Ray ray tracer.\n"
         "Until then an existing OUTFILE keeps its content; OUTFILE - is standard\n"
         "output (povvesk --batch - | gzip > vesk.inc.gz). Every setting is asked\n"
         "for on the screen; an option below is the first value the dialogue offers\n"
         "(Return keeps it). With --batch nothing is asked.\n"
         "\n"
         "      --ray-tracer=N    1 POV-Ray 2.0, 2 POV-Ray 1.0 (default 1)\n"
         "      --bounds=N        type of bounds: 1 centres in the region, 2 whole spheres\n"
         "                        in the box, 3 whole spheres in the ball (default 1)\n"
         "      --depth=Z         depth of the region (zmax), 0 or more (default 0)\n"
         "      --textures=N      number of textures, 1 to 32767 (default 1)\n"
         "      --spheres=N       number of spheres, 1 to 5000, with --batch 1 to 1000000\n"
         "                        (default 200)\n"
         "      --min-radius=R    smallest radius, 0.01 to 10 (default 0.01)\n"
         "      --max-radius=R    largest radius, the smallest radius to 75 (default 75)\n"
         "      --distribution=N  candidate centres: 1 even, 2 the mean of 5 draws,\n"
         "                        3 the mean of 10 draws (default 1)\n"
         "      --seed=N          the first pass's random sequence, 0 to 65535\n"
         "                        (default: the clock's second)\n"
         "      --batch           no screen, no dialogue, no input: place the spheres,\n"
         "                        write OUTFILE and end\n"
         "  -h, --help            show this text\n"
         "      --version         show the version\n"
         "\n"
         "Values are decimal numbers, the whole value and nothing else: R and Z take\n"
         "a fraction and an exponent (1e3 is 1000), N neither (1e3 and 2.5 are wrong);\n"
         "blanks around a value are wrong. A wrong option or value ends the program\n"
         "with status 2 before anything starts. After the file is written (or cannot\n"
         "be), a line on standard error gives the command that makes it again.\n"
         "\n"
         "The manual: man povvesk once installed; in the build folder, before that,\n"
         "man build-run/povvesk.1 (or the povvesk.1 beside this program).\n";
}

command_kind parse_command_line(int argc, char** argv, run_options& options, std::string& error) {
  options = {};
  std::vector<std::string> files;
  // The values of --spheres and --max-radius are checked once every option is read:
  // their ranges depend on --batch and --min-radius, which may come later.
  const char* spheres_text = nullptr;
  const char* max_radius_text = nullptr;
  long spheres = 0;

  optind = 0;  // a fresh scan (glibc), also when called again in one process
  opterr = 0;  // the errors are said here, in one line
  // "-": file names come back in order as code 1, whatever POSIXLY_CORRECT says;
  // ":": a missing value comes back as ':'.
  const char* const shorts = "-:h";
  for (;;) {
    int index = -1;
    const int code = getopt_long(argc, argv, shorts, long_options, &index);
    if (code == -1) break;
    const char* value = optarg;
    const char* arg = argv[optind - 1];
    long n = 0;
    double real = 0;
    auto integer = [&](long low, long high, auto& setting) {
      if (!read_integer(value, n)) {
        error = value_error(code, value, not_whole(value), false);
        return false;
      }
      if (n < low || n > high) {
        error = value_error(code, value, "", false);
        return false;
      }
      setting = static_cast<std::remove_reference_t<decltype(*setting)>>(n);
      return true;
    };
    auto number = [&](double low, double high, std::optional<double>& setting) {
      if (!read_real(value, real)) {
        error = value_error(code, value, "not a number", false);
        return false;
      }
      if (real < low || real > high) {
        error = value_error(code, value, "", false);
        return false;
      }
      setting = real;
      return true;
    };
    bool ok = true;
    switch (code) {
      case 1:
        files.emplace_back(value);
        break;
      case 'h':
      case opt_help:
        return command_kind::help;
      case opt_version:
        return command_kind::version;
      case opt_batch:
        options.batch = true;
        break;
      case opt_ray_tracer:
        ok = integer(1, 2, options.raytracer_kind);
        break;
      case opt_bounds:
        ok = integer(1, 3, options.constrain);
        break;
      case opt_textures:
        ok = integer(1, 32767, options.num_textures);
        break;
      case opt_distribution:
        ok = integer(1, 3, options.distMethod);
        break;
      case opt_seed:
        ok = integer(0, 65535, options.seed);
        break;
      case opt_spheres:
        if (!read_integer(value, spheres)) {
          error = value_error(code, value, not_whole(value), false);
          ok = false;
        }
        spheres_text = value;
        break;
      case opt_depth:
        ok = number(0, HUGE_VAL, options.zmax);
        break;
      case opt_min_radius:
        ok = number(0.01, 10, options.min_radius);
        break;
      case opt_max_radius:
        ok = number(-HUGE_VAL, HUGE_VAL, options.max_radius);
        max_radius_text = value;
        break;
      case ':':
        error = name_of(optopt) + ": needs a value; " + range_of(optopt, false);
        ok = false;
        break;
      default: {  // '?'
        const std::string given = arg;
        const std::string name = given.substr(0, given.find('='));
        if (optopt >= opt_ray_tracer) {
          error = shell_word(given) + ": " + name_of(optopt) + " takes no value";
        } else if (optopt != 0) {
          error = std::string("-") + static_cast<char>(optopt) +
                  ": unknown option (povvesk --help lists them)";
        } else {
          int matches = 0;
          for (const option& o : long_options) {
            matches +=
                o.name != nullptr && std::strncmp(o.name, name.c_str() + 2, name.size() - 2) == 0;
          }
          error = shell_word(name) + (matches > 1 ? ": ambiguous option" : ": unknown option") +
                  " (povvesk --help lists them)";
        }
        ok = false;
      }
    }
    if (!ok) return command_kind::wrong;
  }
  for (int i = optind; i < argc; ++i) files.emplace_back(argv[i]);

  if (spheres_text != nullptr) {
    const long limit = options.batch ? MAX_BATCH_CIRCLES : MAX_CIRCLES;
    if (spheres < 1 || spheres > limit) {
      error = value_error(opt_spheres, spheres_text, "", options.batch);
      return command_kind::wrong;
    }
    options.num_circles = static_cast<std::int32_t>(spheres);
  }
  if (max_radius_text != nullptr) {
    const double smallest = options.min_radius.value_or(min_radius);
    if (*options.max_radius < smallest || *options.max_radius > 75) {
      error = name_of(opt_max_radius) + " " + shell_word(max_radius_text) +
              ": the largest radius is from the smallest radius (" + real_text(smallest) +
              ") to 75";
      return command_kind::wrong;
    }
  }
  if (files.size() != 1) return command_kind::usage;
  options.file = files[0];
  return command_kind::run;
}

void apply_options(const run_options& o) {
  if (o.raytracer_kind) raytracer_kind = *o.raytracer_kind;
  if (o.constrain) constrain = *o.constrain;
  if (o.zmax) zmax = *o.zmax;
  if (o.num_textures) num_textures = *o.num_textures;
  if (o.num_circles) num_circles = *o.num_circles;
  if (o.min_radius) min_radius = *o.min_radius;
  if (o.max_radius) max_radius = *o.max_radius;
  // The dialogue keeps the largest radius at the smallest or above; so do the options.
  if (max_radius < min_radius) max_radius = min_radius;
  if (o.distMethod) distMethod = *o.distMethod;
  if (o.seed) {
    set_next_seed(*o.seed);
  } else {
    forget_next_seed();  // one given to an earlier run in this process is not this run's
  }
}

void note_pass(std::int32_t asked) {
  last_pass = {true, last_seed(), raytracer_kind, constrain, num_textures, distMethod,
               zmax, min_radius,  max_radius,     asked,     num_circles,  bailout_max};
}

std::vector<std::pair<std::string, std::string>> again_options() {
  if (!last_pass.noted) return {};
  const pass_record& p = last_pass;
  return {
      {"seed", std::to_string(p.seed)},
      {"ray-tracer", std::to_string(p.raytracer_kind)},
      {"bounds", std::to_string(p.constrain)},
      {"depth", real_text(p.zmax)},
      {"textures", std::to_string(p.num_textures)},
      {"spheres", std::to_string(p.asked)},
      {"min-radius", real_text(p.min_radius)},
      {"max-radius", real_text(p.max_radius)},
      {"distribution", std::to_string(p.distMethod)},
  };
}

std::string again_line(const std::string& file) {
  const pass_record& p = last_pass;
  std::string line = file + ": ";
  if (p.placed < p.asked) {
    line += std::to_string(p.placed) + " of " + std::to_string(p.asked) +
            " spheres: no room for the " + ordinal(p.placed + 1L) + " after " +
            std::to_string(p.tries) + " tries";
  } else {
    line += std::to_string(p.placed) + (p.placed == 1 ? " sphere" : " spheres");
  }
  line += "; again with: " + again_program + " --batch";
  for (const auto& [name, value] : again_options()) line += " --" + name + " " + value;
  // A name that starts with a dash would be read as an option; "-" alone is standard
  // output.
  if (file == "-") return line + " -";
  return line + " " + shell_word(file.starts_with("-") ? "./" + file : file);
}

std::string shell_word(const std::string& text) {
  bool safe = !text.empty() && text[0] != '~';
  for (const char ch : text) {
    safe = safe && (std::isalnum(static_cast<unsigned char>(ch)) || std::strchr("_-+=.,/:@%^", ch));
  }
  if (safe) return text;
  std::string word = "'";
  for (const char ch : text) word += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return word + "'";
}

}  // namespace povvesk
