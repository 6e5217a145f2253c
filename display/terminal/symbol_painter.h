// The screen in block symbols and text (symbol_encoder.h), written past curses as
// escape sequences of their own: only the rows with a changed cell are written, and of
// them only the cells that look other than they were last sent.
#pragma once

#include "display/terminal/painter.h"
#include "display/terminal/symbol_encoder.h"

namespace povvesk::display {

class symbol_painter final : public painter {
 public:
  // On a terminal of cols x rows cells of cell_width x cell_height pixels as the
  // start's questions found them (0 when not known), in `colours` colours.
  symbol_painter(int colours, block_set blocks, int cols, int rows, int cell_width,
                 int cell_height);

  int text_cols() const override { return cols_; }
  int text_rows() const override { return rows_; }
  void paint(const screen& s, const screen_changes::marks& changed) override;
  bool owes_whole() const override { return full_; }
  void resize(int cols, int rows) override;
  std::string farewell() const override;

 private:
  symbol_encoder symbols_;
  int cols_ = 0, rows_ = 0;
  int cell_width_, cell_height_;
  bool full_ = true;
  std::string out_;
};

}  // namespace povvesk::display
