/*
 * Turns palette indices and text cells into 32-bit pixels, and works out when and where the
 * blinking underline shows. No state is kept between calls. compose leaves the underline out, so a
 * caller takes its pixels from cursor_area and its phase from cursor_lit.
 */
#include "display/composition.h"

#include <algorithm>

namespace povvesk::display {

std::array<std::uint32_t, colour_count> palette_pixels(int red_shift, int green_shift,
                                                       int blue_shift) {
  std::array<std::uint32_t, colour_count> out{};
  for (int i = 0; i < colour_count; ++i) {
    const rgb c = ega_palette[i];
    out[i] = 0xFF000000u | std::uint32_t{c.r} << red_shift | std::uint32_t{c.g} << green_shift |
             std::uint32_t{c.b} << blue_shift;
  }
  return out;
}

void compose(const composition_source& in, const area& a,
             const std::array<std::uint32_t, colour_count>& colours, std::uint32_t* out) {
  const std::uint32_t ink = colours[text_colour], paper = colours[0];
  const int x0 = std::max(a.x0, 0), x1 = std::min(a.x1, screen_width);
  const int y0 = std::max(a.y0, 0), y1 = std::min(a.y1, screen_height);
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* from = &in.pixels[y * screen_width];
    std::uint32_t* to = &out[y * screen_width];
    const int row = y / glyph_height;
    const text_cell* cells = row < in.rows ? &in.cells[row * in.cols] : nullptr;
    for (int x = x0; x < x1;) {
      const int col = x / glyph_width;
      // A run ends with its cell, so glyph or picture is chosen once per run: x from 5 to 20 gives
      // 5-7, 8-15 and 16-19.
      const int cell_end = std::min(x1, (col + 1) * glyph_width);
      if (cells != nullptr && col < in.cols && cells[col].written) {
        const unsigned bits = in.glyphs[cells[col].ch][y % glyph_height];
        // The top bit is the leftmost pixel: x = 10 is pixel 2 of its cell, so bit 5 moves up to
        // 0x80.
        for (; x < cell_end; ++x) to[x] = (bits << (x % glyph_width)) & 0x80 ? ink : paper;
      } else {
        for (; x < cell_end; ++x) to[x] = colours[from[x] & 15];
      }
    }
  }
}

bool cursor_lit(std::int64_t now_ns) {
  return (now_ns / cursor_blink_ns) % 2 == 0;
}

std::int64_t cursor_change_in(std::int64_t now_ns) {
  // Exactly on a change this is a whole interval, not 0.
  return cursor_blink_ns - now_ns % cursor_blink_ns;
}

area cursor_area(int col, int row) {
  return {col * glyph_width, (row + 1) * glyph_height - cursor_height, (col + 1) * glyph_width,
          (row + 1) * glyph_height};
}

}  // namespace povvesk::display
