// The screen as a window or a page shows it, in pixels: the framebuffer in the palette
// with each written text cell's glyph, in the text colour on colour 0, in its place
// (screen.h gives the rule), and the cursor while a line is typed.
#pragma once

#include <array>
#include <cstdint>

#include "display/screen.h"
#include "display/window_font.h"

namespace povvesk::display {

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

}  // namespace povvesk::display
