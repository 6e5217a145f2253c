// The program's entry in the web page: the page calls povvesk_web_main with the file
// name the command line would hold, and gets the exit status when the program ends.
#include <emscripten.h>

#include "control/program.h"

extern "C" EMSCRIPTEN_KEEPALIVE int povvesk_web_main(const char* name) {
  char program[] = "povvesk";
  char* args[] = {program, const_cast<char*>(name), nullptr};
  povvesk::show_again_line(false);
  return povvesk::program_main(2, args);
}
