#include "display/window/window_frame.h"

#include <algorithm>
#include <cstring>

#include "display/clock.h"
#include "display/window_font.h"

namespace povvesk::display {

void changed_bands::add(const area& a) {
  if (a.empty()) return;
  for (int band = a.y0 / glyph_height; band <= (a.y1 - 1) / glyph_height; ++band) {
    bands[band].add(a.x0, std::max(a.y0, band * glyph_height), a.x1,
                    std::min(a.y1, (band + 1) * glyph_height));
  }
  any = true;
}

// Takes the screen's changes into the pixels to compose: the changed pixels, and the
// band of each row in which a cell changed.
void window_frame::take_changes(screen& s) {
  for_each_changed_area(s.changed.take(), std::min(pixel_text_rows, s.rows),
                        [this](const area& a, bool) { pending.add(a); });
}

// The window's pixels, laid out for their size: false when the window has none. A
// new layout is black around the frame, and the whole image is to be put in it.
bool window_frame::lay_out() {
  SDL_Surface* now = SDL_GetWindowSurface(window);
  if (now == nullptr) return false;
  if (laid && now == surface && now->w == laid_w && now->h == laid_h) return true;
  surface = now;
  laid = true;
  laid_w = now->w;
  laid_h = now->h;
  scale = std::max(1, std::min(now->w / screen_width, now->h / screen_height));
  frame = {(now->w - screen_width * scale) / 2, (now->h - screen_height * scale) / 2,
           screen_width * scale, screen_height * scale};
  const Uint32 format = now->format->format;
  direct = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
  scaled_row.resize(static_cast<std::size_t>(frame.w));
  SDL_FillRect(now, nullptr, SDL_MapRGB(now->format, 0, 0, 0));
  to_update.assign(1, SDL_Rect{0, 0, now->w, now->h});
  cursor = {};
  whole = true;
  return true;
}

// Copies area `a` of the image into the window's pixels, scaled.
void window_frame::put(const area& a) {
  if (a.empty()) return;
  const int w = (a.x1 - a.x0) * scale;
  auto* base = static_cast<std::uint8_t*>(surface->pixels);
  for (int y = a.y0; y < a.y1; ++y) {
    const Uint32* from = &image[static_cast<std::size_t>(y) * screen_width + a.x0];
    std::uint8_t* first = base + static_cast<std::size_t>(frame.y + y * scale) * surface->pitch;
    if (direct) {
      Uint32* to = reinterpret_cast<Uint32*>(first) + frame.x + a.x0 * scale;
      if (scale == 1) {
        std::memcpy(to, from, static_cast<std::size_t>(w) * sizeof(Uint32));
      } else {
        for (int x = 0; x < a.x1 - a.x0; ++x) std::fill_n(to + x * scale, scale, from[x]);
      }
    } else {
      for (int x = 0; x < a.x1 - a.x0; ++x) {
        std::fill_n(&scaled_row[static_cast<std::size_t>(x) * scale], scale, from[x]);
      }
      SDL_ConvertPixels(
          w, 1, SDL_PIXELFORMAT_ARGB8888, scaled_row.data(), w * 4, surface->format->format,
          first + (frame.x + a.x0 * scale) * surface->format->BytesPerPixel, surface->pitch);
    }
    // The other rows of this one's scaled copy.
    const std::size_t offset =
        static_cast<std::size_t>(frame.x + a.x0 * scale) * surface->format->BytesPerPixel;
    for (int k = 1; k < scale; ++k) {
      std::memcpy(first + static_cast<std::size_t>(k) * surface->pitch + offset, first + offset,
                  static_cast<std::size_t>(w) * surface->format->BytesPerPixel);
    }
  }
  to_update.push_back(window_rect(a));
}

SDL_Rect window_frame::window_rect(const area& a) const {
  return {frame.x + a.x0 * scale, frame.y + a.y0 * scale, (a.x1 - a.x0) * scale,
          (a.y1 - a.y0) * scale};
}

// Composes the pending pixels into the image and the window's pixels.
void window_frame::upload(const screen& s) {
  if (pending.empty()) return;
  for (area& a : pending.bands) {
    if (!a.empty()) {
      compose({s.pixels.data(), s.cells.data(), s.cols, s.rows, window_font}, a, colours,
              image.data());
      put(a);
    }
    a = {};
  }
  pending.any = false;
}

// Brings the window's pixels up to the screen: the changes, and the cursor as it is
// now. False when the window has no pixels.
bool window_frame::draw(screen* scr) {
  if (!lay_out()) return false;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  // The cell under the underline is shown again from the image; the underline goes
  // where the cursor is now, over everything that changed.
  if (whole) put({0, 0, screen_width, screen_height});
  whole = false;
  if (cursor.lit) put(cursor.at());
  cursor.show(false, 0, 0);
  if (scr != nullptr) {
    take_changes(*scr);
    upload(*scr);
  }
  if (scr != nullptr && scr->line_cursor && cursor_lit(monotonic_ns())) {
    const area u = cursor_area(scr->cursor_col, scr->cursor_row);
    if (u.x1 <= screen_width && u.y1 <= screen_height) {
      SDL_Rect r = window_rect(u);
      const rgb c = ega_palette[text_colour];
      SDL_FillRect(surface, &r, SDL_MapRGB(surface->format, c.r, c.g, c.b));
      to_update.push_back(r);
      cursor.show(true, scr->cursor_col, scr->cursor_row);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return true;
}

// Hands the desktop the changed rectangles (all of the window when it lost its
// picture).
void window_frame::show() {
  if (needs_render && surface != nullptr)
    to_update.assign(1, SDL_Rect{0, 0, surface->w, surface->h});
  if (!to_update.empty()) {
    SDL_UpdateWindowSurfaceRects(window, to_update.data(), static_cast<int>(to_update.size()));
  }
  to_update.clear();
  needs_render = false;
}

bool window_frame::lighten() {
  // The frame a moment lighter: each colour a little less than halfway to white.
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  const int bytes = surface->format->BytesPerPixel;
  auto* base = static_cast<std::uint8_t*>(surface->pixels);
  for (int y = frame.y; y < frame.y + frame.h; ++y) {
    std::uint8_t* p = base + static_cast<std::size_t>(y) * surface->pitch + frame.x * bytes;
    for (int x = 0; x < frame.w; ++x, p += bytes) {
      Uint32 pixel = 0;
      std::memcpy(&pixel, p, static_cast<std::size_t>(bytes));
      Uint8 r = 0, g = 0, b = 0;
      SDL_GetRGB(pixel, surface->format, &r, &g, &b);
      const auto lighter = [](Uint8 v) { return static_cast<Uint8>(v + (255 - v) * 112 / 255); };
      pixel = SDL_MapRGB(surface->format, lighter(r), lighter(g), lighter(b));
      std::memcpy(p, &pixel, static_cast<std::size_t>(bytes));
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  to_update.push_back(frame);
  return true;
}

}  // namespace povvesk::display
