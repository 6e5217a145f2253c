/*
 * Clips the asked rows to the picture, scales their pixels out of the composed screen just before
 * encoding them, and returns cursor moves and images as one string.
 */
#include "display/terminal/picture_bands.h"

#include <algorithm>

#include "display/terminal/decimal.h"
#include "display/terminal/kitty.h"
#include "display/terminal/sixel.h"

namespace povvesk::display {

namespace {

void append_cursor(std::string& out, int row, int col) {
  out += "\x1b[";
  // CSI positions count from 1, the rows and columns here from 0.
  append_number(out, row + 1);
  out += ';';
  append_number(out, col + 1);
  out += 'H';
}

}  // namespace

std::string picture_rows(const std::vector<std::uint8_t>& composed, const picture_place& p,
                         bool kitty, int r0, int r1) {
  std::string out;
  r0 = std::max(r0, 0);
  r1 = std::min(r1, p.band_rows);
  if (r0 >= r1) return out;
  std::vector<std::uint8_t> band;
  if (!kitty) {
    const int y0 = r0 * p.cell_height, y1 = std::min(r1 * p.cell_height, p.height);
    scale_rows(composed, p, y0, y1, band);
    append_cursor(out, p.row + r0, p.col);
    out += sixel_image(band.data(), p.width, y1 - y0);
    return out;
  }
  for (int r = r0; r < r1; ++r) {
    // The picture may end inside its last terminal row: 480 pixels on cells 18 high make row 26
    // cover 468 to 480, 12 pixel rows.
    const int y0 = r * p.cell_height, y1 = std::min((r + 1) * p.cell_height, p.height);
    scale_rows(composed, p, y0, y1, band);
    append_cursor(out, p.row + r, p.col);
    out += kitty_image(band.data(), p.width, y1 - y0, static_cast<std::uint32_t>(r + 1));
  }
  return out;
}

}  // namespace povvesk::display
