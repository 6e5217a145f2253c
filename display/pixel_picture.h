// The composed screen (composition.h: the 640 x 480 picture with the text's glyphs
// over it) as images for terminals that draw pixels: sixel, or the kitty graphics
// protocol. The picture is scaled by the largest whole factor that fits the
// terminal's text area in pixels, or, where even 640 x 480 does not fit, fitted into
// it keeping 4:3; it starts at a cell's corner, centred. Only the terminal rows whose
// pixels changed are sent again, each run of them as one band.
#pragma once

#include <cstdint>
#include <string>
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

// A sixel image of `height` rows of `width` palette indices: raster attributes of
// square pixels, the colour registers of the palette colours it holds, each run of
// one colour as a repeat.
std::string sixel_image(const std::uint8_t* pixels, int width, int height);

// A kitty graphics protocol image (RGB, zlib-compressed, in chunks of 4096 base64
// characters) transmitted and placed at the cursor under image id `id`, which
// replaces an earlier image of that id; the cursor does not move and the terminal
// sends no answer.
std::string kitty_image(const std::uint8_t* pixels, int width, int height, std::uint32_t id);
// Deletes every kitty image on the screen.
inline constexpr const char* kitty_delete_all = "\x1b_Ga=d,d=A,q=2\x1b\\";

// The sequences that show the terminal rows [r0, r1) of the picture (relative to its
// top), with the cursor placed for each (CSI row;col H): one sixel band, or one kitty
// image a row (ids from 1 by row, so that a row sent again replaces its image).
std::string picture_rows(const std::vector<std::uint8_t>& composed, const picture_place& p,
                         bool kitty, int r0, int r1);

// The terminal rows of the picture (relative to its top) that show the source pixel
// rows [y0, y1): [r0, r1), empty when nothing of them shows.
void rows_of(const picture_place& p, int y0, int y1, int& r0, int& r1);

}  // namespace povvesk::display
