// The terminal backend: the terminal the program runs in is the screen. Text cells
// are the terminal's cells; the picture shows beneath them at cell resolution, two
// stacked blocks per cell where the terminal can draw the upper-half-block
// character in colour. Keys are read one at a time without echo.
#pragma once

#include <cstdint>
#include <memory>

#include "display/backend.h"
#include "display/screen.h"

namespace povvesk::display {

// Opens the terminal on standard input and output; nullptr when it can't be used
// (unknown terminal type, a terminal of no size, one already open).
std::unique_ptr<backend> open_terminal_backend();

// The pieces of the backend that need no terminal, exposed for tests.
namespace terminal {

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
// 0 when all are background. A one-pixel outline crossing the block so shows.
std::uint8_t block_colour(const screen& s, int x0, int y0, int x1, int y1);

// The first pixel of each block when `length` pixels are cut into `blocks` blocks:
// blocks + 1 entries, from 0 to length; every block holds at least one pixel when
// there are no more blocks than pixels.
void block_edges(int length, int blocks, int* edges);

// A key without a character, as the two codes a DOS keyboard read gives: 0 then
// `second`. Keys that stand for a character (Enter, Backspace) give it in `first`
// with `second` -1. Nothing (first -1) for what is not a key (a resize, the mouse)
// or a key with no DOS code.
struct dos_key {
  int first = -1;
  int second = -1;
};
dos_key dos_code_for_curses_key(int curses_key);
// The DOS code of a character typed: 13 for Enter, 8 for Backspace (DEL too), the
// character itself up to 255, '?' beyond.
int dos_code_for_char(unsigned int ch);

}  // namespace terminal

}  // namespace povvesk::display
