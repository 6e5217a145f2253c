// initgraph's detection: which backend shows the screen.
#include <unistd.h>

#include "display/session.h"
#ifdef POVVESK_WINDOW
#include "display/window_backend.h"
#endif

namespace povvesk::display {

std::unique_ptr<backend> detect_backend() {
  if (std::unique_ptr<backend> b = take_chosen_backend()) return b;
#ifdef POVVESK_WINDOW
  // On a desktop the screen is a window, when one opens.
  if (window_backend::desktop_present()) {
    if (std::unique_ptr<backend> w = window_backend::open()) return w;
  }
#endif
  return nullptr;
}

}  // namespace povvesk::display
