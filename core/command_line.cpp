/*
 * Gives the settings options their names, ranges and error messages, and turns a finished pass
 * back into the command that repeats it. Checking runs from settings_error through in_option_range
 * to value_error, which joins the option's name, the quoted value and the sentence of
 * option_range. Repeating runs from again_line through again_command to again_options, with
 * real_text making numbers that read back exactly and shell_word quoting what a shell would
 * change. The palette functions read, write and check a list of colours. Nothing here keeps state
 * between calls: errors go back as text for the caller to show.
 */
#include "core/command_line.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace povvesk {

namespace {

// The largest number of spheres of a pass on the screen and of a run without one.
constexpr double screen_spheres = 5000;
constexpr double batch_spheres = 10000000;
// The region of a run without a screen: up to a thousand million on a side; the tries
// per sphere: up to a hundred million.
constexpr double largest_side = 1e9;
constexpr double most_tries = 100000000;
// The dialogue's region and try limit, which a run without a screen keeps unless told.
constexpr double screen_width = 639;
constexpr double screen_height = 479;
constexpr std::int32_t screen_tries = 12000;

// The last two digits are looked at before the last one, because 11, 12 and 13 take "th" although
// they end in 1, 2 and 3: 21 gives "21st", 111 gives "111th".
std::string ordinal(long n) {
  const long tens = n % 100, units = n % 10;
  const char* suffix = tens >= 11 && tens <= 13 ? "th"
                       : units == 1             ? "st"
                       : units == 2             ? "nd"
                       : units == 3             ? "rd"
                                                : "th";
  return std::to_string(n) + suffix;
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out an option added
// without a name. The empty string is only for a value outside the cases.
std::string option_name(setting_option o) {
  switch (o) {
    case setting_option::seed:
      return "--seed";
    case setting_option::ray_tracer:
      return "--ray-tracer";
    case setting_option::bounds_type:
      return "--bounds";
    case setting_option::depth:
      return "--depth";
    case setting_option::textures:
      return "--textures";
    case setting_option::spheres:
      return "--spheres";
    case setting_option::min_radius:
      return "--min-radius";
    case setting_option::max_radius:
      return "--max-radius";
    case setting_option::distribution:
      return "--distribution";
    case setting_option::width:
      return "--width";
    case setting_option::height:
      return "--height";
    case setting_option::tries:
      return "--tries";
    case setting_option::fill:
      return "--fill";
  }
  return "";
}

// The limits are written out in words here and tested in in_option_range, so a change to one must
// be made in the other too, or a message will state a range that is not the one applied.
// `min_radius` matters only for the largest radius, whose lower end it is.
std::string option_range(setting_option o, bool batch, double min_radius) {
  switch (o) {
    case setting_option::seed:
      return "the seed is 0 to 65535";
    case setting_option::ray_tracer:
      return "the ray tracer is 1 (POV-Ray 2.0) or 2 (POV-Ray 1.0)";
    case setting_option::bounds_type:
      return "the type of bounds is 1, 2 or 3";
    case setting_option::depth:
      return "the depth is a number of 0 or more";
    case setting_option::textures:
      return "the number of textures is 1 to 32767";
    case setting_option::spheres:
#ifdef __EMSCRIPTEN__
      // The page has no run without a screen to point to.
      (void)batch;
      return "the number of spheres is 1 to 5000";
#else
      return batch ? "the number of spheres is 1 to 10000000 with --batch"
                   : "the number of spheres is 1 to 5000 (up to 10000000 with --batch)";
#endif
    case setting_option::min_radius:
      return "the smallest radius is 0.01 to 10";
    case setting_option::max_radius:
      return "the largest radius is from the smallest radius (" + real_text(min_radius) + ") to 75";
    case setting_option::distribution:
      return "the distribution is 1, 2 or 3";
    case setting_option::width:
      return "the width is a number above 0, up to 1000000000";
    case setting_option::height:
      return "the height is a number above 0, up to 1000000000";
    case setting_option::tries:
      return "the number of tries is 1 to 100000000";
    case setting_option::fill:
      return "the fill target is a number above 0 and below 1";
  }
  return "";
}

// Judges the range alone, not whether the number is whole: 1.5 passes as a distribution. Each test
// is written as what must hold, so a NaN, for which every comparison is false, is refused for each
// option.
bool in_option_range(setting_option o, double v, bool batch, double min_radius) {
  switch (o) {
    case setting_option::seed:
      return v >= 0 && v <= 65535;
    case setting_option::ray_tracer:
      return v >= 1 && v <= 2;
    case setting_option::bounds_type:
    case setting_option::distribution:
      return v >= 1 && v <= 3;
    case setting_option::depth:
      // Infinity passes the first test, so it needs the second.
      return v >= 0 && std::isfinite(v);
    case setting_option::textures:
      return v >= 1 && v <= 32767;
    case setting_option::spheres:
      return v >= 1 && v <= (batch ? batch_spheres : screen_spheres);
    case setting_option::min_radius:
      return v >= 0.01 && v <= 10;
    case setting_option::max_radius:
      // The lower end moves with the smallest radius: with 5, a largest radius of 4.9 is refused
      // and 5 is taken, which leaves one size for all spheres.
      return v >= min_radius && v <= 75;
    case setting_option::width:
    case setting_option::height:
      return v > 0 && v <= largest_side;
    case setting_option::tries:
      return v >= 1 && v <= most_tries;
    case setting_option::fill:
      return v > 0 && v < 1;
  }
  return false;
}

// `what` is an optional reason put before the range. Without it, a depth of -1 gives "--depth -1:
// the depth is a number of 0 or more".
std::string value_error(setting_option o, const std::string& value, bool batch, double min_radius,
                        const std::string& what) {
  std::string line = option_name(o) + " " + shell_word(value) + ": ";
  if (!what.empty()) line += what + "; ";
  return line + option_range(o, batch, min_radius);
}

// Returns the first error in the order of the tests below, or nothing when all pass. Each test
// assigns `e` inside the condition, and || stops at the first one that holds a message, so later
// tests cannot overwrite it. The seed and the palette are not looked at here.
std::optional<std::string> settings_error(const settings& s, bool batch) {
  const auto check = [&](setting_option o, double v, const std::string& text) {
    return in_option_range(o, v, batch, s.min_radius)
               ? std::nullopt
               : std::optional<std::string>(value_error(o, text, batch, s.min_radius));
  };
  std::optional<std::string> e;
  if ((e = check(setting_option::ray_tracer, s.raytracer_kind, std::to_string(s.raytracer_kind))) ||
      (e = check(setting_option::bounds_type, s.constrain, std::to_string(s.constrain))) ||
      (e = check(setting_option::depth, s.zmax, real_text(s.zmax))) ||
      (e = check(setting_option::textures, s.num_textures, std::to_string(s.num_textures))) ||
      (e = check(setting_option::spheres, s.num_circles, std::to_string(s.num_circles))) ||
      (e = check(setting_option::min_radius, s.min_radius, real_text(s.min_radius))) ||
      // The smallest radius is in range here, so the largest is measured against it.
      (e = check(setting_option::max_radius, s.max_radius, real_text(s.max_radius))) ||
      (e = check(setting_option::distribution, s.distMethod, std::to_string(s.distMethod)))) {
    return e;
  }
  // Width, height, tries and fill are judged only for a run without a screen.
  if (!batch) return std::nullopt;
  // A fill of 0 means no target, though it lies outside the option's range, so it skips its test.
  if ((e = check(setting_option::width, s.xmax, real_text(s.xmax))) ||
      (e = check(setting_option::height, s.ymax, real_text(s.ymax))) ||
      (e = check(setting_option::tries, s.bailout_max, std::to_string(s.bailout_max))) ||
      (s.fill != 0 && (e = check(setting_option::fill, s.fill, real_text(s.fill))))) {
    return e;
  }
  return std::nullopt;
}

// Gives a short text that reads back as the same double, so that a repeated run gets the very
// value this one had.
std::string real_text(double value) {
  char text[40];
  // Whole numbers are printed in full, since the loop below would settle for an exponent: 600
  // would come out as "6e+02". From 1e15 on, the exponent form is used.
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
  }
  if (!std::isfinite(value)) {
    std::snprintf(text, sizeof text, "%g", value);
    return text;
  }
  // Takes the fewest digits that survive the way back: 0.25 becomes "0.2" with one digit, which
  // differs, and "0.25" with two, which ends the loop. Seventeen digits are enough for any finite
  // double, so the last round cannot lose anything.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

// Text made only of characters a shell leaves alone comes back bare; the rest goes into single
// quotes. Empty text must be quoted or the argument would vanish, and a leading ~ or the shell
// would put a home folder there.
std::string shell_word(const std::string& text) {
  bool safe = !text.empty() && text[0] != '~';
  for (const char ch : text) {
    // isalnum is undefined for a negative char, hence the cast for bytes above 127.
    safe = safe && (std::isalnum(static_cast<unsigned char>(ch)) || std::strchr("_-+=.,/:@%^", ch));
  }
  if (safe) return text;
  std::string word = "'";
  // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
  // added and the quoting opened again: it's becomes 'it'\''s'.
  for (const char ch : text) word += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return word + "'";
}

// Names come without the leading dashes and values unquoted, so that each caller can join them its
// own way. The number of spheres is `asked`, not p.num_circles, which holds how many were placed.
std::vector<std::pair<std::string, std::string>> again_options(std::uint64_t seed,
                                                               const settings& p,
                                                               std::int32_t asked,
                                                               const run_choices& choices) {
  std::vector<std::pair<std::string, std::string>> options{
      {"seed", std::to_string(seed)},
      {"ray-tracer", std::to_string(p.raytracer_kind)},
      {"bounds", std::to_string(p.constrain)},
      {"depth", real_text(p.zmax)},
      {"textures", std::to_string(p.num_textures)},
      {"spheres", std::to_string(asked)},
      {"min-radius", real_text(p.min_radius)},
      {"max-radius", real_text(p.max_radius)},
      {"distribution", std::to_string(p.distMethod)},
  };
  // Values equal to what a run without a screen takes by itself are left out: a width of 639 adds
  // nothing, 640 adds an option. The constants must therefore stay equal to that run's starting
  // values, or the command would make a different packing.
  if (p.xmax != screen_width) options.emplace_back("width", real_text(p.xmax));
  if (p.ymax != screen_height) options.emplace_back("height", real_text(p.ymax));
  if (p.bailout_max != screen_tries) options.emplace_back("tries", std::to_string(p.bailout_max));
  if (p.fill > 0) options.emplace_back("fill", real_text(p.fill));
  if (choices.pcg64) options.emplace_back("generator", "pcg64");
  if (!choices.format.empty()) options.emplace_back("format", choices.format);
  // The colours the file took, after the rest.
  if (palette_in_use(p)) options.emplace_back("palette", palette_text(p.palette));
  return options;
}

// `program` goes in as it is, without shell_word, so it must already be in a form the shell can
// read.
std::string again_command(const std::string& file, std::uint64_t seed, const settings& used,
                          std::int32_t asked, const std::string& program,
                          const run_choices& choices) {
  std::string line = program + " --batch";
  for (const auto& [name, value] : again_options(seed, used, asked, choices)) {
    // The quoting matters most for a palette: a bare word starting with # would begin a shell
    // comment and swallow the rest of the line.
    line += " --" + name + " " + shell_word(value);
  }
  // A name that starts with a dash would be read as an option; "-" alone is standard
  // output.
  if (file == "-") return line + " -";
  return line + " " + shell_word(file.starts_with("-") ? "./" + file : file);
}

// For 312 spheres placed of 500 asked with 12000 tries, the middle reads "312 of 500 spheres: no
// room for the 313th after 12000 tries". The file's name is plain at the start of the line and
// quoted only inside the command.
std::string again_line(const std::string& file, std::uint64_t seed, const settings& used,
                       std::int32_t asked, const std::string& program, const run_choices& choices) {
  const std::int32_t placed = used.num_circles;
  std::string line = file + ": ";
  // Both a reached fill target and a lack of room leave fewer spheres than asked; only
  // choices.filled tells them apart, so it is tested first.
  if (placed < asked && choices.filled) {
    line += std::to_string(placed) + " of " + std::to_string(asked) +
            " spheres: the region filled to " + real_text(used.fill);
  } else if (placed < asked) {
    line += std::to_string(placed) + " of " + std::to_string(asked) + " spheres: no room for the " +
            ordinal(placed + 1L) + " after " + std::to_string(used.bailout_max) +
            (used.bailout_max == 1 ? " try" : " tries");
  } else {
    line += std::to_string(placed) + (placed == 1 ? " sphere" : " spheres");
  }
  return line + "; again with: " + again_command(file, seed, used, asked, program, choices);
}

namespace {

const char* const palette_range =
    "the palette is a colour #rrggbb for each texture, separated by commas";

int hex_digit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

}  // namespace

// Colours are added in the order given. On failure `error` is set and `colours` is left empty,
// never half filled; on success `error` is not touched.
bool read_palette(const std::string& text, std::vector<std::uint32_t>& colours,
                  std::string& error) {
  colours.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string colour =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    std::uint32_t value = 0;
    // Exactly six digits must follow the #, so the value stays within 0xffffff: "#ff8000" gives
    // 16744448.
    bool ok = colour.size() == 7 && colour[0] == '#';
    for (std::size_t i = 1; ok && i < colour.size(); ++i) {
      const int digit = hex_digit(colour[i]);
      ok = digit >= 0;
      // A bad digit is -1 and spoils the value here, but `ok` is already false, so the loop ends
      // and the value is dropped.
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    if (!ok) {
      error = "--palette " + shell_word(text) + ": " +
              (colour.empty() ? std::string("a colour is missing")
                              : shell_word(colour) + " is not #rrggbb") +
              "; " + palette_range;
      colours.clear();
      return false;
    }
    colours.push_back(value);
    if (comma == std::string::npos) return true;
    // After a comma at the very end, start equals the text's length; substr allows that and gives
    // an empty colour, reported as missing. Empty text ends the same way.
    start = comma + 1;
  }
}

// Writes the form read_palette reads. Zeros pad each colour to six digits, as 255 must become
// "#0000ff" to be accepted again.
std::string palette_text(const std::vector<std::uint32_t>& colours) {
  std::string text;
  for (const std::uint32_t colour : colours) {
    char one[16];
    std::snprintf(one, sizeof one, "#%06x", static_cast<unsigned>(colour));
    if (!text.empty()) text += ',';
    text += one;
  }
  return text;
}

// An empty list means no palette was given and is right for any number of textures. Otherwise each
// colour is checked first, then the count: two colours for three textures gives "2 colours for 3
// textures" and the rule.
std::optional<std::string> palette_error(const std::vector<std::uint32_t>& colours, int textures) {
  if (colours.empty()) return std::nullopt;
  const std::string given = "--palette " + shell_word(palette_text(colours)) + ": ";
  for (const std::uint32_t colour : colours) {
    if (colour > 0xffffff) {
      return given + shell_word(palette_text({colour})) + " is not #rrggbb; " + palette_range;
    }
  }
  // A negative `textures` turns into a huge unsigned number that does not match the count; the
  // message below shows it as 0.
  if (colours.size() == static_cast<std::size_t>(textures)) return std::nullopt;
  const auto count = [](std::size_t n, const char* one, const char* more) {
    return std::to_string(n) + " " + (n == 1 ? one : more);
  };
  return given + count(colours.size(), "colour", "colours") + " for " +
         count(static_cast<std::size_t>(std::max(textures, 0)), "texture", "textures") + "; " +
         palette_range + " (--textures)";
}

}  // namespace povvesk
