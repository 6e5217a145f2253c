// Sixel images: pixels in palette indices as a DEC sixel sequence.
#pragma once

#include <cstdint>
#include <string>

namespace povvesk::display {

// A sixel image of `height` rows of `width` palette indices: raster attributes of
// square pixels, the colour registers of the palette colours it holds, each run of
// one colour as a repeat.
std::string sixel_image(const std::uint8_t* pixels, int width, int height);

}  // namespace povvesk::display
