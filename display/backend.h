// The one interface behind which the terminal, the window and the scripted test
// screen live. initgraph chooses one; the graphics and console calls reach the
// backend only through these few entry points.
#pragma once

#include <memory>
#include <string>

#include "display/console.h"
#include "display/screen.h"

namespace povvesk::display {

// Returned by read_key(false) when no key is waiting.
inline constexpr int key_none = -2;

// Called by a backend while a line is typed, so the typed text lands in the cells.
class line_echo {
 public:
  virtual ~line_echo() = default;
  // Writes one character at the cursor, as output does.
  virtual void put(unsigned char ch) = 0;
  // Takes back the last character put (the cursor steps back and the cell is blanked).
  virtual void erase() = 0;
};

class backend {
 public:
  virtual ~backend() = default;
  // The text window in cells; fixed for the backend's life.
  virtual int text_cols() const = 0;
  virtual int text_rows() const = 0;
  // Shows the screen. When `urgent` is false the backend may skip the refresh to keep
  // its frame rate; when true (before any wait for input) everything must show now.
  virtual void present(screen& s, bool urgent) = 0;
  // One key code, 0 to 255 (a key without a character as 0, then its code on the next
  // call); key_none when wait is false and no key is waiting; key_end when no key can
  // ever come.
  virtual int read_key(bool wait) = 0;
  // Reads one line, echoing it through `echo` as it is typed. The line comes without
  // its line end. False when input ended before the line did.
  virtual bool read_line(std::string& line, line_echo& echo) = 0;
  // Sounds the bell.
  virtual void bell() = 0;
  // A text cell was written; a backend that draws text into pixels does it here.
  virtual void cell_written(screen& s, int col, int row) { (void)s, (void)col, (void)row; }
  // Cells col0 .. col1 - 1 of one row were written, as by cell_written on each in turn
  // (which is what this does unless a backend has something quicker).
  virtual void cells_written(screen& s, int col0, int col1, int row) {
    for (int col = col0; col < col1; ++col) cell_written(s, col, row);
  }
  // The console wrote cells col0 .. col1 - 1 of one row again with what they hold, no
  // cell of the row having changed since, and the cursor moves on to `cursor_after` on
  // the same row (the radius rule's blanking of row 3, candidate after candidate):
  // cells_written of the run with the cursor after it, the cursor's move, then
  // present(s, false), which is what this does. A backend whose own calls are known
  // here makes them directly.
  virtual void run_written_again(screen& s, int col0, int col1, int row, int cursor_after) {
    cells_written(s, col0, col1, row);
    s.cursor_col = cursor_after;
    present(s, false);
  }
  // Gives the terminal or window back as it was.
  virtual void close() = 0;
};

// Makes the next initgraph use this backend instead of detecting one (tests, benchmarks).
void use_backend(std::unique_ptr<backend> b);
// The screen of the open backend, or nullptr when graphics is not open.
screen* active_screen();
// The signal (SIGINT, SIGTERM or SIGHUP) that asked the program to stop, or 0. Once
// one has come, no key can ever come: getch gives key_end and con_gets false.
int stop_signal();

}  // namespace povvesk::display
