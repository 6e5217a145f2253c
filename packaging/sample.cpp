// Writes the sample include file that the package installs: the program itself,
// run in this process on the scripted screen, answering the dialogue with a small
// packing and pressing W. The seed is the one the program takes from a fixed clock
// second, given with --seed, so every byte of the file is the same on every build.
//
//   povvesk_sample OUTFILE
//
// The answers and the clock are printed by --answers and --clock, so the package
// test can type the same answers into the installed program under the same clock
// and expect the same file.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "control/program.h"
#include "display/backend.h"
#include "display/scripted_backend.h"

namespace {

// 2026-01-01 00:00:00 UTC.
constexpr std::time_t fixed_clock = 1767225600;

// Dialect 2.0, centres in the rectangle, depth 150, 3 textures, 40 spheres with
// radii 4 to 60, even distribution.
constexpr const char* answers[] = {"1", "1", "150", "3", "40", "4", "60", "1"};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--answers") == 0) {
    for (const char* a : answers) std::printf("%s\n", a);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--clock") == 0) {
    std::printf("%lld\n", static_cast<long long>(fixed_clock));
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: povvesk_sample OUTFILE | --answers | --clock\n");
    return 2;
  }
  auto keys = std::make_shared<povvesk::display::script>();
  for (const char* a : answers) keys->answer(a);
  keys->key('W');
  povvesk::display::use_backend(std::make_unique<povvesk::display::scripted_backend>(keys));
  // The seed the program takes at fixed_clock: the low 16 bits of its second.
  std::string seed = "--seed=" + std::to_string(static_cast<std::uint16_t>(fixed_clock));
  char* program_argv[] = {argv[0], seed.data(), argv[1], nullptr};
  const int status = povvesk::program_main(3, program_argv);
  if (status != 0 || !keys->events.empty()) {
    std::fprintf(stderr, "povvesk_sample: the program ended with status %d and %zu events left\n",
                 status, keys->events.size());
    return 1;
  }
  return 0;
}
