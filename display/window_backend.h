// The screen in a desktop window (SDL2): the 640 x 480 framebuffer in the EGA
// palette, scaled by a whole factor and centred in the window, an 80 x 30 text
// window of 8 x 16 cells drawn into the framebuffer, and the window's keyboard.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "display/backend.h"
#include "display/screen.h"

namespace povvesk::display {

class window_backend final : public backend {
 public:
  // Whether a desktop is there to open a window on: DISPLAY or WAYLAND_DISPLAY is set
  // and not empty (clearing DISPLAY chooses the terminal).
  static bool desktop_present();
  // Opens the window titled "POV VESK"; nullptr when no window can be opened.
  static std::unique_ptr<window_backend> open();
  ~window_backend() override;

  int text_cols() const override;
  int text_rows() const override;
  void present(screen& s, bool urgent) override;
  int read_key(bool wait) override;
  bool read_line(std::string& line, line_echo& echo) override;
  void bell() override;
  void cell_written(screen& s, int col, int row) override;
  void cells_written(screen& s, int col0, int col1, int row) override;
  void close() override;

  // What the window shows now, read back from its drawing surface: the whole
  // drawable area, row by row, letterbox bars included.
  struct image {
    int width = 0, height = 0;
    std::vector<rgb> pixels;
  };
  image shown();

 private:
  struct impl;
  explicit window_backend(std::unique_ptr<impl> p);
  std::unique_ptr<impl> impl_;
};

}  // namespace povvesk::display
