#include "display/terminal/cell_painter.h"

#include <algorithm>

#include "display/terminal/tty.h"

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace povvesk::display {

namespace {

constexpr cell_look unknown_look{0xFFFFFFFF, -1, -1};  // no character and colours look so

}  // namespace

cell_painter::cell_painter(int cols, int rows, int colours, int pairs, bool utf8) {
  const picture_mode mode = choose_mode(colours, pairs, utf8);
  if (mode == picture_mode::half_blocks || mode == picture_mode::colour_cells) {
    colours_ = colours >= 16 && pairs > 16 * 15 ? 16 : 8;
    for (int fg = 0; fg < colours_; ++fg) {
      for (int bg = 0; bg < colours_; ++bg) {
        if (fg != bg) init_pair(pair_for(fg, bg), static_cast<short>(fg), static_cast<short>(bg));
      }
    }
  }
  encoder_ = cell_encoder(mode, colours_);
  set_size(cols, rows);
  // The terminal's own colours and a cleared screen at the end, in any locale, in the
  // terminal's own words: on a terminal without a screen of its own for programs the
  // last screen would stay, and curses' own clear would paint it in its colour pair 0,
  // white on black.
  farewell_ = tty::capability("sgr0") + tty::capability("op") + tty::capability("clear");
}

void cell_painter::set_size(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  encoder_.set_size(cols, rows);
  looks_.assign(static_cast<std::size_t>(cols) * rows, unknown_look);
  full_ = true;
}

short cell_painter::pair_for(int fg, int bg) const {
  // Pairs 1 to n * (n - 1), one for each foreground and each other background.
  return static_cast<short>(fg * (colours_ - 1) + (bg < fg ? bg : bg - 1) + 1);
}

void cell_painter::draw_cell(const screen& s, int col, int row) {
  const std::size_t i = static_cast<std::size_t>(row) * cols_ + col;
  // Settled on its own, not on its left neighbour as last sent: a cell's colours are
  // then its own look's whatever was drawn before, and a screen drawn again after a
  // resize is the one a fresh start draws, colour for colour.
  const cell_look look = encoder_.settled(encoder_.look(s, col, row), nullptr);
  // A cell that looks as it did needs no word to curses.
  if (looks_[i] == look) return;
  looks_[i] = look;
  const wchar_t text[2] = {static_cast<wchar_t>(look.ch), L'\0'};
  cchar_t cell;
  setcchar(&cell, text, A_NORMAL, colours_ > 0 ? pair_for(look.fg, look.bg) : 0, nullptr);
  mvwadd_wch(stdscr, row, col, &cell);
}

void cell_painter::draw_cells(const screen& s, int c0, int r0, int c1, int r1) {
  c1 = std::min(c1, s.cols);
  r1 = std::min(r1, s.rows);
  for (int row = std::max(r0, 0); row < r1; ++row) {
    for (int col = std::max(c0, 0); col < c1; ++col) draw_cell(s, col, row);
  }
}

void cell_painter::draw(const screen& s, const screen_changes::marks& changed) {
  if (s.cols != cols_ || s.rows != rows_) set_size(s.cols, s.rows);
  if (full_) {
    draw_cells(s, 0, 0, cols_, rows_);
    full_ = false;
    return;
  }
  if (!changed.pixels.empty()) {
    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    encoder_.cells_of(changed.pixels, c0, r0, c1, r1);
    draw_cells(s, c0, r0, c1, r1);
  }
  for (int row = 0; row < rows_; ++row) {
    if (changed.row(row)) draw_cells(s, 0, row, cols_, row + 1);
  }
}

void cell_painter::update(const screen& s) {
  // While a line is typed the terminal's cursor shows where the next character goes.
  if (s.line_cursor) {
    leaveok(stdscr, FALSE);
    curs_set(1);
    wmove(stdscr, std::min(s.cursor_row, LINES - 1), std::min(s.cursor_col, COLS - 1));
  } else {
    leaveok(stdscr, TRUE);
    curs_set(0);
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void cell_painter::paint(const screen& s, const screen_changes::marks& changed) {
  draw(s, changed);
  update(s);
}

void cell_painter::resize(int cols, int rows) {
  if (cols != cols_ || rows != rows_) set_size(cols, rows);
  full_ = true;
  std::fill(looks_.begin(), looks_.end(), unknown_look);
  clearok(curscr, TRUE);
}

}  // namespace povvesk::display
