// Where the composed screen (composition.h: the 640 x 480 picture with the text's
// glyphs over it) lies on a terminal that draws pixels, and at what scale: the largest
// whole factor that fits the terminal's text area in pixels, or, where even 640 x 480
// does not fit, fitted into it keeping 4:3; it starts at a cell's corner, centred.
#pragma once

#include <cstdint>
#include <vector>

#include "display/screen.h"

namespace povvesk::display {

// Where the picture lies on a terminal of cols x rows cells of cell_width x
// cell_height pixels. The last row stays free: an image reaching it would scroll
// the screen.
struct picture_place {
  int width = 0, height = 0;  // the picture in the terminal's pixels
  int scale = 0;              // the whole factor, 0 when fitted
  int col = 0, row = 0;       // the cell of its top left corner
  int cell_width = 0, cell_height = 0;
  int band_rows = 0;  // terminal rows the picture covers, from `row`
};
picture_place place_picture(int cols, int rows, int cell_width, int cell_height);

// The composed screen as palette indices, screen_width a row: the cells' glyphs over
// the framebuffer, and the line cursor's underline while a line is typed (steady: a
// terminal's picture is not redrawn to blink). Only the pixel rows [y0, y1) are made.
void compose_indices(const screen& s, const std::uint8_t (*glyphs)[16], int y0, int y1,
                     std::vector<std::uint8_t>& out);

// The pixel rows [y0, y1) of the picture as placed, in palette indices, `p.width` a
// row: each pixel the composed pixel beneath its centre.
void scale_rows(const std::vector<std::uint8_t>& composed, const picture_place& p, int y0, int y1,
                std::vector<std::uint8_t>& out);

// The terminal rows of the picture (relative to its top) that show the source pixel
// rows [y0, y1): [r0, r1), empty when nothing of them shows.
void rows_of(const picture_place& p, int y0, int y1, int& r0, int& r1);

}  // namespace povvesk::display
