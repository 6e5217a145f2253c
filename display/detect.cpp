// initgraph's detection: which backend shows the screen.
#include <unistd.h>

#include "display/session.h"
#include "display/terminal_backend.h"

namespace povvesk::display {

std::unique_ptr<backend> detect_backend() {
  // A backend chosen by the caller (tests, benchmarks) comes first.
  if (std::unique_ptr<backend> b = take_chosen_backend()) return b;

  // A desktop window, when one can be opened, is tried here, before the terminal.

  // The terminal, when the program both reads and writes one.
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return open_terminal_backend();
  return nullptr;
}

}  // namespace povvesk::display
