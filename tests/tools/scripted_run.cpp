// Runs the whole program on the scripted screen, with the answers and keys given on
// the command line, so that tests can produce include files without a terminal:
//   povvesk_scripted OUTFILE ITEM...
// where each ITEM is "a:TEXT" (an answer line), "k:C" (the key C pressed when the
// program waits for one) or "p:C" (the key C already waiting when placement polls).
// The exit status is the program's.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "control/program.h"
#include "display/backend.h"
#include "display/scripted_backend.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: povvesk_scripted OUTFILE [a:ANSWER | k:KEY | p:KEY]...\n", stderr);
    return 2;
  }
  auto script = std::make_shared<povvesk::display::script>();
  for (int i = 2; i < argc; ++i) {
    const char* item = argv[i];
    if (std::strncmp(item, "a:", 2) == 0) {
      script->answer(item + 2);
    } else if ((std::strncmp(item, "k:", 2) == 0 || std::strncmp(item, "p:", 2) == 0) &&
               std::strlen(item) == 3) {
      const int code = static_cast<unsigned char>(item[2]);
      if (item[0] == 'k') {
        script->key(code);
      } else {
        script->key_waiting(code);
      }
    } else {
      std::fprintf(stderr, "povvesk_scripted: bad item '%s'\n", item);
      return 2;
    }
  }
  povvesk::display::use_backend(std::make_unique<povvesk::display::scripted_backend>(script));
  std::vector<char*> args{argv[0], argv[1], nullptr};
  return povvesk::program_main(2, args.data());
}
