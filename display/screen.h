// What every backend shows: the framebuffer of palette indices and the grid of
// text cells over it, with the text cursor. The graphics and console calls change
// it and mark what they changed; a backend reads it when it presents and takes the
// marks with it.
//
// Text over the picture: a written cell shows its character, on colour 0, in place of
// the picture beneath it, until the screen is cleared or the cell is written again;
// drawing done after the text goes into the picture beneath and shows only where no
// cell is written. The framebuffer holds the drawing alone, never the text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace povvesk::display {

inline constexpr int screen_width = 640;
inline constexpr int screen_height = 480;
inline constexpr int colour_count = 16;
// The colour text is written in; cells are written on colour 0.
inline constexpr std::uint8_t text_colour = 15;

struct rgb {
  std::uint8_t r, g, b;
};
// The standard 16-colour EGA palette.
extern const std::array<rgb, colour_count> ega_palette;

struct text_cell {
  unsigned char ch = ' ';
  bool written = false;  // covers the picture beneath it
  bool operator==(const text_cell&) const = default;
};

// A rectangle of pixels, [x0, x1) x [y0, y1) within the screen; empty when x0 >= x1.
struct area {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  void add(int ax0, int ay0, int ax1, int ay1);
};

// What changed on the screen since its backend last looked: the rows in which a cell
// changed, and one rectangle around every pixel that changed. The drawing and console
// calls mark; the backend takes the marks when it shows a frame, and compares with
// what it last sent only where it needs to.
class screen_changes {
 public:
  explicit screen_changes(int rows) : rows_(static_cast<std::size_t>(rows), true), any_(true) {
    pixels_.add(0, 0, screen_width, screen_height);
  }
  void cell(int row) {
    rows_[static_cast<std::size_t>(row)] = true;
    any_ = true;
  }
  void all_cells() {
    rows_.assign(rows_.size(), true);
    any_ = true;
  }
  void pixels(int x0, int y0, int x1, int y1) {
    pixels_.add(x0, y0, x1, y1);
    any_ = any_ || !pixels_.empty();
  }
  // A text window of `rows` rows in place of the old one: all of the screen changed.
  void resize(int rows) { *this = screen_changes(rows); }
  // Something changed since the last take.
  bool any() const { return any_; }

  // What changed since the last take, and nothing from now on.
  struct marks {
    std::vector<bool> rows;  // a cell of this row changed
    area pixels;
    bool row(int r) const { return r < static_cast<int>(rows.size()) && rows[r]; }
  };
  marks take() {
    marks m{rows_, pixels_};
    rows_.assign(rows_.size(), false);
    pixels_ = {};
    any_ = false;
    return m;
  }

 private:
  std::vector<bool> rows_;
  area pixels_;
  bool any_;
};

struct screen {
  std::vector<std::uint8_t> pixels;    // screen_width * screen_height, row by row
  int cols = 0, rows = 0;              // the text window
  std::vector<text_cell> cells;        // cols * rows, row by row
  int cursor_col = 0, cursor_row = 0;  // counted from 0
  bool line_cursor = false;            // a line is being typed: the cursor shows
  screen_changes changed;              // since the backend last looked

  screen(int text_cols, int text_rows);
  std::uint8_t pixel(int x, int y) const { return pixels[y * screen_width + x]; }
  const text_cell& cell(int col, int row) const { return cells[row * cols + col]; }
  text_cell& cell(int col, int row) { return cells[row * cols + col]; }
  // The text of one row as written, unwritten cells as blanks (for tests and logs).
  std::string row_text(int row) const;
};

}  // namespace povvesk::display
