/*
 * Supplies the palette table and the longer parts of the screen model: growing the changed
 * rectangle, allocating a blank screen and reading a text row back.
 */
#include "display/screen.h"

#include <algorithm>

namespace povvesk::display {

const std::array<rgb, colour_count> ega_palette = {{
    {0x00, 0x00, 0x00},  // black
    {0x00, 0x00, 0xAA},  // blue
    {0x00, 0xAA, 0x00},  // green
    {0x00, 0xAA, 0xAA},  // cyan
    {0xAA, 0x00, 0x00},  // red
    {0xAA, 0x00, 0xAA},  // magenta
    {0xAA, 0x55, 0x00},  // brown
    {0xAA, 0xAA, 0xAA},  // light grey
    {0x55, 0x55, 0x55},  // dark grey
    {0x55, 0x55, 0xFF},  // light blue
    {0x55, 0xFF, 0x55},  // light green
    {0x55, 0xFF, 0xFF},  // light cyan
    {0xFF, 0x55, 0x55},  // light red
    {0xFF, 0x55, 0xFF},  // light magenta
    {0xFF, 0xFF, 0x55},  // yellow
    {0xFF, 0xFF, 0xFF},  // white
}};

void area::add(int ax0, int ay0, int ax1, int ay1) {
  ax0 = std::max(ax0, 0);
  ay0 = std::max(ay0, 0);
  ax1 = std::min(ax1, screen_width);
  ay1 = std::min(ay1, screen_height);
  // After clipping, a rectangle wholly off the screen is inverted and dropped: x from 700 to 710
  // becomes 700 to 640.
  if (ax0 >= ax1 || ay0 >= ay1) return;
  // Merging into an empty area would drag in its zero corner: adding (100, 50, 110, 60) would give
  // (0, 0, 110, 60).
  if (empty()) {
    *this = {ax0, ay0, ax1, ay1};
    return;
  }
  x0 = std::min(x0, ax0);
  y0 = std::min(y0, ay0);
  x1 = std::max(x1, ax1);
  y1 = std::max(y1, ay1);
}

// The change marks start set, so the first frame counts as wholly changed.
screen::screen(int text_cols, int text_rows)
    : pixels(static_cast<std::size_t>(screen_width) * screen_height, 0),
      cols(text_cols),
      rows(text_rows),
      cells(static_cast<std::size_t>(text_cols) * text_rows),
      changed(text_rows) {}

std::string screen::row_text(int row) const {
  std::string text;
  for (int col = 0; col < cols; ++col) {
    const text_cell& c = cell(col, row);
    text += c.written ? static_cast<char>(c.ch) : ' ';
  }
  return text;
}

}  // namespace povvesk::display
