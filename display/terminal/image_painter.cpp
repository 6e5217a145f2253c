#include "display/terminal/image_painter.h"

#include "display/terminal/kitty.h"
#include "display/terminal/picture_bands.h"
#include "display/terminal/tty.h"
#include "display/window_font.h"

namespace povvesk::display {

image_painter::image_painter(bool kitty, int cols, int rows, int cell_width, int cell_height)
    : kitty_(kitty), cell_width_(cell_width), cell_height_(cell_height) {
  resize(cols, rows);
}

void image_painter::resize(int cols, int rows) {
  // curses clears the screen at its first refresh, which a read of a key makes: that
  // is done now, before the next frame, and the screen of curses stays blank.
  tty::blank_curses_screen();
  // The cell's size in pixels: from the terminal again (a resize may change it).
  tty::cell_pixels(cell_width_, cell_height_);
  place_ = place_picture(cols, rows, cell_width_, cell_height_);
  cursor_ = {};
  full_ = true;
}

void image_painter::paint(const screen& s, const screen_changes::marks& changed) {
  out_.clear();
  // The composed screen is made again where it changed; the terminal's rows that show
  // those pixels are sent again, each run of them as one band.
  std::vector<char> band(static_cast<std::size_t>(place_.band_rows), full_ ? 1 : 0);
  const auto mark = [&](int y0, int y1) {
    compose_indices(s, window_font, y0, y1, composed_);
    int r0 = 0, r1 = 0;
    rows_of(place_, y0, y1, r0, r1);
    for (int r = r0; r < r1; ++r) band[static_cast<std::size_t>(r)] = 1;
  };
  const auto mark_row = [&](int row) { mark(row * glyph_height, (row + 1) * glyph_height); };
  if (full_) {
    out_ += "\x1b[0m\x1b[2J";
    if (kitty_) out_ += kitty_delete_all;
    mark(0, screen_height);
  } else {
    for_each_changed_area(changed, s.rows, [&](const area& a, bool) { mark(a.y0, a.y1); });
    // The line cursor's underline, where it was and where it is: their rows whole.
    if (cursor_.moves(s.line_cursor, s.cursor_col, s.cursor_row)) {
      if (cursor_.lit && cursor_.row < text_rows()) mark_row(cursor_.row);
      if (s.line_cursor && s.cursor_row < text_rows()) mark_row(s.cursor_row);
    }
  }
  cursor_.show(s.line_cursor, s.cursor_col, s.cursor_row);
  for (int r = 0; r < place_.band_rows;) {
    if (band[static_cast<std::size_t>(r)] == 0) {
      ++r;
      continue;
    }
    int end = r;
    while (end < place_.band_rows && band[static_cast<std::size_t>(end)] != 0) ++end;
    out_ += picture_rows(composed_, place_, kitty_, r, end);
    r = end;
  }
  full_ = false;
  tty::write(out_);
}

std::string image_painter::farewell() const {
  // The terminal's own cursor and colours as they were, and no picture left behind: a
  // multiplexer resized while its alternate screen was shown may copy that screen's
  // cells back onto the normal one.
  std::string restore = "\x1b[0m\x1b[H\x1b[2J\x1b[?25h";
  if (kitty_) restore += kitty_delete_all;
  return restore;
}

}  // namespace povvesk::display
