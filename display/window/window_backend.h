// The screen in a desktop window (SDL2): the 640 x 480 picture in the EGA palette with
// the core's text cells over it in 8 x 16 glyphs (an 80 x 30 text window), scaled by a
// whole factor and centred in the window, and the window's keyboard as key events.
#pragma once

#include <memory>
#include <string>

#include "display/backend.h"
#include "display/screen.h"

namespace povvesk::display {

// Whether a window on video driver `driver` is one the user sees: on a desktop (X11 or
// Wayland), or on any driver named in `asked` (SDL_VIDEODRIVER, a comma-separated
// list, or nullptr), as tests and benchmarks ask for an off-screen one.
bool window_driver_usable(const char* driver, const char* asked);

class window_backend final : public backend {
 public:
  // Whether a desktop may be there to open a window on: DISPLAY or WAYLAND_DISPLAY is
  // set and not empty (clearing both chooses the terminal).
  static bool desktop_present();
  // Opens the window titled "POV VESK"; nullptr when no window the user can see opens.
  static std::unique_ptr<window_backend> open();
  ~window_backend() override;

  int text_cols() const override;
  int text_rows() const override;
  void present(screen& s, bool urgent) override;
  int read_key(bool wait) override;
  bool read_line(std::string& line, line_echo& echo) override;
  void bell() override;
  void close() override;

 private:
  struct impl;
  explicit window_backend(std::unique_ptr<impl> p);
  std::unique_ptr<impl> impl_;
};

}  // namespace povvesk::display
