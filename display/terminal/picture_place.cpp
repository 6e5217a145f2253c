#include "display/terminal/picture_place.h"

#include <algorithm>
#include <array>

#include "display/composition.h"
#include "display/terminal/colour_counts.h"

namespace povvesk::display {

namespace {

// Where the terminal's pixel size is not known: a common cell.
constexpr int default_cell_width = 10, default_cell_height = 20;
// The sizes the terminal tells are taken only within these: a cell larger than this is
// no real font's, and a picture scaled further would cost memory past any screen's
// needs (eight times is 5120 x 3840).
constexpr int largest_cell = 256, largest_scale = 8;

}  // namespace

picture_place place_picture(int cols, int rows, int cell_width, int cell_height) {
  picture_place p;
  if (cell_width <= 0 || cell_height <= 0 || cell_width > largest_cell ||
      cell_height > largest_cell) {
    cell_width = default_cell_width;
    cell_height = default_cell_height;
  }
  p.cell_width = cell_width;
  p.cell_height = cell_height;
  const int room_w = std::max(cols, 1) * cell_width;
  const int room_h = std::max(rows - 1, 1) * cell_height;
  p.scale = std::min({room_w / screen_width, room_h / screen_height, largest_scale});
  if (p.scale >= 1) {
    p.width = screen_width * p.scale;
    p.height = screen_height * p.scale;
  } else {
    p.width = std::min(room_w, room_h * 4 / 3);
    p.height = std::max(p.width * 3 / 4, 1);
    p.width = std::max(p.width, 1);
  }
  p.col = (room_w - p.width) / 2 / cell_width;
  p.row = (room_h - p.height) / 2 / cell_height;
  p.band_rows = (p.height + cell_height - 1) / cell_height;
  return p;
}

void compose_indices(const screen& s, const std::uint8_t (*glyphs)[16], int y0, int y1,
                     std::vector<std::uint8_t>& out) {
  out.resize(static_cast<std::size_t>(screen_width) * screen_height);
  std::array<std::uint32_t, colour_count> identity{};
  for (int i = 0; i < colour_count; ++i) identity[i] = static_cast<std::uint32_t>(i);
  std::vector<std::uint32_t> wide(static_cast<std::size_t>(screen_width) * (y1 - y0));
  // compose() writes a whole-screen image; it is given one offset to the rows made.
  std::uint32_t* base = wide.data() - static_cast<std::ptrdiff_t>(y0) * screen_width;
  compose({s.pixels.data(), s.cells.data(), s.cols, s.rows, glyphs}, {0, y0, screen_width, y1},
          identity, base);
  if (s.line_cursor) {
    paint_underline(base, cursor_area(s.cursor_col, s.cursor_row), std::uint32_t{text_colour}, y0,
                    y1);
  }
  for (std::size_t i = 0; i < wide.size(); ++i) {
    out[static_cast<std::size_t>(y0) * screen_width + i] = static_cast<std::uint8_t>(wide[i]);
  }
}

void scale_rows(const std::vector<std::uint8_t>& composed, const picture_place& p, int y0, int y1,
                std::vector<std::uint8_t>& out) {
  out.resize(static_cast<std::size_t>(p.width) * std::max(y1 - y0, 0));
  std::uint8_t* to = out.data();
  if (p.scale >= 1) {
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* from = &composed[static_cast<std::size_t>(y / p.scale) * screen_width];
      for (int x = 0; x < screen_width; ++x) to = std::fill_n(to, p.scale, from[x]);
    }
    return;
  }
  // Smaller than the screen: each pixel covers a few of the screen's, and takes the
  // most frequent of their colours other than the background, so that a line one
  // pixel wide stays.
  std::vector<int> xs(static_cast<std::size_t>(p.width) + 1);
  for (int x = 0; x <= p.width; ++x) xs[x] = x * screen_width / p.width;
  for (int y = y0; y < y1; ++y) {
    const int sy0 = y * screen_height / p.height;
    const int sy1 = std::max((y + 1) * screen_height / p.height, sy0 + 1);
    for (int x = 0; x < p.width; ++x) {
      colour_counts counts;
      for (int sy = sy0; sy < sy1; ++sy) {
        const std::uint8_t* row = &composed[static_cast<std::size_t>(sy) * screen_width];
        for (int sx = xs[x]; sx < std::max(xs[x + 1], xs[x] + 1); ++sx) counts.add(row[sx]);
      }
      *to++ = counts.most_frequent_other();
    }
  }
}

void rows_of(const picture_place& p, int y0, int y1, int& r0, int& r1) {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, screen_height);
  if (y0 >= y1 || p.height <= 0) {
    r0 = r1 = 0;
    return;
  }
  // The first and last picture pixel row showing a source row of [y0, y1).
  const int first = static_cast<int>(static_cast<long long>(y0) * p.height / screen_height);
  const int last = static_cast<int>(
      (static_cast<long long>(y1) * p.height + screen_height - 1) / screen_height - 1);
  r0 = first / p.cell_height;
  r1 = std::min(last / p.cell_height + 1, p.band_rows);
}

}  // namespace povvesk::display
