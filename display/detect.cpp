// initgraph's detection: which backend shows the screen.
#include <unistd.h>

#include "display/session.h"
#ifdef POVVESK_WEB
#include "display/web/web_backend.h"
#else
#include "display/terminal/terminal_backend.h"
#endif
#include "display/window/window_backend.h"

namespace povvesk::display {

std::unique_ptr<backend> detect_backend() {
  // A backend chosen by the caller (tests, benchmarks) comes first.
  if (std::unique_ptr<backend> b = take_chosen_backend()) return b;

#ifdef POVVESK_WEB
  // In the web page the screen is always the page's canvas.
  return open_web_backend();
#else

#ifdef POVVESK_WINDOW
  // On a desktop (DISPLAY or WAYLAND_DISPLAY set) the screen is a window, when one
  // opens that the user can see.
  if (window_backend::desktop_present()) {
    if (std::unique_ptr<backend> w = window_backend::open()) return w;
  }
#endif

  // The terminal, when the program both reads and writes one.
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return open_terminal_backend();
  return nullptr;
#endif
}

}  // namespace povvesk::display
