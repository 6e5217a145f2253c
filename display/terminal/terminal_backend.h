// The terminal backend: the terminal the program runs in is the screen, shown in the
// way picture_choice.h chooses at the start. Keys are read one at a time without
// echo. A resized terminal lays the screen out again at its new size.
#pragma once

#include <memory>

#include "display/backend.h"

namespace povvesk::display {

// Opens the terminal on standard input and output; nullptr when it can't be used
// (unknown terminal type, one that cannot place its cursor, a terminal of no size,
// one already open).
std::unique_ptr<backend> open_terminal_backend();

}  // namespace povvesk::display
