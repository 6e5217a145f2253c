// The picture in block symbols, for terminals that draw no pixels. The picture keeps
// 4:3 on the terminal's cells (twice as tall as wide where the cell's pixel size is
// not known), centred, with a blank border where the terminal's shape differs. Each
// cell is cut into sub-blocks (2 x 2 for quadrants; 2 x 3 for sextants as well; with
// half blocks alone, the quadrants' shapes that half blocks draw); a sub-block's colour is the most
// frequent colour other than the background among its pixels, so a line one pixel wide stays as
// thin as one sub-block, and the cell shows the symbol of the sub-blocks in its two most frequent
// colours (the others take the nearer of the two). With sextants, each cell takes the
// quadrant or the sextant that matches its pixels more closely. A written text cell
// shows its character, in the text colour on colour 0.
//
// The cells go out as plain escape sequences, colours as SGR for 8, 16 (the bright
// ones as 90-97 and 100-107), 256 or direct colour; only the cells that look other
// than they were last sent are written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/screen.h"

namespace povvesk::display {

// The symbols a cell may show, by what the terminal's font has: the half blocks (the
// PC's own, in every console font: upper, lower, left, right, full), the quadrants
// beside them, or the sextants as well.
enum class block_set { halves, quadrants, sextants };

// What one cell shows: a character in two palette colours.
struct symbol_look {
  char32_t ch = ' ';
  std::uint8_t fg = 0, bg = 0;
  bool operator==(const symbol_look&) const = default;
};

// The symbol of a cell's sub-blocks set in its foreground: bit 0 the top left, bit 1
// the top right, then the next row's, row by row; `rows` 2 (quadrants) or 3 (sextants).
char32_t block_symbol(unsigned bits, int rows);

// The SGR sequence that sets palette colour `index` as foreground or background on a
// terminal of `colours` colours (8, 16, 256, or more for direct colour).
std::string colour_sgr(int index, bool background, int colours);

class symbol_encoder {
 public:
  symbol_encoder(int colours, block_set blocks) : colours_(colours), blocks_(blocks) {}
  // The terminal's size, and its cell's in pixels (0 when not known).
  void set_size(int cols, int rows, int cell_width, int cell_height);
  // The cells the picture covers: [col0, col1) x [row0, row1).
  int col0() const { return col0_; }
  int col1() const { return col1_; }
  int row0() const { return row0_; }
  int row1() const { return row1_; }

  symbol_look look(const screen& s, int col, int row) const;
  // The rows of cells that show a pixel of area `a` (not empty): [r0, r1).
  void rows_of(const area& a, int& r0, int& r1) const;
  // Appends what makes row `row` of the terminal show the screen: the cells that look
  // other than they were last sent.
  void write_row(const screen& s, int row, std::string& out);
  // Forgets what was sent: every cell is written again.
  void forget();

 private:
  int colours_;
  block_set blocks_;
  int cols_ = 0, rows_ = 0;
  int col0_ = 0, col1_ = 0, row0_ = 0, row1_ = 0;
  std::vector<int> x_edges_;             // two sub-blocks a cell
  std::vector<int> y_quads_, y_sixths_;  // two and six sub-block rows a cell
  std::vector<symbol_look> sent_;        // what each cell was last sent as
};

}  // namespace povvesk::display
