// How a terminal of character cells shows the screen. The 640 x 480 picture is cut
// into cols x (2 * rows) blocks; a cell shows its two blocks with the upper-half-block
// character, the upper block's colour as foreground and the lower one's as
// background. A block's colour is the most frequent colour other than the background
// among its pixels, so a one-pixel outline stays visible at any scale. A written
// text cell shows its character instead, over both blocks. Terminals that can do
// less get one block a cell or block characters without colour.
#pragma once

#include <cstdint>
#include <vector>

#include "display/screen.h"

namespace povvesk::display {

// How the picture is drawn, by what the terminal can do.
enum class picture_mode {
  half_blocks,       // two blocks per cell: upper-half-block, foreground over background
  colour_cells,      // one block per cell: a blank in the block's colour (no UTF-8)
  mono_half_blocks,  // no colour: upper, lower and full block characters
  mono_cells,        // no colour and no UTF-8: '#' where the cell's block isn't background
};
picture_mode choose_mode(int colours, int colour_pairs, bool utf8);

// The terminal colour (ANSI order: 0 black, 1 red, 2 green, 3 yellow, 4 blue,
// 5 magenta, 6 cyan, 7 white; 8 to 15 their bright forms) for a palette index, on
// a terminal of 16 colours or of 8 (where the bright colours fall to their normal
// forms and dark grey to light grey, so it stays visible on black).
int terminal_colour(int palette_index, int terminal_colours);

// The colour of one block of the picture: the most frequent colour other than the
// background (0) among the pixels [x0, x1) x [y0, y1), the lowest index on a tie;
// 0 when all are background.
std::uint8_t block_colour(const screen& s, int x0, int y0, int x1, int y1);

// The first pixel of each block when `length` pixels are cut into `blocks` blocks:
// blocks + 1 entries, from 0 to length; every block holds at least one pixel when
// there are no more blocks than pixels.
void block_edges(int length, int blocks, int* edges);

inline constexpr char32_t upper_half_block = 0x2580;
inline constexpr char32_t lower_half_block = 0x2584;
inline constexpr char32_t full_block = 0x2588;

// What one terminal cell shows: a character in a foreground and background colour
// (terminal colours; both 0 on a terminal without colours).
struct cell_look {
  char32_t ch = ' ';
  int fg = 0, bg = 0;
  bool operator==(const cell_look&) const = default;
};

class cell_encoder {
 public:
  // `colours`: 16 or 8 in the colour modes, else 0.
  cell_encoder(picture_mode mode, int colours) : mode_(mode), colours_(colours) {}
  // The terminal's size in cells: cuts the picture into its blocks.
  void set_size(int cols, int rows);

  // The look of cell (col, row) of screen `s` as the core holds it.
  cell_look look(const screen& s, int col, int row) const;
  // The same look in the colours of `left`, the look just given to the cell on its
  // left, where it can be had so: a blank takes any foreground, and an upper half
  // block in swapped colours is a lower half block. Every change of colours costs the
  // terminal an escape sequence.
  cell_look settled(cell_look want, const cell_look* left) const;

  // The cells [c0, c1) x [r0, r1) whose blocks hold a pixel of area `a` (not empty).
  void cells_of(const area& a, int& c0, int& r0, int& c1, int& r1) const;
  picture_mode mode() const { return mode_; }

 private:
  picture_mode mode_;
  int colours_;
  int text_fg_ = 7, text_bg_ = 0;
  int blocks_per_cell_ = 1;
  std::vector<int> x_edges_, y_edges_;  // pixel edges of the blocks
};

}  // namespace povvesk::display
