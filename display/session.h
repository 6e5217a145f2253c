// State of the open graphics session, shared by the graphics and console calls.
// Internal to the display layer.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "display/backend.h"
#include "display/screen.h"

namespace povvesk::display {

// What the console did since the screen was last cleared, so that the text can be laid
// out again on a text window of another size: cursor placements, text written (echoed
// answers and their line ends included) and echoed characters taken back. Text that
// changed no cell and left the cursor where it found it is left out, so that a line
// written again and again in place costs nothing here; consecutive texts are one, and
// so are consecutive placements.
struct console_log {
  enum kind : unsigned char { place, text, erase };
  struct op {
    kind what;
    int col = 0, row = 0;               // for place
    std::size_t first = 0, length = 0;  // for text: chars[first .. first + length - 1]
  };
  int start_col = 0, start_row = 0;  // the cursor when the screen was cleared
  std::vector<op> ops;
  std::string chars;  // the characters of the texts, one after the other

  void restart(int col, int row) {
    start_col = col;
    start_row = row;
    ops.clear();
    chars.clear();
  }
  void placed(int col, int row) {
    if (ops.empty() || ops.back().what != place) ops.push_back({place});
    ops.back().col = col;
    ops.back().row = row;
  }
  void wrote(const char* written, std::size_t length) {
    if (ops.empty() || ops.back().what != text) ops.push_back({text, 0, 0, chars.size()});
    chars.append(written, length);
    ops.back().length += length;
  }
  void erased() { ops.push_back({erase}); }
};

struct session {
  std::unique_ptr<backend> out;
  screen scr;
  int bkcolor = 0;
  int fillpattern = 1;
  int fillcolor = 15;
  std::deque<int> keys;  // keys seen by kbhit and not yet taken by getch
  console_log log;

  explicit session(std::unique_ptr<backend> b);
};

// The open session, or nullptr before initgraph succeeds and after closegraph.
session* open_session();
// Starts a session on `b` (initgraph's success path) and ends it (closegraph).
void start_session(std::unique_ptr<backend> b);
void end_session();

// Chooses the backend for initgraph's detection: the one set by use_backend, else the
// window when a desktop is there, else the terminal; nullptr when there is none.
std::unique_ptr<backend> detect_backend();
// The backend set by use_backend, taken (nullptr when none is set).
std::unique_ptr<backend> take_chosen_backend();

// Catches SIGINT, SIGTERM and SIGHUP for the session's lifetime (see stop_signal).
void catch_stop_signals();
void release_stop_signals();

}  // namespace povvesk::display
