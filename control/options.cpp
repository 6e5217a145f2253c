/*
 * Turns the argument vector into a run_options, and a run_options into the first settings of a
 * run. parse_command_line scans with getopt_long and checks at once each value whose range stands
 * alone; the rest wait until the scan is over, because --batch, --generator, --min-radius and
 * --textures may come after the options they bear on. Error lines are built from an option's code,
 * through name_of and range_of, and handed back in `error`; nothing is printed here. apply_options
 * comes after a parse that returned run: it copies values without checking their ranges again.
 */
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

#include "control/again.h"
#include "core/command_line.h"
#include "core/settings.h"
#include "packing/table.h"

namespace povvesk {

namespace {

// The long options' codes, above every character getopt could return.
enum code : int {
  // The order of the codes carries meaning. range_of takes opt_ray_tracer to opt_seed and
  // opt_width to opt_fill as unbroken runs of settings, and the parser takes opt_format and every
  // code after it as options of --batch alone. A new code must go where these tests still hold for
  // it.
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
  // These two lie outside both runs of settings, so range_of answers for them by name; being below
  // opt_format, they are not tied to --batch by the parser's comparison.
  opt_palette,
  opt_grow,
  // A run without a screen's own.
  opt_format,
  opt_width,
  opt_height,
  opt_tries,
  opt_fill,
  opt_generator,
  opt_stats,
};

// getopt_long needs the all-null entry at the end. It also accepts any unambiguous beginning of a
// name, so a new name can make a shortened one that used to work ambiguous.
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
    {"palette", required_argument, nullptr, opt_palette},
    {"grow", required_argument, nullptr, opt_grow},
    {"format", required_argument, nullptr, opt_format},
    {"width", required_argument, nullptr, opt_width},
    {"height", required_argument, nullptr, opt_height},
    {"tries", required_argument, nullptr, opt_tries},
    {"fill", required_argument, nullptr, opt_fill},
    {"generator", required_argument, nullptr, opt_generator},
    {"stats", optional_argument, nullptr, opt_stats},
    {nullptr, 0, nullptr, 0},
};

// The setting of each option with a value.
setting_option setting_of(int code) {
  switch (code) {
    case opt_ray_tracer:
      return setting_option::ray_tracer;
    case opt_bounds:
      return setting_option::bounds_type;
    case opt_depth:
      return setting_option::depth;
    case opt_textures:
      return setting_option::textures;
    case opt_spheres:
      return setting_option::spheres;
    case opt_min_radius:
      return setting_option::min_radius;
    case opt_max_radius:
      return setting_option::max_radius;
    case opt_distribution:
      return setting_option::distribution;
    case opt_width:
      return setting_option::width;
    case opt_height:
      return setting_option::height;
    case opt_tries:
      return setting_option::tries;
    case opt_fill:
      return setting_option::fill;
    // Reached by opt_seed, but also by any code that has no setting, such as opt_palette. Callers
    // must sort those out first, or they get the seed's range.
    default:
      return setting_option::seed;
  }
}

const char* const grow_range = "the replay of the growth takes 0 to 3600 seconds";

// What each option with a value takes, as the error line says it. The largest
// radius's range names the smallest radius once both are known; before, it does not.
std::string range_of(int code, bool batch) {
  // The codes without a setting_option are answered here, before setting_of could take them for
  // the seed.
  if (code == opt_max_radius) return "the largest radius is from the smallest radius to 75";
  if (code == opt_palette) return "the palette is a colour #rrggbb for each texture";
  if (code == opt_grow) return grow_range;
  if (code == opt_format) return format_range;
  if (code == opt_generator) return generator_range;
  if (code >= opt_width && code <= opt_fill) return option_range(setting_of(code), batch);
  // opt_batch, opt_help and opt_version end here with no range, and so does opt_stats.
  if (code < opt_ray_tracer || code > opt_seed) return "";
  return option_range(setting_of(code), batch);
}

std::string name_of(int code) {
  for (const option& o : long_options) {
    if (o.val == code) return std::string("--") + o.name;
  }
  // A code without a long option, such as 'h', has no name.
  return "";
}

// A whole decimal number, optionally signed, and nothing else: no blanks, no fraction,
// no exponent. Beyond a long, a value out of every range on its side.
bool read_integer(const char* text, long& value) {
  // The characters are checked before the conversion, because strtol itself would skip leading
  // blanks. "+5" and "-5" pass; "", "+", "5 " and "1e3" do not.
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  if (*p == '\0') return false;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  errno = 0;
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  // The options read as whole numbers start at 1, so -1 is below each of their ranges, and the
  // largest long is left for the range check to refuse.
  if (errno == ERANGE) value = *text == '-' ? -1 : std::numeric_limits<long>::max();
  return *end == '\0';
}

// A whole decimal number from 0 to `most`, unsigned, and nothing else.
bool read_unsigned(const char* text, std::uint64_t most, std::uint64_t& value) {
  // A minus sign must be refused by hand: strtoull accepts "-1" and wraps it to the largest 64-bit
  // number, which is a valid pcg64 seed.
  const char* p = text;
  if (*p == '+') ++p;
  if (*p == '\0') return false;
  for (const char* q = p; *q; ++q) {
    if (*q < '0' || *q > '9') return false;
  }
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(p, &end, 10);
  // `value` is written only on success; a number too long for 64 bits is refused through ERANGE.
  if (errno == ERANGE || *end != '\0' || v > most) return false;
  value = v;
  return true;
}

// A decimal number (digits, a point, an exponent), whole and finite, and nothing else:
// no blanks, no hexadecimal, no "inf" or "nan".
bool read_real(const char* text, double& value) {
  if (*text == '\0') return false;
  // Letting only these characters through keeps out what strtod would also take: leading blanks,
  // "0x10", "inf" and "nan".
  for (const char* p = text; *p; ++p) {
    if (!std::strchr("0123456789+-.eE", *p)) return false;
  }
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text, &end);
  // The character check alone would pass "1-2" or "e"; the end pointer catches both, as strtod
  // stops early or converts nothing. "1e400" overflows to infinity and fails isfinite.
  return end != text && *end == '\0' && std::isfinite(value);
}

