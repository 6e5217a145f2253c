/*
 * Helpers without state of their own: output and pixel size go straight to standard output's
 * descriptor, while capabilities and blanking need curses' terminal set up first.
 */
#include "display/terminal/tty.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "display/write_all.h"

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace povvesk::display::tty {

void write(std::string_view bytes) {
  write_all(STDOUT_FILENO, bytes);
}

std::string capability(const char* name) {
  const char* cap = tigetstr(name);
  // tigetstr gives -1 for a name that is no string capability, null for an absent one.
  if (cap == nullptr || cap == reinterpret_cast<const char*>(-1)) return "";
  std::string out;
  for (const char* p = cap; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        // The loop's ++p then passes the '>'; an unclosed "$<" is copied as it stands.
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

bool cell_pixels(int& width, int& height) {
  winsize ws{};
  // Fewer pixels than cells would divide to 0; 805 pixels over 80 columns give 10.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_xpixel < ws.ws_col ||
      ws.ws_ypixel < ws.ws_row || ws.ws_col == 0 || ws.ws_row == 0) {
    return false;
  }
  width = ws.ws_xpixel / ws.ws_col;
  height = ws.ws_ypixel / ws.ws_row;
  return true;
}

void blank_curses_screen() {
  wrefresh(stdscr);
}

}  // namespace povvesk::display::tty
