// The window's text font: 8 x 16 pixel glyphs for the 256 bytes of code page 437,
// taken from GNU Unifont when the program is built. Row r of glyph b is
// window_font[b][r]; its most significant bit is the leftmost pixel.
#pragma once

#include <cstdint>

namespace povvesk::display {

inline constexpr int glyph_width = 8;
inline constexpr int glyph_height = 16;

extern const std::uint8_t window_font[256][glyph_height];

}  // namespace povvesk::display
