#include "display/terminal/symbol_encoder.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "display/cp437.h"
#include "display/terminal/cell_encoder.h"
#include "display/utf8.h"

namespace povvesk::display {

namespace {

// No cell looks so: what a cell not sent since the last forget() holds.
constexpr symbol_look unsent{0xFFFFFFFF, 0xFF, 0xFF};

int distance(std::uint8_t a, std::uint8_t b) {
  const rgb x = ega_palette[a & 15], y = ega_palette[b & 15];
  const int dr = x.r - y.r, dg = x.g - y.g, db = x.b - y.b;
  return dr * dr + dg * dg + db * db;
}

// The cell's look from the colours of its sub-blocks (row by row, two a row): the
// two most frequent colours (the lower index first on a tie), the others taking the
// nearer of them; the symbol shows the second colour's sub-blocks, which `bits` gets.
symbol_look two_colours(const std::uint8_t* blocks, int count, int rows, unsigned& bits) {
  std::array<int, colour_count> n{};
  for (int i = 0; i < count; ++i) ++n[blocks[i] & 15];
  int a = 0, b = -1;
  for (int c = 1; c < colour_count; ++c) {
    if (n[c] > n[a]) a = c;
  }
  for (int c = 0; c < colour_count; ++c) {
    if (c != a && n[c] > 0 && (b < 0 || n[c] > n[b])) b = c;
  }
  bits = 0;
  if (b < 0) return {U' ', static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a)};
  for (int i = 0; i < count; ++i) {
    const std::uint8_t c = blocks[i] & 15;
    const bool second = c == b || (c != a && distance(c, static_cast<std::uint8_t>(b)) <
                                                 distance(c, static_cast<std::uint8_t>(a)));
    if (second) bits |= 1u << i;
  }
  return {block_symbol(bits, rows), static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a)};
}

// With half blocks alone: of the shapes they draw (a half above, below, left or right,
// or none), the one whose two colours leave the fewest of the four quadrants' colours
// unshown; a tie keeps the upper and lower halves, the picture's rows.
symbol_look halves(const std::array<std::uint8_t, 4>& quads, const symbol_look& quad) {
  if (quad.ch == U' ') return quad;
  struct shape {
    int a0, a1, b0, b1;  // the quadrants of the first half, then of the second
    char32_t ch;         // the first half in the foreground
  };
  static constexpr std::array<shape, 2> shapes = {{{0, 1, 2, 3, 0x2580}, {0, 2, 1, 3, 0x258C}}};
  symbol_look best{};
  int best_missed = 5;
  for (const shape& s : shapes) {
    // Each half takes the colour of its quadrants, the one not black where they differ.
    const auto half = [&](int i, int j) { return quads[i] != 0 ? quads[i] : quads[j]; };
    const std::uint8_t first = half(s.a0, s.a1), second = half(s.b0, s.b1);
    const int missed = (quads[s.a0] != first) + (quads[s.a1] != first) + (quads[s.b0] != second) +
                       (quads[s.b1] != second);
    if (missed < best_missed) {
      best_missed = missed;
      best = first == second ? symbol_look{U' ', first, first} : symbol_look{s.ch, first, second};
    }
  }
  return best;
}

}  // namespace

char32_t block_symbol(unsigned bits, int rows) {
  if (rows == 2) {
    static constexpr std::array<char32_t, 16> quadrants = {
        U' ',   0x2598, 0x259D, 0x2580, 0x2596, 0x258C, 0x259E, 0x259B,
        0x2597, 0x259A, 0x2590, 0x259C, 0x2584, 0x2599, 0x259F, 0x2588};
    return quadrants[bits & 15];
  }
  bits &= 63;
  // Unicode's sextants run from U+1FB00 in the order of their bits, leaving out the
  // four that older blocks have: none, the left half, the right half, all.
  if (bits == 0) return U' ';
  if (bits == 21) return 0x258C;
  if (bits == 42) return 0x2590;
  if (bits == 63) return 0x2588;
  return 0x1FB00 + bits - 1 - (bits > 21 ? 1 : 0) - (bits > 42 ? 1 : 0);
}

std::string colour_sgr(int index, bool background, int colours) {
  char text[32];
  index &= 15;
  if (colours <= 16) {
    const int c = terminal_colour(index, colours);
    const int base = (background ? 40 : 30) + (c >= 8 ? 60 : 0);
    std::snprintf(text, sizeof text, "\x1b[%dm", base + (c & 7));
  } else if (colours <= 256) {
    // The entries of the 256-colour cube and grey ramp nearest the palette's colours,
    // so that they do not hang on the terminal's own choice of its first 16.
    static constexpr std::array<int, 16> nearest = {16,  19, 34, 37, 124, 127, 130, 248,
                                                    240, 63, 83, 87, 203, 207, 227, 231};
    std::snprintf(text, sizeof text, "\x1b[%d;5;%dm", background ? 48 : 38, nearest[index]);
  } else {
    const rgb v = ega_palette[index];
    std::snprintf(text, sizeof text, "\x1b[%d;2;%d;%d;%dm", background ? 48 : 38, v.r, v.g, v.b);
  }
  return text;
}

