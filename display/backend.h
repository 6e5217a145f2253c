// The one interface behind which the terminal, the window and the scripted test
// screen live. initgraph chooses one; the graphics and console calls reach the
// backend only through these few entry points.
#pragma once

#include <memory>
#include <string>

#include "display/keys.h"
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

// A backend only shows what the core holds (screen.h: the picture, the text cells over
// it, the cursor) and turns its keyboard into key codes; it never changes the screen.
class backend {
 public:
  virtual ~backend() = default;
  // The text window in cells at the start.
  virtual int text_cols() const = 0;
  virtual int text_rows() const = 0;
  // Shows the screen. When `urgent` is false the backend may skip the refresh to keep
  // its frame rate; when true (before any wait for input) everything must show now.
  virtual void present(screen& s, bool urgent) = 0;
  // One key code, 0 to 255 (a key without a character as 0, then its code on the next
  // call); key_none when wait is false and no key is waiting; key_end when no key can
  // ever come.
  virtual int read_key(bool wait) = 0;
  // Waits at most `ms` milliseconds for a key while the screen stays shown: its code as
  // read_key gives it; key_none when the time ran out; key_end when no key can ever
  // come. This default polls read_key(false) about once a millisecond.
  virtual int read_key_within(int ms);
  // Reads one line, echoing it through `echo` as it is typed (line_editor.h says how
  // it is edited). The line comes without its line end. False when input ended
  // before the line did.
  virtual bool read_line(std::string& line, line_echo& echo) = 0;
  // Sounds the bell.
  virtual void bell() = 0;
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
// Asks the program to stop as signal `sig` would (a window's Ctrl+C is SIGINT).
void request_stop(int sig);

}  // namespace povvesk::display
