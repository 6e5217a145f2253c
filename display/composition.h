// The screen as a window or a page shows it, in pixels: the framebuffer in the palette
// with each written text cell's glyph, in the text colour on colour 0, in its place
// (screen.h gives the rule), and the cursor while a line is typed.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "display/screen.h"
#include "display/window_font.h"

namespace povvesk::display {

// The text window of a screen shown in pixels (the window, the page, a terminal's
// images): the glyphs' grid over the 640 x 480 picture, 80 x 30.
inline constexpr int pixel_text_cols = screen_width / glyph_width;
inline constexpr int pixel_text_rows = screen_height / glyph_height;

// The 16 palette colours as 32-bit pixels: red, green and blue shifted left by the
// given bits, and 0xFF in the top byte (opaque, for targets with an alpha channel).
std::array<std::uint32_t, colour_count> palette_pixels(int red_shift, int green_shift,
                                                       int blue_shift);

// The picture and cells to compose: `pixels` the framebuffer (screen_width a row),
// `cells` a grid of `cols` x `rows` cells over it (cells beyond the grid are not
// written), `glyphs` the 8 x 16 glyph of each byte (window_font).
struct composition_source {
  const std::uint8_t* pixels;
  const text_cell* cells;
  int cols, rows;
  const std::uint8_t (*glyphs)[glyph_height];
};

// Composes the pixels of area `a` into `out`, an image of the whole screen
// (screen_width a row), in the colours `colours`; the rest of `out` is left as it is.
void compose(const composition_source& in, const area& a,
             const std::array<std::uint32_t, colour_count>& colours, std::uint32_t* out);

// The cursor while a line is typed: an underline over the lowest two pixel rows of the
// cursor's cell, in the text colour, shown for the first half of each second and not
// for the second half.
inline constexpr std::int64_t cursor_blink_ns = 500'000'000;
inline constexpr int cursor_height = 2;
// Whether the underline shows at `now_ns` (a monotonic clock).
bool cursor_lit(std::int64_t now_ns);
// Nanoseconds from `now_ns` until the underline next shows or hides.
std::int64_t cursor_change_in(std::int64_t now_ns);
// The underline's pixels with the cursor at (col, row).
area cursor_area(int col, int row);

// Where the underline was last shown, so that its pixels are shown again without it,
// and whether it moved.
struct underline_shown {
  bool lit = false;
  int col = 0, row = 0;
  // The pixels it covers; empty when it is not shown.
  area at() const { return lit ? cursor_area(col, row) : area{}; }
  // Whether showing it lit or not at (col, row) changes what is shown.
  bool moves(bool now_lit, int now_col, int now_row) const {
    return now_lit != lit || (now_lit && (now_col != col || now_row != row));
  }
  void show(bool now_lit, int now_col, int now_row) {
    lit = now_lit;
    col = now_col;
    row = now_row;
  }
};

// Paints the underline's pixels `u` in `colour` into `image` (a whole screen,
// screen_width a row), in its rows [y0, y1) only.
template <typename Pixel>
void paint_underline(Pixel* image, const area& u, Pixel colour, int y0 = 0,
                     int y1 = screen_height) {
  for (int y = std::max(u.y0, y0); y < std::min(u.y1, y1); ++y) {
    for (int x = u.x0; x < std::min(u.x1, screen_width); ++x) image[y * screen_width + x] = colour;
  }
}

// Calls f(a, row) for the changed pixels of `m` (when any; row false) and for the
// pixel band of each of the first `rows` text rows in which a cell changed (row
// true): what a screen shown in pixels composes again.
template <typename F>
void for_each_changed_area(const screen_changes::marks& m, int rows, F&& f) {
  if (!m.pixels.empty()) f(m.pixels, false);
  for (int row = 0; row < rows; ++row) {
    if (m.row(row)) f(area{0, row * glyph_height, screen_width, (row + 1) * glyph_height}, true);
  }
}

}  // namespace povvesk::display
