// The keys curses reads, as key events.
#pragma once

#include "display/keys.h"

namespace povvesk::display::terminal {

// The key that a curses key code stands for, with its modifiers; named_key::none for
// what is not a key (a resize, the mouse), named_key::other for a key the program has
// no code for.
key_event key_for_curses(int curses_key);

}  // namespace povvesk::display::terminal
