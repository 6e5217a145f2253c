#include "display/terminal/cell_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "display/terminal/colour_counts.h"

namespace povvesk::display {

picture_mode choose_mode(int colours, int colour_pairs, bool utf8) {
  // Every pair of distinct colours needs a pair of its own; pair 0 is fixed.
  const bool colour =
      (colours >= 16 && colour_pairs > 16 * 15) || (colours >= 8 && colour_pairs > 8 * 7);
  if (colour) return utf8 ? picture_mode::half_blocks : picture_mode::colour_cells;
  return utf8 ? picture_mode::mono_half_blocks : picture_mode::mono_cells;
}

int terminal_colour(int palette_index, int terminal_colours) {
  // Palette order is blue, green, red bits; the terminal's is red, green, blue.
  static constexpr std::array<int, 16> ansi = {0, 4,  2,  6,  1, 5,  3,  7,
                                               8, 12, 10, 14, 9, 13, 11, 15};
  const int c = ansi[static_cast<std::size_t>(palette_index & 15)];
  if (terminal_colours >= 16) return c;
  if (c == 8) return 7;  // dark grey would vanish into black
  return c & 7;
}

namespace {

// The top bit of each byte of `w` (bytes of at most 15) that is not 0.
constexpr std::uint64_t nonzero_bytes(std::uint64_t w) {
  return (w + 0x7F7F7F7F7F7F7F7Full) & 0x8080808080808080ull;
}

// block_colour for a block of at most 8 pixels a row, each row read as one word. Most
// blocks hold the background alone, or with one other colour, and need no counting:
// the rows ored together are 0 for the background alone; else every pixel is checked
// to be the background or the colour of the first byte not 0 (where there is one
// other colour, every byte not 0 is that colour). -1 when the pixels must be counted.
int narrow_block_colour(const screen& s, int x0, int y0, int x1, int y1) {
  const std::uint64_t mask =
      (x1 - x0 == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * (x1 - x0))) - 1) &
      0x0F0F0F0F0F0F0F0Full;
  const std::uint8_t* p = &s.pixels[static_cast<std::size_t>(y0) * screen_width + x0];
  const auto row = [&](int y) {
    std::uint64_t w;
    std::memcpy(&w, p + static_cast<std::size_t>(y - y0) * screen_width, sizeof w);
    return w & mask;
  };
  std::uint64_t all = 0;
  for (int y = y0; y < y1; ++y) all |= row(y);
  if (all == 0) return 0;
  const std::uint64_t one = (all >> (std::countr_zero(all) & ~7)) & 15u;
  const std::uint64_t spread = one * 0x0101010101010101ull;
  std::uint64_t others = 0;  // the pixels of neither colour
  for (int y = y0; y < y1; ++y) {
    const std::uint64_t w = row(y);
    others |= nonzero_bytes(w) & nonzero_bytes(w ^ spread);
  }
  return others == 0 ? static_cast<int>(one) : -1;
}

}  // namespace

std::uint8_t block_colour(const screen& s, int x0, int y0, int x1, int y1) {
  if (std::endian::native == std::endian::little && x1 - x0 <= 8 && x0 + 8 <= screen_width) {
    if (const int colour = narrow_block_colour(s, x0, y0, x1, y1); colour >= 0) {
      return static_cast<std::uint8_t>(colour);
    }
  } else {
    // Which colours are there at all: most blocks hold the background and at most one
    // other colour, and need no counting.
    unsigned present = 0;
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* row = &s.pixels[static_cast<std::size_t>(y) * screen_width];
      for (int x = x0; x < x1; ++x) present |= 1u << (row[x] & 15);
    }
    const unsigned others = present & ~1u;
    if (others == 0) return 0;
    if ((others & (others - 1)) == 0) return static_cast<std::uint8_t>(std::countr_zero(others));
  }
  colour_counts counts;
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* row = &s.pixels[static_cast<std::size_t>(y) * screen_width];
    for (int x = x0; x < x1; ++x) counts.add(row[x]);
  }
  return counts.most_frequent_other();
}

void block_edges(int length, int blocks, int* edges) {
  for (int b = 0; b <= blocks; ++b) {
    edges[b] = static_cast<int>(static_cast<long long>(b) * length / blocks);
  }
}

void cell_encoder::set_size(int cols, int rows) {
  if (colours_ > 0) {
    text_fg_ = terminal_colour(text_colour, colours_);
    text_bg_ = terminal_colour(0, colours_);
  }
  blocks_per_cell_ =
      mode_ == picture_mode::half_blocks || mode_ == picture_mode::mono_half_blocks ? 2 : 1;
  x_edges_.resize(static_cast<std::size_t>(cols) + 1);
  y_edges_.resize(static_cast<std::size_t>(rows * blocks_per_cell_) + 1);
  block_edges(screen_width, cols, x_edges_.data());
  block_edges(screen_height, rows * blocks_per_cell_, y_edges_.data());
}

cell_look cell_encoder::look(const screen& s, int col, int row) const {
  const text_cell& t = s.cell(col, row);
  if (t.written) {
    const char32_t ch = t.ch >= 32 && t.ch < 127 ? t.ch : t.ch < 32 ? U' ' : U'?';
    return colours_ > 0 ? cell_look{ch, text_fg_, text_bg_} : cell_look{ch, 0, 0};
  }
  const int x0 = x_edges_[col];
  const int x1 = std::max(x_edges_[col + 1], x0 + 1);
  const auto block = [&](int b) {
    const int y0 = y_edges_[b];
    return block_colour(s, x0, y0, x1, std::max(y_edges_[b + 1], y0 + 1));
  };
  switch (mode_) {
    case picture_mode::half_blocks: {
      const int top = terminal_colour(block(2 * row), colours_);
      const int bottom = terminal_colour(block(2 * row + 1), colours_);
      return {top == bottom ? U' ' : upper_half_block, top, bottom};
    }
    case picture_mode::colour_cells: {
      const int colour = terminal_colour(block(row), colours_);
      return {U' ', colour, colour};
    }
    case picture_mode::mono_half_blocks: {
      const bool top = block(2 * row) != 0;
      const bool bottom = block(2 * row + 1) != 0;
      const char32_t ch = top && bottom ? full_block
                          : top         ? upper_half_block
                          : bottom      ? lower_half_block
                                        : U' ';
      return {ch, 0, 0};
    }
    case picture_mode::mono_cells:
      break;
  }
  return {block(row) != 0 ? U'#' : U' ', 0, 0};
}

cell_look cell_encoder::settled(cell_look want, const cell_look* left) const {
  if (colours_ == 0) return want;
  if (want.fg == want.bg) {  // a blank: any other foreground does
    want.fg = left != nullptr && left->fg != want.bg ? left->fg : want.bg == 0 ? 7 : 0;
  } else if (want.ch == upper_half_block && left != nullptr && left->fg == want.bg &&
             left->bg == want.fg) {
    want.ch = lower_half_block;
    std::swap(want.fg, want.bg);
  }
  return want;
}

void cell_encoder::cells_of(const area& a, int& c0, int& r0, int& c1, int& r1) const {
  const auto block_at = [](const std::vector<int>& edges, int p) {
    return static_cast<int>(std::upper_bound(edges.begin(), edges.end(), p) - edges.begin()) - 1;
  };
  c0 = block_at(x_edges_, a.x0);
  c1 = block_at(x_edges_, a.x1 - 1) + 1;
  r0 = block_at(y_edges_, a.y0) / blocks_per_cell_;
  r1 = block_at(y_edges_, a.y1 - 1) / blocks_per_cell_ + 1;
}

}  // namespace povvesk::display
