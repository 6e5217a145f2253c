// State of the open graphics session, shared by the graphics and console calls.
// Internal to the display layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "display/backend.h"
#include "display/screen.h"

namespace povvesk::display {

// The last text the console wrote on a row that was one run of ordinary characters
// within the row, followed by nothing or by carriage returns (the radius rule's
// blanking of row 3 is one). Written again at the same place with no cell of the row
// changed since, it changes no cell: only the cursor moves.
struct text_repeat {
  bool valid = false;
  std::uint64_t row_changes = 0;  // the row's screen::row_changes after the write
  int col = 0;                    // the cursor's column before
  int end_col = 0;                // the cursor's column after
  std::size_t length = 0;
  char text[16] = {};
  bool plain = false;  // no '%' and no NUL in text: a format that is its own output
};

// What the console did since the screen was last cleared, so that the text can be laid
// out again on a text window of another size: cursor placements, text written (echoed
// answers and their line ends included) and echoed characters taken back. A placement
// where the cursor already is, and text written again where it changes nothing, are
// left out; consecutive texts are one.
struct console_log {
  enum kind : unsigned char { place, text, erase };
  struct op {
    kind what;
    int col, row;      // for place
    std::string text;  // for text
  };
  int start_col = 0, start_row = 0;  // the cursor when the screen was cleared
  std::vector<op> ops;
  void restart(int col, int row) {
    start_col = col;
    start_row = row;
    ops.clear();
  }
};

struct session {
  std::unique_ptr<backend> out;
  screen scr;
  int bkcolor = 0;
  int fillpattern = 1;
  int fillcolor = 15;
  std::deque<int> keys;              // keys seen by kbhit and not yet taken by getch
  std::vector<text_repeat> repeats;  // one for each row
  console_log log;

  explicit session(std::unique_ptr<backend> b);
};

// The open session, or nullptr before initgraph succeeds and after closegraph. Inline:
// every console and graphics call asks for it, many times for each candidate.
extern session* the_session;
inline session* open_session() {
  return the_session;
}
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
