// The composed screen (composition.h) as sixel or kitty images, placed and scaled as
// picture_place.h says. A frame composes again the pixels that changed and sends the
// terminal rows that show them, each run of them as one band (picture_bands.h).
#pragma once

#include <cstdint>
#include <vector>

#include "display/composition.h"
#include "display/terminal/painter.h"
#include "display/terminal/picture_place.h"

namespace povvesk::display {

class image_painter final : public painter {
 public:
  // On a terminal of cols x rows cells of cell_width x cell_height pixels as the
  // start's questions found them (0 when not known).
  image_painter(bool kitty, int cols, int rows, int cell_width, int cell_height);

  // The window's text window: the composed screen is the window's.
  int text_cols() const override { return pixel_text_cols; }
  int text_rows() const override { return pixel_text_rows; }
  void paint(const screen& s, const screen_changes::marks& changed) override;
  bool owes_whole() const override { return full_; }
  void resize(int cols, int rows) override;
  std::string farewell() const override;

 private:
  bool kitty_;
  int cell_width_, cell_height_;
  picture_place place_;
  std::vector<std::uint8_t> composed_;  // the composed screen as last made
  underline_shown cursor_;              // the line cursor as last sent
  bool full_ = true;
  std::string out_;
};

}  // namespace povvesk::display
