#include "control/again.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace povvesk {

namespace {

// The settings noted of the last pass placed. It outlives a run: the web page asks
// for the options of the pass it wrote once the run is over.
std::optional<pass_note> noted;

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

void forget_pass() {
  noted.reset();
}

std::optional<pass_note> last_pass() {
  return noted;
}

void note_pass(std::uint16_t seed, const settings& used, std::int32_t asked) {
  noted = pass_note{seed, used, asked};
}

std::vector<std::pair<std::string, std::string>> again_options(std::uint16_t seed,
                                                               const settings& p,
                                                               std::int32_t asked) {
  return {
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
}

std::vector<std::pair<std::string, std::string>> again_options() {
  if (!noted) return {};
  return again_options(noted->seed, noted->used, noted->asked);
}

std::string again_line(const std::string& file, std::uint16_t seed, const settings& used,
                       std::int32_t asked) {
  const std::int32_t placed = used.num_circles;
  std::string line = file + ": ";
  if (placed < asked) {
    line += std::to_string(placed) + " of " + std::to_string(asked) + " spheres: no room for the " +
            ordinal(placed + 1L) + " after " + std::to_string(used.bailout_max) + " tries";
  } else {
    line += std::to_string(placed) + (placed == 1 ? " sphere" : " spheres");
  }
  line += "; again with: povvesk --batch";
  for (const auto& [name, value] : again_options(seed, used, asked)) {
    line += " --" + name + " " + value;
  }
  // A name that starts with a dash would be read as an option.
  return line + " " + shell_word(file.starts_with("-") ? "./" + file : file);
}

std::string again_line(const std::string& file) {
  const pass_note p = noted.value_or(pass_note{});
  return again_line(file, p.seed, p.used, p.asked);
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
