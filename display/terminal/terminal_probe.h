// What a terminal can show beyond its cells, asked of the terminal itself: whether it
// draws sixel images (its primary device attributes include 4), whether it answers the
// kitty graphics protocol's query, and its size in pixels. The questions go out in one
// write with the device attributes last; every terminal answers those, so their
// answer ends the wait, and a terminal that answers nothing costs one short timeout.
#pragma once

#include <string>
#include <string_view>

namespace povvesk::display {

struct terminal_caps {
  bool answered = false;                // the device attributes came back
  bool sixel = false;                   // the device attributes include 4
  bool kitty = false;                   // the graphics query was answered OK
  int text_width = 0, text_height = 0;  // the text area in pixels, 0 when not known
  int cell_width = 0, cell_height = 0;  // one cell in pixels, 0 when not known
};

// The questions, in the order they are sent: the kitty query, the text area's size
// in pixels (CSI 14 t), the cell's (CSI 16 t), the primary device attributes.
std::string probe_queries();

// Reads the terminal's answers as they come, in pieces of any size. Bytes that are
// no answer (keys typed meanwhile) are kept, in order, in `typed`.
class probe_parser {
 public:
  void feed(std::string_view bytes);
  // The device attributes have come: no more answers are to be waited for.
  bool done() const { return caps.answered; }
  // No escape sequence is begun and unended.
  bool idle() const { return pending_.empty(); }
  terminal_caps caps;
  std::string typed;

 private:
  void finish_sequence();
  std::string pending_;    // an escape sequence begun and not yet ended
  bool overlong_ = false;  // pending_ grew too long to be an answer: it is dropped
};

// Whether `bytes` are one or more whole answers to the probe and nothing else: an
// answer that came after the wait for it ended, which is then no typing.
bool only_answers(std::string_view bytes);

// The cell size from the terminal's size in cells and in pixels (TIOCGWINSZ's fields);
// the pixel sizes still unknown are taken from them (the cell from the text area).
void take_window_size(terminal_caps& caps, int cols, int rows, int x_pixels, int y_pixels);

// Asks the terminal on `out_fd` and reads its answers from `in_fd` (already in a mode
// without echo or line editing) for at most `timeout_ms` in all. `typed` gets the
// bytes read that were no answer.
terminal_caps probe_terminal(int in_fd, int out_fd, int timeout_ms, std::string& typed);

}  // namespace povvesk::display
