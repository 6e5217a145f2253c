/*
 * Reads back the pixels a window displays so that tests can check them. One function finds the
 * window by its SDL id; the other presents the active screen through the backend, then decodes
 * SDL's window surface into rgb values.
 */
#include "tests/window_image.h"

#include <SDL.h>

#include <cstring>

namespace povvesk {

SDL_Window* the_window() {
  for (Uint32 id = 1; id < 1000; ++id) {
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  }
  return nullptr;
}

window_image window_shows(display::window_backend& window) {
  window_image out;
  display::screen* s = display::active_screen();
  SDL_Window* w = the_window();
  // Without a window or a readable surface the image stays 0 by 0 with no pixels.
  if (w == nullptr) return out;
  if (s != nullptr) window.present(*s, true);
  SDL_Surface* surface = SDL_GetWindowSurface(w);
  if (surface == nullptr || (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)) return out;
  out.width = surface->w;
  out.height = surface->h;
  const int bytes = surface->format->BytesPerPixel;
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    // Rows start pitch bytes apart, which can be more than width times bytes per pixel.
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) +
                      static_cast<std::size_t>(y) * surface->pitch;
    for (int x = 0; x < out.width; ++x) {
      Uint32 pixel = 0;
      std::memcpy(&pixel, row + static_cast<std::size_t>(x) * bytes,
                  static_cast<std::size_t>(bytes));
      display::rgb& c = out.pixels[static_cast<std::size_t>(y) * out.width + x];
      SDL_GetRGB(pixel, surface->format, &c.r, &c.g, &c.b);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return out;
}

}  // namespace povvesk