void symbol_encoder::set_size(int cols, int rows, int cell_width, int cell_height) {
  cols_ = std::max(cols, 1);
  rows_ = std::max(rows, 1);
  if (cell_width <= 0 || cell_height <= 0) {
    cell_width = 1;
    cell_height = 2;
  }
  // The largest 4:3 rectangle of whole cells, centred.
  long w = (static_cast<long>(rows_) * cell_height * 4 + cell_width * 3 / 2) / (3L * cell_width);
  long h = rows_;
  if (w > cols_) {
    w = cols_;
    h = (static_cast<long>(cols_) * cell_width * 3 + cell_height * 2) / (4L * cell_height);
  }
  w = std::clamp<long>(w, 1, cols_);
  h = std::clamp<long>(h, 1, rows_);
  col0_ = (cols_ - static_cast<int>(w)) / 2;
  col1_ = col0_ + static_cast<int>(w);
  row0_ = (rows_ - static_cast<int>(h)) / 2;
  row1_ = row0_ + static_cast<int>(h);
  x_edges_.resize(static_cast<std::size_t>(2 * w) + 1);
  y_quads_.resize(static_cast<std::size_t>(2 * h) + 1);
  y_sixths_.resize(static_cast<std::size_t>(6 * h) + 1);
  block_edges(screen_width, static_cast<int>(2 * w), x_edges_.data());
  block_edges(screen_height, static_cast<int>(2 * h), y_quads_.data());
  block_edges(screen_height, static_cast<int>(6 * h), y_sixths_.data());
  sent_.assign(static_cast<std::size_t>(cols_) * rows_, unsent);
}

void symbol_encoder::forget() {
  std::fill(sent_.begin(), sent_.end(), unsent);
}

symbol_look symbol_encoder::look(const screen& s, int col, int row) const {
  if (row < s.rows && col < s.cols) {
    const text_cell& t = s.cell(col, row);
    if (t.written) return {t.ch == 0 ? U' ' : cp437[t.ch], text_colour, 0};
  }
  if (col < col0_ || col >= col1_ || row < row0_ || row >= row1_) return {};
  const int pc = col - col0_, pr = row - row0_;
  const auto colour = [&](int i, const std::vector<int>& ys, int j, int span) {
    const int x0 = x_edges_[2 * pc + i], x1 = std::max(x_edges_[2 * pc + i + 1], x0 + 1);
    const int y0 = ys[j], y1 = std::max(ys[j + span], y0 + 1);
    return block_colour(s, x0, y0, x1, y1);
  };
  std::array<std::uint8_t, 4> quads{};
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) quads[2 * j + i] = colour(i, y_quads_, 2 * pr + j, 1);
  }
  unsigned quad_bits = 0;
  const symbol_look quad = two_colours(quads.data(), 4, 2, quad_bits);
  if (blocks_ == block_set::halves) return halves(quads, quad);
  if (blocks_ == block_set::quadrants || quad.ch == U' ') return quad;
  // Which of the two fits the cell better, counted on a grid of 2 x 6 sub-blocks that
  // both fill whole (a quadrant is three of its rows, a sextant two); a tie keeps the
  // quadrant, which more fonts have.
  std::array<std::uint8_t, 12> fine{};
  for (int j = 0; j < 6; ++j) {
    for (int i = 0; i < 2; ++i) fine[2 * j + i] = colour(i, y_sixths_, 6 * pr + j, 1);
  }
  std::array<std::uint8_t, 6> thirds{};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 2; ++i) thirds[2 * j + i] = colour(i, y_sixths_, 6 * pr + 2 * j, 2);
  }
  unsigned sext_bits = 0;
  const symbol_look sext = two_colours(thirds.data(), 6, 3, sext_bits);
  const auto misses = [&](const symbol_look& l, unsigned bits, int rows) {
    int n = 0;
    for (int j = 0; j < 6; ++j) {
      for (int i = 0; i < 2; ++i) {
        const int sub = (j * rows / 6) * 2 + i;
        const std::uint8_t shown = (bits >> sub & 1) != 0 ? l.fg : l.bg;
        if (shown != fine[2 * j + i]) ++n;
      }
    }
    return n;
  };
  return misses(sext, sext_bits, 3) < misses(quad, quad_bits, 2) ? sext : quad;
}

void symbol_encoder::rows_of(const area& a, int& r0, int& r1) const {
  const int h = row1_ - row0_;
  // Cell row r of the picture covers the pixel rows [y_quads_[2r], y_quads_[2r + 2]).
  int first = h, last = -1;
  for (int r = 0; r < h; ++r) {
    const int y0 = y_quads_[2 * r], y1 = std::max(y_quads_[2 * r + 2], y0 + 1);
    if (y1 > a.y0 && y0 < a.y1) {
      first = std::min(first, r);
      last = r;
    }
  }
  if (last < 0) {
    r0 = r1 = 0;
    return;
  }
  r0 = row0_ + first;
  r1 = row0_ + last + 1;
}

void symbol_encoder::write_row(const screen& s, int row, std::string& out) {
  if (row < 0 || row >= rows_) return;
  int at = -1;  // the column the terminal's cursor is at, -1 when not known
  int fg = -1, bg = -1;
  char move[32];
  for (int col = 0; col < cols_; ++col) {
    const symbol_look l = look(s, col, row);
    symbol_look& was = sent_[static_cast<std::size_t>(row) * cols_ + col];
    if (was == l) continue;
    was = l;
    if (at != col) {
      std::snprintf(move, sizeof move, "\x1b[%d;%dH", row + 1, col + 1);
      out += move;
    }
    if (bg != l.bg) {
      out += colour_sgr(l.bg, true, colours_);
      bg = l.bg;
    }
    // A blank's foreground shows nowhere, yet it is set as well: each cell's colours
    // are then its own look's, whatever was written before it, and a screen drawn
    // again (after a resize) is the one a fresh start draws, colour for colour.
    if (fg != l.fg) {
      out += colour_sgr(l.fg, false, colours_);
      fg = l.fg;
    }
    append_utf8(out, l.ch);
    at = col + 1;
  }
}

}  // namespace povvesk::display
