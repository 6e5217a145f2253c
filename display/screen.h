// What every backend shows: the framebuffer of palette indices and the grid of
// text cells over it, with the text cursor. The graphics and console calls change
// it; a backend reads it when it presents and takes the changed area with it.
//
// Text over the picture: a written cell shows its character, on colour 0, in place of
// the picture beneath it, until the screen is cleared or the cell is written again;
// drawing done after the text goes into the picture beneath and shows only where no
// cell is written. The framebuffer holds the drawing alone, never the text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace povvesk::display {

inline constexpr int screen_width = 640;
inline constexpr int screen_height = 480;
inline constexpr int colour_count = 16;
// The colour text is written in; cells are written on colour 0.
inline constexpr std::uint8_t text_colour = 15;

struct rgb {
  std::uint8_t r, g, b;
};
// The standard 16-colour EGA palette.
extern const std::array<rgb, colour_count> ega_palette;

struct text_cell {
  unsigned char ch = ' ';
  bool written = false;  // covers the picture beneath it
};

// A rectangle of pixels, [x0, x1) x [y0, y1); empty when x0 >= x1.
struct area {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  void add(int ax0, int ay0, int ax1, int ay1);
};

struct screen {
  std::vector<std::uint8_t> pixels;    // screen_width * screen_height, row by row
  int cols = 0, rows = 0;              // the text window
  std::vector<text_cell> cells;        // cols * rows, row by row
  int cursor_col = 0, cursor_row = 0;  // counted from 0
  bool line_cursor = false;            // a line is being typed: the cursor shows

  area dirty_pixels;         // changed since the backend last took it
  bool dirty_cells = false;  // some cell changed since then
  // Counts the changes to the cells of each row and is never reset, so that the console
  // and a backend can tell that nothing touched a row since they last looked.
  std::vector<std::uint64_t> row_changes;
  void cells_changed(int row) {
    dirty_cells = true;
    ++row_changes[row];
  }
  void all_cells_changed() {
    dirty_cells = true;
    for (std::uint64_t& n : row_changes) ++n;
  }

  screen(int text_cols, int text_rows);
  std::uint8_t pixel(int x, int y) const { return pixels[y * screen_width + x]; }
  const text_cell& cell(int col, int row) const { return cells[row * cols + col]; }
  text_cell& cell(int col, int row) { return cells[row * cols + col]; }
  // The text of one row as written, unwritten cells as blanks (for tests and logs).
  std::string row_text(int row) const;
};

}  // namespace povvesk::display