// Why a value is no whole number: it is some other number, or none.
const char* not_whole(const char* text) {
  double ignored;
  // "2.5" and "1e3" are numbers, though not whole ones by read_integer's rules; "abc" is no
  // number.
  return read_real(text, ignored) ? "not a whole number" : "not a number";
}

// "povvesk: --bounds 5: the type of bounds is 1, 2 or 3" without "povvesk: ".
std::string value_error(int code, const char* value, const std::string& what, bool batch) {
  std::string line = name_of(code) + " " + shell_word(value) + ": ";
  // `what` is empty when the value is well formed but outside its range; the line then goes
  // straight to the range.
  if (!what.empty()) line += what + "; ";
  return line + range_of(code, batch);
}

// The same for a value out of its range, in the words the library uses too.
std::string range_error(int code, const char* value, bool batch, double min_radius = 0.01) {
  // The qualified name means the value_error that takes a setting_option, not the one above. The
  // code must be one that setting_of knows, and min_radius matters for the largest radius, whose
  // range starts there.
  return povvesk::value_error(setting_of(code), value, batch, min_radius);
}

}  // namespace

// The ranges and defaults are plain text here, not taken from the checks, so a change to a range
// has to be made in this text as well.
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
         "      --spheres=N       number of spheres, 1 to 5000, with --batch 1 to 10000000\n"
         "                        (default 200)\n"
         "      --min-radius=R    smallest radius, 0.01 to 10 (default 0.01)\n"
         "      --max-radius=R    largest radius, the smallest radius to 75 (default 75)\n"
         "      --distribution=N  candidate centres: 1 even, 2 the mean of 5 draws,\n"
         "                        3 the mean of 10 draws (default 1)\n"
         "      --seed=N          the first pass's random sequence, 0 to 65535\n"
         "                        (default: the clock's second; with --batch, a seed\n"
         "                        from the system's random source)\n"
         "      --batch           no screen, no dialogue, no input: place the spheres,\n"
         "                        write OUTFILE and end\n"
         "      --palette=COLOURS\n"
         "                        the textures' colours in place of random ones: #rrggbb\n"
         "                        for each texture, separated by commas (#ff8000,#3366cc)\n"
         "      --grow=SECONDS    after each placement, show the growth again over about\n"
         "                        SECONDS (0 to 3600; default 0, none); a key skips it.\n"
         "                        Not with --batch\n"
         "\n"
         "Only with --batch:\n"
         "      --format=F        pov (the include file), csv, xyz (extended XYZ) or vtk\n"
         "                        (VTK PolyData, .vtp): every double at full precision,\n"
         "                        in the order placed (default: by OUTFILE's extension,\n"
         "                        .csv, .xyz or .vtp; else pov)\n"
         "      --width=W         the region's x extent, above 0 up to 1e9 (default 639)\n"
         "      --height=H        the region's y extent, above 0 up to 1e9 (default 479)\n"
         "      --tries=N         candidates for one sphere before giving up,\n"
         "                        1 to 100000000 (default 12000)\n"
         "      --fill=F          stop once the spheres fill the fraction F of the\n"
         "                        region's volume (its area when flat), 0 < F < 1\n"
         "      --generator=G     dos (seeds 0 to 65535, the default) or pcg64 (seeds 0\n"
         "                        to 18446744073709551615, fractions of 53 bits)\n"
         "      --stats[=FILE]    the packing's figures on standard error, or as JSON\n"
         "                        into FILE\n"
         "  -h, --help            show this text\n"
         "      --version         show the version\n"
         "\n"
         "Values are decimal numbers, the whole value and nothing else: R and Z take\n"
         "a fraction and an exponent (1e3 is 1000), N neither (1e3 and 2.5 are wrong);\n"
         "blanks around a value are wrong. A wrong option or value ends the program\n"
         "with status 2 before anything starts. After the file is written (or cannot\n"
         "be), a line on standard error gives the command that makes it again.\n"
         "Exit status: 0 done; 1 no file name (the usage), a file that cannot be\n"
         "opened or written, no screen, or a key pressed during placement; 2 a wrong\n"
         "option or value; 3 with --batch, a sphere found no room (the file holds\n"
         "those placed).\n"
         "\n"
         "The manual: man povvesk once installed; in the build folder, before that,\n"
         "man build-run/povvesk.1 (or the povvesk.1 beside this program).\n";
}

