// The window's pixels: an image of the screen as composition.h composes it, and the
// window's drawing surface, into which the image goes scaled by the largest whole
// factor that fits (centred on black; every pixel a sharp square). A change only
// marks its pixels; a frame composes the marked pixels into the image, copies them
// into the surface and hands the desktop only the rectangles that changed. The line
// cursor's underline is drawn into the surface, never into the image.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "display/composition.h"
#include "display/screen.h"

namespace povvesk::display {

// The changed pixels, kept as one rectangle for each band of 16 rows: drawing spread
// over the screen then costs an upload of about what changed, not of the whole frame.
struct changed_bands {
  std::array<area, pixel_text_rows> bands;
  bool any = false;

  bool empty() const { return !any; }
  void add(const area& a);
};

struct window_frame {
  SDL_Window* window = nullptr;
  std::array<Uint32, colour_count> colours{};  // the palette as image pixels (ARGB8888)
  std::vector<Uint32> image = std::vector<Uint32>(screen_width * screen_height);
  changed_bands pending;  // pixels of the screen not yet in the image
  // The window's pixels as laid out: the surface, where the image goes in it and at
  // what scale. A surface of another size (the window was resized) is laid out again.
  SDL_Surface* surface = nullptr;
  bool laid = false;  // false from a change of the window's size to the next layout
  int laid_w = 0, laid_h = 0;
  SDL_Rect frame{};
  int scale = 1;
  bool direct = false;              // the surface's pixels are the image's (XRGB or ARGB)
  std::vector<Uint32> scaled_row;   // one row scaled, for a surface of another format
  std::vector<SDL_Rect> to_update;  // the window's rectangles changed since the last frame
  bool needs_render = false;        // the window lost its picture (exposed)
  bool whole = false;               // the whole image is to be put into the window's pixels
  underline_shown cursor;           // the underline as it is in the window's pixels

  // Takes the screen's changes into the pixels to compose.
  void take_changes(screen& s);
  // The window's pixels, laid out for their size: false when the window has none. A
  // new layout is black around the frame, and the whole image is to be put in it.
  bool lay_out();
  // Copies area `a` of the image into the window's pixels, scaled.
  void put(const area& a);
  SDL_Rect window_rect(const area& a) const;
  // Composes the pending pixels of `s` into the image and the window's pixels.
  void upload(const screen& s);
  // Brings the window's pixels up to `scr` (when not null): the changes, and the
  // cursor as it is now. False when the window has no pixels.
  bool draw(screen* scr);
  // Hands the desktop the changed rectangles (all of the window when it lost its
  // picture).
  void show();
  // The frame a moment lighter, for the bell without sound; false when the surface
  // cannot be drawn on.
  bool lighten();
};

}  // namespace povvesk::display
