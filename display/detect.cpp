// initgraph's detection: which backend shows the screen.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "display/session.h"
#ifdef POVVESK_WEB
#include "display/web_backend.h"
#else
#include "display/terminal/terminal_backend.h"
#endif
#include "display/window_backend.h"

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

namespace povvesk::display {

bool window_driver_usable(const char* driver, const char* asked) {
  if (driver == nullptr) return false;
  const std::string name = driver;
  if (name == "x11" || name == "wayland") return true;
  if (asked == nullptr) return false;
  // The caller named the driver: a comma-separated list, compared without case.
  const std::string list = asked;
  for (std::size_t at = 0; at <= list.size();) {
    std::size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(at, end - at);
    if (entry.size() == name.size() &&
        std::equal(entry.begin(), entry.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      return true;
    }
    at = end + 1;
  }
  return false;
}

}  // namespace povvesk::display