command_kind parse_command_line(int argc, char** argv, run_options& options, std::string& error) {
  // Starts from the defaults, so nothing of an earlier parse stays. `error` is not cleared: it has
  // meaning only when the result is wrong.
  options = {};
  std::vector<std::string> files;
  // The values of --spheres and --max-radius are checked once every option is read:
  // their ranges depend on --batch and --min-radius, which may come later.
  const char* spheres_text = nullptr;
  // The text is kept beside the number so that a late error can quote the value as it was typed; a
  // null pointer means the option was not given.
  const char* max_radius_text = nullptr;
  const char* grow_text = nullptr;  // --grow is no option of the batch run
  long spheres = 0;
  const char* seed_text = nullptr;
  // The options only a run without a screen takes, the first of them as given.
  std::string batch_only;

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
    // getopt_long has already moved past a long option, so the element before optind is the one
    // just read, as typed. The error branch needs it because getopt gives no name for an unknown
    // long option.
    const char* arg = argv[optind - 1];
    long n = 0;
    double real = 0;
    // Each value is checked against its option's range, in the words the library's
    // settings are checked with.
    auto integer = [&](auto& setting) {
      if (!read_integer(value, n)) {
        error = value_error(code, value, not_whole(value), false);
        return false;
      }
      // The range is checked on the long, before the cast narrows it: --textures=65537 is refused
      // here, where a cast to 16 bits would first have made it 1. The options read this way have
      // the same range with and without --batch, so false will do although --batch may still
      // follow.
      if (!in_option_range(setting_of(code), static_cast<double>(n), false)) {
        error = range_error(code, value, false);
        return false;
      }
      // The type comes from the optional passed in, so the same lambda fills 16-bit and 32-bit
      // settings.
      setting = static_cast<std::remove_reference_t<decltype(*setting)>>(n);
      return true;
    };
    auto number = [&](std::optional<double>& setting) {
      if (!read_real(value, real)) {
        error = value_error(code, value, "not a number", false);
        return false;
      }
      // The largest radius is only stored here, since a later --min-radius can still move the
      // lower end of its range.
      if (code != opt_max_radius && !in_option_range(setting_of(code), real, false)) {
        error = range_error(code, value, false);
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
      // Ends the scan at once, so what follows is not looked at: "--help --bounds 9" shows the
      // help, while "--bounds 9 --help" is a wrong value.
      case 'h':
      case opt_help:
        return command_kind::help;
      case opt_version:
        return command_kind::version;
      case opt_batch:
        options.batch = true;
        break;
      case opt_ray_tracer:
        ok = integer(options.raytracer_kind);
        break;
      case opt_bounds:
        ok = integer(options.constrain);
        break;
      case opt_textures:
        ok = integer(options.num_textures);
        break;
      case opt_distribution:
        ok = integer(options.distMethod);
        break;
      case opt_seed:
        seed_text = value;  // checked once the generator is known
        break;
      case opt_spheres:
        // Only the form is checked here. The number stays a long until the range is known, and
        // when the option is repeated the last value counts.
        if (!read_integer(value, spheres)) {
          error = value_error(code, value, not_whole(value), false);
          ok = false;
        }
        spheres_text = value;
        break;
      case opt_depth:
        ok = number(options.zmax);
        break;
      case opt_min_radius:
        ok = number(options.min_radius);
        break;
      case opt_max_radius:
        ok = number(options.max_radius);  // checked once the smallest radius is known
        max_radius_text = value;
        break;
      case opt_palette:
        // A fresh list each time, so a repeated --palette replaces the earlier colours. Whether
        // there are enough for the textures is checked after the scan.
        options.palette.emplace();
        ok = read_palette(value, *options.palette, error);
        break;
      case opt_grow:
        if (!read_real(value, real)) {
          error = value_error(code, value, "not a number", false);
          ok = false;
        } else if (real < 0 || real > 3600) {
          // With no reason given, the line is just the option, the value and grow_range. The
          // limits in the test and in that text must agree.
          error = value_error(code, value, "", false);
          ok = false;
        }
        options.grow_seconds = real;
        grow_text = value;
        break;
      case opt_format:
        if (const auto f = format_named(value)) {
          options.format = *f;
        } else {
          error = value_error(code, value, "", false);
          ok = false;
        }
        break;
      case opt_generator:
        if (std::strcmp(value, "dos") == 0 || std::strcmp(value, "pcg64") == 0) {
          // Assigned rather than only switched on, so that a later "--generator dos" takes back an
          // earlier pcg64.
          options.pcg64 = std::strcmp(value, "pcg64") == 0;
        } else {
          error = value_error(code, value, "", false);
          ok = false;
        }
        break;
      case opt_width:
        ok = number(options.width);
        break;
      case opt_height:
        ok = number(options.height);
        break;
      case opt_fill:
        ok = number(options.fill);
        break;
      case opt_tries:
        ok = integer(options.tries);
        break;
      case opt_stats:
        options.stats = true;
        // An optional argument is seen only when joined by "=": in "--stats out.json" the value is
        // null and out.json counts as a file name. An empty stats_file stands for standard error,
        // which is why "--stats=" is refused below instead of being taken as the bare option.
        options.stats_file = value != nullptr ? value : "";
        if (value != nullptr && *value == '\0') {
          error = "--stats=: needs a file name (or --stats alone, for standard error)";
          ok = false;
        }
        break;
      case ':':
        // For a missing value getopt returns ':' and leaves the option's own code in optopt, so
        // `code` cannot be used for the name here.
        error = name_of(optopt) + ": needs a value; " + range_of(optopt, false);
        ok = false;
        break;
      default: {  // '?'
        const std::string given = arg;
        const std::string name = given.substr(0, given.find('='));
        // optopt tells the three kinds of error apart. A code from 256 up is a known option given
        // a value it does not take, as in "--batch=1"; another nonzero value is an unknown short
        // option's letter; zero is a long name that was unknown or ambiguous.
        if (optopt >= opt_ray_tracer) {
          error = shell_word(given) + ": " + name_of(optopt) + " takes no value";
        } else if (optopt != 0) {
          error = std::string("-") + static_cast<char>(optopt) +
                  ": unknown option (povvesk --help lists them)";
        } else {
          int matches = 0;
          for (const option& o : long_options) {
            // Counts the names that begin with what was typed after the two dashes. "--he" fits
            // help and height and is ambiguous; "--nope" fits none and is unknown. The last table
            // entry has no name, so the null test must come first.
            matches +=
                o.name != nullptr && std::strncmp(o.name, name.c_str() + 2, name.size() - 2) == 0;
          }
          error = shell_word(name) + (matches > 1 ? ": ambiguous option" : ": unknown option") +
                  " (povvesk --help lists them)";
        }
        ok = false;
      }
    }
    // The first wrong option ends the scan, so `error` holds one line about one option.
    if (!ok) return command_kind::wrong;
    // Rests on the order of the codes; file names (1), 'h' and the options of both kinds of run
    // lie below opt_format. Only the first such option is kept for the error line.
    if (code >= opt_format && batch_only.empty()) {
      // The value is null for a bare --stats.
      batch_only = name_of(code) + (value != nullptr ? " " + shell_word(value) : std::string());
    }
  }
  // What follows "--" is not handed out by getopt, so it is collected here: "povvesk -- -x.inc"
  // writes to a file named -x.inc.
  for (int i = optind; i < argc; ++i) files.emplace_back(argv[i]);

  // Can only be judged after the scan, as --batch may stand last on the line.
  if (!batch_only.empty() && !options.batch) {
    error = batch_only + ": only with --batch (the dialogue's region and file are the screen's)";
    return command_kind::wrong;
  }
  if (seed_text != nullptr) {
    // The generator decides the limit: 70000 is too large for dos but a good seed for pcg64,
    // wherever --generator stands.
    const std::uint64_t most = options.pcg64 ? pcg64_seed_max : dos_seed_max;
    const char* const range = options.pcg64 ? pcg64_seed_range : "the seed is 0 to 65535";
    std::uint64_t seed = 0;
    if (!read_unsigned(seed_text, most, seed)) {
      long ignored;
      // A whole number that was still refused, such as -1 or 70000, is out of range and gets the
      // range alone; "2.5" or "abc" gets its reason first.
      const char* what = read_integer(seed_text, ignored) ? "" : not_whole(seed_text);
      error = "--seed " + shell_word(seed_text) + ": " + (*what ? std::string(what) + "; " : "") +
              range;
      return command_kind::wrong;
    }
    options.seed = seed;
  }

  if (spheres_text != nullptr) {
    // 6000 spheres pass with --batch and are refused without it. The check comes before the cast
    // to 32 bits, so the number is known to fit.
    if (!in_option_range(setting_option::spheres, static_cast<double>(spheres), options.batch)) {
      error = range_error(opt_spheres, spheres_text, options.batch);
      return command_kind::wrong;
    }
    options.num_circles = static_cast<std::int32_t>(spheres);
  }
  if (max_radius_text != nullptr) {
    // Without --min-radius the default smallest radius is the lower end. With "--max-radius 3
    // --min-radius 5" the 3 is refused, in either order of the two options.
    const double smallest = options.min_radius.value_or(settings{}.min_radius);
    // max_radius can be read without a test: its text is set only beside a value that number()
    // stored, or the parse has already ended as wrong.
    if (!in_option_range(setting_option::max_radius, *options.max_radius, options.batch,
                         smallest)) {
      error = range_error(opt_max_radius, max_radius_text, options.batch, smallest);
      return command_kind::wrong;
    }
  }
  if (options.palette) {
    // Without --textures the palette is measured against one texture, the default number.
    const auto wrong = palette_error(*options.palette, options.num_textures.value_or(1));
    if (wrong) {
      error = *wrong;
      return command_kind::wrong;
    }
  }
  // Tests whether the option was given, not its value, so even "--grow 0" is refused with --batch.
  if (grow_text != nullptr && options.batch) {
    error = "--grow " + shell_word(grow_text) +
            ": the replay of the growth is shown on the screen; --batch has none";
    return command_kind::wrong;
  }
  // Decided last, so a wrong option is reported even when the file name is missing too.
  if (files.size() != 1) return command_kind::usage;
  options.file = files[0];
  return command_kind::run;
}

