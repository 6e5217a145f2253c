#include <csignal>

#include "control/program.h"
#include "display/backend.h"

int main(int argc, char** argv) {
  const int status = povvesk::program_main(argc, argv);
  // A stop asked for by a signal ends as that signal would have, now that the
  // screen is given back.
  if (const int sig = povvesk::display::stop_signal()) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
  return status;
}
