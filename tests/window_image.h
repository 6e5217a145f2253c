// What the window shows, read back from its drawing surface, for the window's tests.
#pragma once

#include <vector>

#include "display/screen.h"
#include "display/window/window_backend.h"

struct SDL_Window;

namespace povvesk {

// The window the backend opened (SDL numbers windows from 1); nullptr when none is open.
SDL_Window* the_window();

// The whole drawable area, row by row, letterbox bars included.
struct window_image {
  int width = 0, height = 0;
  std::vector<display::rgb> pixels;
};
// What `window` shows, once the open screen (if any) is shown in full.
window_image window_shows(display::window_backend& window);

}  // namespace povvesk
