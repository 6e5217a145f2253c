#include "display/terminal/symbol_painter.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "display/terminal/tty.h"

namespace povvesk::display {

symbol_painter::symbol_painter(int colours, block_set blocks, int cols, int rows, int cell_width,
                               int cell_height)
    : symbols_(colours, blocks), cell_width_(cell_width), cell_height_(cell_height) {
  resize(cols, rows);
}

void symbol_painter::resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  // curses clears the screen at its first refresh, which a read of a key makes: that
  // is done now, before the next frame, and the screen of curses stays blank.
  tty::blank_curses_screen();
  // The cell's size in pixels: from the terminal again (a resize may change it).
  tty::cell_pixels(cell_width_, cell_height_);
  symbols_.set_size(cols_, rows_, cell_width_, cell_height_);
  full_ = true;
}

void symbol_painter::paint(const screen& s, const screen_changes::marks& changed) {
  if (s.cols != cols_ || s.rows != rows_) full_ = true;
  out_.clear();
  std::vector<char> dirty(static_cast<std::size_t>(rows_), full_ ? 1 : 0);
  if (full_) {
    out_ += "\x1b[0m\x1b[2J";
    symbols_.forget();
  } else {
    if (!changed.pixels.empty()) {
      int r0 = 0, r1 = 0;
      symbols_.rows_of(changed.pixels, r0, r1);
      for (int r = r0; r < r1; ++r) dirty[static_cast<std::size_t>(r)] = 1;
    }
    for (int row = 0; row < rows_; ++row) {
      if (changed.row(row)) dirty[static_cast<std::size_t>(row)] = 1;
    }
  }
  for (int row = 0; row < rows_; ++row) {
    if (dirty[static_cast<std::size_t>(row)] != 0) symbols_.write_row(s, row, out_);
  }
  out_ += "\x1b[0m";
  // While a line is typed the terminal's cursor shows where the next character goes.
  if (s.line_cursor) {
    char move[32];
    std::snprintf(move, sizeof move, "\x1b[%d;%dH\x1b[?25h", std::min(s.cursor_row, rows_ - 1) + 1,
                  std::min(s.cursor_col, cols_ - 1) + 1);
    out_ += move;
  } else {
    out_ += "\x1b[?25l";
  }
  full_ = false;
  tty::write(out_);
}

std::string symbol_painter::farewell() const {
  // The terminal's own cursor and colours as they were: a multiplexer resized while
  // its alternate screen was shown may copy that screen's cells back onto the normal
  // one.
  return "\x1b[0m\x1b[H\x1b[2J\x1b[?25h";
}

}  // namespace povvesk::display
