// initgraph's detection: which backend shows the screen.
#include <unistd.h>

#include "display/session.h"

namespace povvesk::display {

std::unique_ptr<backend> detect_backend() {
  if (std::unique_ptr<backend> b = take_chosen_backend()) return b;
  return nullptr;
}

}  // namespace povvesk::display
