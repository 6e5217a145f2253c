// The record of the last pass placed, and the command line that makes it again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/command_line.h"
#include "core/settings.h"

namespace povvesk {

// What note_pass noted.
struct pass_note {
  std::uint64_t seed = 0;
  settings used;
  std::int32_t asked = 0;
  run_choices choices;  // a run without a screen's own choices
};

// Forgets the pass noted: a run starts with none.
void forget_pass();
// The last pass noted, if any.
std::optional<pass_note> last_pass();

// Notes the pass just placed: the seed it took, the settings it ran with (num_circles
// as the placement left it), `asked` spheres asked for, and what a run without a screen
// chose beside them. Called once a pass's placement is done.
void note_pass(std::uint64_t seed, const settings& used, std::int32_t asked,
               const run_choices& choices = {});

// The options that make the last pass's packing again (core/command_line.h); empty
// before any pass.
std::vector<std::pair<std::string, std::string>> again_options();

// The again-line of the last pass written (or failing to be) to `file`, naming the
// program as set_again_program named it.
std::string again_line(const std::string& file);

// The program the again-line names: `argv0` when it is a path (holds a slash), so that
// the line runs as printed from the same folder; else "povvesk".
void set_again_program(const char* argv0);

}  // namespace povvesk