void apply_options(const run_options& o, run_state& state) {
  // An option that was not given leaves the state's value as it is, so the defaults stay with the
  // settings and are not repeated here.
  settings& s = state.config;
  if (o.raytracer_kind) s.raytracer_kind = *o.raytracer_kind;
  if (o.constrain) s.constrain = *o.constrain;
  if (o.zmax) s.zmax = *o.zmax;
  if (o.num_textures) s.num_textures = *o.num_textures;
  if (o.num_circles) s.num_circles = *o.num_circles;
  if (o.min_radius) s.min_radius = *o.min_radius;
  // Both radii must be in place before the comparison that follows, which also covers a smallest
  // radius given alone.
  if (o.max_radius) s.max_radius = *o.max_radius;
  // The dialogue keeps the largest radius at the smallest or above; so do the options.
  if (s.max_radius < s.min_radius) s.max_radius = s.min_radius;
  if (o.distMethod) s.distMethod = *o.distMethod;
  // The dialogue's passes take 16-bit seeds; a run without a screen reads its own.
  if (o.seed && *o.seed <= dos_seed_max) state.next_seed = static_cast<std::uint16_t>(*o.seed);
  if (o.palette) s.palette = *o.palette;
  // Not optional, so it is copied in every case; without --grow it sets the replay to 0, none.
  state.grow_seconds = o.grow_seconds;
  // The parser lets width and height through only with --batch. In a run with the dialogue,
  // get_user_input takes both from the screen at each pass.
  if (o.width) s.xmax = *o.width;
  if (o.height) s.ymax = *o.height;
  if (o.tries) s.bailout_max = *o.tries;
  if (o.fill) s.fill = *o.fill;
}

}  // namespace povvesk
