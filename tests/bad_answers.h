// Answers no user should give, and the value each one leaves: the whole table runs
// in-process on the scripted screen; the run of the built program in a
// pseudo-terminal takes the rows whose reading is the terminal's own.
//
// Every case runs two passes. The first sets every setting away from its default
// (first_pass), so that "keeps the current value" is told apart from "falls back
// to the default"; the redo key starts the second, where the bad answer goes to
// one prompt and every other prompt gets an empty line. The write key then shows
// the result in the file's settings block, as file_line.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace povvesk::testing {

// The prompts of one pass, in order.
enum prompt : int {
  ray_tracer,
  type_of_bounds,
  depth,
  textures,
  spheres,
  min_radius_prompt,
  max_radius_prompt,
  distribution,
};

inline const std::vector<std::string> first_pass = {"2", "2", "50", "7", "30", "0.05", "20", "2"};

struct bad_answer {
  std::string name;
  prompt at;
  std::string text;
  // The settings-block line the file holds afterwards, without the comment start;
  // empty when the answer ends the program (status 0, nothing written).
  std::string file_line;

  friend void PrintTo(const bad_answer& b, std::ostream* os) { *os << b.name; }
};

// The second pass's answers for one case.
inline std::vector<std::string> second_pass(const bad_answer& b) {
  std::vector<std::string> answers(8);
  answers[b.at] = b.text;
  return answers;
}

inline std::string depth_line(const char* value) {
  return std::string("    Z from 0 to ") + value + " (user setting of zmax) ";
}

inline std::vector<bad_answer> bad_answers() {
  const std::string sevens(10000, '7');
  const std::string nul_then_12 = std::string(1, '\0') + "12";
  // Only the first 199 characters of a line fit the answer buffer.
  char long_depth[400];
  std::snprintf(long_depth, sizeof long_depth, "%7.2f",
                std::strtod(std::string(199, '7').c_str(), nullptr));
  return {
      {"long_line_spheres", spheres, sevens, " Max Spheres        =     5000 "},
      {"long_line_depth", depth, sevens, depth_line(long_depth)},
      {"empty_textures", textures, "", " Number of Textures =        7 "},
      {"blanks_spheres", spheres, "     ", " Max Spheres        =       30 "},
      {"letters_depth", depth, "abc", depth_line("  50.00")},
      {"fraction_textures", textures, "2.7", " Number of Textures =        2 "},
      {"fraction_spheres", spheres, "2.7", " Max Spheres        =        2 "},
      {"minus_zero_depth", depth, "-0", depth_line("  -0.00")},
      {"minus_zero_spheres", spheres, "-0", " Max Spheres        =        1 "},
      {"minus_zero_ray_tracer", ray_tracer, "-0", ""},
      {"hex_textures", textures, "0x10", " Number of Textures =        1 "},
      {"hex_max_radius", max_radius_prompt, "0x10", " Max Radius         =     0.05 "},
      {"hex_ray_tracer", ray_tracer, "0x10", ""},
      {"too_large_depth", depth, "1e400", depth_line("  50.00")},
      {"too_large_max_radius", max_radius_prompt, "1e400", " Max Radius         =       20 "},
      {"nan_min_radius", min_radius_prompt, "nan", " Min Radius         =     0.05 "},
      {"inf_depth", depth, "inf", depth_line("  50.00")},
      {"minus_inf_min_radius", min_radius_prompt, "-inf", " Min Radius         =     0.05 "},
      {"huge_textures", textures, "99999999999", " Number of Textures =    32767 "},
      {"huge_spheres", spheres, "99999999999", " Max Spheres        =     5000 "},
      {"huge_negative_textures", textures, "-99999999999", " Number of Textures =        1 "},
      {"huge_ray_tracer", ray_tracer, "99999999999", " Ray Tracer         = 1 (POV-Ray v2.0) "},
      {"nul_bytes_spheres", spheres, std::string(50, '\0'), " Max Spheres        =       30 "},
      {"nul_then_digits_spheres", spheres, nul_then_12, " Max Spheres        =       30 "},
      {"utf8_depth", depth, "größe ☃", depth_line("  50.00")},
      {"fullwidth_digit_spheres", spheres, "３", " Max Spheres        =       30 "},
      {"number_then_text_spheres", spheres, "12 spheres", " Max Spheres        =       12 "},
  };
}

}  // namespace povvesk::testing
