// The window's keys that are no character typed (those come as text).
#pragma once

#include "display/keys.h"

namespace povvesk::display {

// The key an SDL key code (SDL_Keycode) stands for; named_key::none for another.
named_key key_for_sdl(int sym);

}  // namespace povvesk::display
