// The screen in curses' cells, as cell_encoder.h says: text in its cells, the picture
// beneath at cell resolution, on a terminal without UTF-8 or without colours. Only the
// cells that look other than curses last had them are handed to it.
#pragma once

#include <vector>

#include "display/terminal/cell_encoder.h"
#include "display/terminal/painter.h"

namespace povvesk::display {

class cell_painter final : public painter {
 public:
  // On a terminal of cols x rows cells, `colours` colours and `pairs` colour pairs (0
  // without colour), whose characters are UTF-8 or not: sets up curses' colour pairs.
  cell_painter(int cols, int rows, int colours, int pairs, bool utf8);

  int text_cols() const override { return cols_; }
  int text_rows() const override { return rows_; }
  void paint(const screen& s, const screen_changes::marks& changed) override;
  bool owes_whole() const override { return full_; }
  void resize(int cols, int rows) override;
  std::string farewell() const override { return farewell_; }

 private:
  void set_size(int cols, int rows);
  short pair_for(int fg, int bg) const;
  void draw_cell(const screen& s, int col, int row);
  void draw_cells(const screen& s, int c0, int r0, int c1, int r1);
  void draw(const screen& s, const screen_changes::marks& changed);
  // Places curses' cursor and shows its screen.
  void update(const screen& s);

  int cols_ = 0, rows_ = 0;
  int colours_ = 0;  // 16 or 8 in the colour modes
  cell_encoder encoder_{picture_mode::mono_cells, 0};
  bool full_ = true;  // everything is to be drawn again
  // How each cell was last handed to curses: a cell that looks so still is not sent.
  std::vector<cell_look> looks_;
  std::string farewell_;
};

}  // namespace povvesk::display
