// Runs the whole program on the scripted screen, so the end-to-end tests can learn
// what a run with the same answers and the same clock writes.
//   povvesk_expect OUTFILE EVENT...
// EVENT is "line:TEXT" (an answer line) or "key:CODE" (a key at a wait, decimal).
// Exits with the program's status.
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "control/program.h"
#include "display/scripted_backend.h"

int main(int argc, char** argv) {
  using namespace povvesk::display;
  if (argc < 2) return 2;
  auto events = std::make_shared<script>();
  for (int i = 2; i < argc; ++i) {
    const std::string_view event = argv[i];
    if (event.starts_with("line:")) {
      events->answer(std::string(event.substr(5)));
    } else if (event.starts_with("key:")) {
      events->key(std::atoi(argv[i] + 4));
    } else {
      return 2;
    }
  }
  // The size of the terminal the tests run the program in.
  use_backend(std::make_unique<scripted_backend>(events, 80, 24));
  char name[] = "povvesk";
  char* args[] = {name, argv[1], nullptr};
  return povvesk::program_main(2, args);
}
