#include "control/again.h"

#include <cstring>

namespace povvesk {

namespace {

// The pass noted. It outlives a run: the web page asks for the options of the pass it
// wrote once the run is over.
std::optional<pass_note> noted;

// The program as the again-line names it.
std::string again_program = "povvesk";

}  // namespace

void set_again_program(const char* argv0) {
  again_program =
      argv0 != nullptr && std::strchr(argv0, '/') != nullptr ? shell_word(argv0) : "povvesk";
}

void forget_pass() {
  noted.reset();
}

std::optional<pass_note> last_pass() {
  return noted;
}

void note_pass(std::uint64_t seed, const settings& used, std::int32_t asked,
               const run_choices& choices) {
  noted = pass_note{seed, used, asked, choices};
}

std::vector<std::pair<std::string, std::string>> again_options() {
  if (!noted) return {};
  return again_options(noted->seed, noted->used, noted->asked, noted->choices);
}

std::string again_line(const std::string& file) {
  const pass_note p = noted.value_or(pass_note{});
  return again_line(file, p.seed, p.used, p.asked, again_program, p.choices);
}

}  // namespace povvesk
