// How the terminal shows the picture, chosen once at the start from what the terminal
// answered (terminal_probe.h), what its terminfo entry says, and the environment:
//   POVVESK_PICTURE  sixel | kitty | symbols | sextants | halfblocks | cells
//                    forces a way
//   COLORTERM        truecolor or 24bit: direct colour for the symbols
// Pixels (sixel or kitty) where the terminal says it draws them, kitty first; else
// block symbols in the most colours the terminal has: quadrants, or on the Linux
// console, whose fonts have no quadrants, half blocks. A terminal of the xterm family
// that terminfo gives 8 colours still has the bright 8 (SGR 90-97 and 100-107).
#pragma once

#include "display/terminal/symbol_encoder.h"

namespace povvesk::display {

struct terminal_caps;

enum class picture_way {
  sixel,    // sixel images of the composed screen
  kitty,    // kitty graphics protocol images of the composed screen
  symbols,  // block symbols in the cells, text as text (symbol_encoder.h)
  cells,    // the curses cell encoder (cell_encoder.h): no UTF-8 or no colour
};

struct picture_choice {
  picture_way way = picture_way::cells;
  int colours = 0;                          // symbols: 8, 16, 256 or 1 << 24 (direct)
  block_set blocks = block_set::quadrants;  // symbols: what the font is taken to have
};

// What the choice reads from the environment; null where a variable is not set.
struct picture_env {
  const char* term = nullptr;
  const char* colorterm = nullptr;
  const char* forced = nullptr;  // POVVESK_PICTURE
};

// Whether TERM names a terminal that takes the bright colours' SGR 90-97 and 100-107
// whatever its terminfo entry says: xterm and the terminals and multiplexers that
// follow it.
bool takes_bright_colours(const char* term);

// The way for a terminal of `terminfo_colours` colours (0 without colour) and
// character set UTF-8 or not.
picture_choice choose_picture(const terminal_caps& caps, const picture_env& env,
                              int terminfo_colours, bool utf8);

// Whether POVVESK_PICTURE's value names a way (an unknown value is left aside).
bool known_forced_way(const char* forced);

}  // namespace povvesk::display
