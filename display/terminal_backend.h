// The terminal backend: the terminal the program runs in is the screen, shown as
// cell_encoder.h says: text in its cells, the picture beneath at cell resolution.
// Keys are read one at a time without echo. A resized terminal lays the screen out
// again at its new size.
#pragma once

#include <memory>

#include "display/backend.h"
#include "display/keys.h"

namespace povvesk::display {

// Opens the terminal on standard input and output; nullptr when it can't be used
// (unknown terminal type, one that cannot place its cursor, a terminal of no size,
// one already open).
std::unique_ptr<backend> open_terminal_backend();

namespace terminal {

// The key that a curses key code stands for, with its modifiers; named_key::none for
// what is not a key (a resize, the mouse), named_key::other for a key the program has
// no code for.
key_event key_for_curses(int curses_key);

}  // namespace terminal

}  // namespace povvesk::display
