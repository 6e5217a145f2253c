// The record of the last pass placed, and the command line that makes it again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/settings.h"

namespace povvesk {

// What note_pass noted.
struct pass_note {
  std::uint16_t seed = 0;
  settings used;
  std::int32_t asked = 0;
};

// Forgets the pass noted: a run starts with none.
void forget_pass();
// The last pass noted, if any.
std::optional<pass_note> last_pass();

// Notes the pass just placed: the seed it took, the settings it ran with (num_circles
// as the placement left it), and `asked` spheres asked for. Called once a pass's
// placement is done.
void note_pass(std::uint16_t seed, const settings& used, std::int32_t asked);

// The options that make the last pass's packing again, in this order, names without
// the dashes: seed, ray-tracer, bounds, depth, textures, spheres (the number asked
// for, so that a pass that gave up gives up the same way), min-radius, max-radius,
// distribution. Values as the command line reads them back to the same settings.
// Empty before any pass.
std::vector<std::pair<std::string, std::string>> again_options();

// The line said after the last pass is written (or fails to be) to `file`, without
// "povvesk: " and its line end: "vesk.inc: 812 spheres; again with: povvesk --batch
// --seed 4711 ... vesk.inc", with how it gave up in place of the count when it did.
std::string again_line(const std::string& file);

// The same for a pass given in full: its seed and settings, asked and placed.
std::vector<std::pair<std::string, std::string>> again_options(std::uint16_t seed,
                                                               const settings& used,
                                                               std::int32_t asked);
std::string again_line(const std::string& file, std::uint16_t seed, const settings& used,
                       std::int32_t asked);

// `text` as one word of a shell command: as it is when that is safe, else in single
// quotes.
std::string shell_word(const std::string& text);

// The shortest text that strtod reads back to the same double: a whole number in
// plain digits (400, not 4e+02), else %g with the fewest significant digits that do it.
std::string real_text(double value);

}  // namespace povvesk
