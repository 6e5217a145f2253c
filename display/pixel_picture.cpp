/*
 * Turns the composed screen into escape sequences for terminals that draw pixels. place_picture
 * fixes the geometry that the later steps share; compose_indices makes palette indices for the
 * changed source rows, rows_of converts those rows to terminal rows, and picture_rows scales and
 * encodes them. Compose must come before picture_rows, since scaling reads from the composed
 * buffer. Nothing is kept between calls: the caller holds both the placement and the buffer.
 */
#include "display/pixel_picture.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "display/composition.h"

namespace povvesk::display {

namespace {

// Where the terminal's pixel size is not known: a common cell.
constexpr int default_cell_width = 10, default_cell_height = 20;
// The sizes the terminal tells are taken only within these: a cell larger than this is
// no real font's, and a picture scaled further would cost memory past any screen's
// needs (eight times is 5120 x 3840).
constexpr int largest_cell = 256, largest_scale = 8;
// A multiple of 4, so cutting the data into chunks never splits a base64 group.
constexpr std::size_t kitty_chunk = 4096;

void append_number(std::string& out, long n) {
  char text[24];
  const int len = std::snprintf(text, sizeof text, "%ld", n);
  out.append(text, static_cast<std::size_t>(len));
}

// Takes a row and column counted from 0; the terminal counts from 1, hence the additions.
void append_cursor(std::string& out, int row, int col) {
  out += "\x1b[";
  append_number(out, row + 1);
  out += ';';
  append_number(out, col + 1);
  out += 'H';
}

// Appends four digits for every three bytes. The 24-bit value is cut into four 6-bit parts from
// the top down.
void append_base64(std::string& out, const unsigned char* data, std::size_t n) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const unsigned v = unsigned{data[i]} << 16 | unsigned{data[i + 1]} << 8 | data[i + 2];
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += digits[(v >> 6) & 63];
    out += digits[v & 63];
  }
  // One or two bytes are left. Missing bytes count as zero bits, and padding fills the group: one
  // byte gives two digits and two '=', two bytes give three digits and one '='.
  if (i < n) {
    const unsigned v = unsigned{data[i]} << 16 | (i + 1 < n ? unsigned{data[i + 1]} << 8 : 0u);
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += i + 1 < n ? digits[(v >> 6) & 63] : '=';
    out += '=';
  }
}

}  // namespace

// Works in pixels first and converts to cells last. With 80 x 25 cells of 10 x 20, the room is 800
// x 480, so the scale is 1, the column is 8, the row is 0 and 24 rows are covered.
picture_place place_picture(int cols, int rows, int cell_width, int cell_height) {
  picture_place p;
  // One bad dimension replaces both, so the two defaults are used together.
  if (cell_width <= 0 || cell_height <= 0 || cell_width > largest_cell ||
      cell_height > largest_cell) {
    cell_width = default_cell_width;
    cell_height = default_cell_height;
  }
  p.cell_width = cell_width;
  p.cell_height = cell_height;
  const int room_w = std::max(cols, 1) * cell_width;
  const int room_h = std::max(rows - 1, 1) * cell_height;
  // Integer division makes this 0 as soon as either side is too small, which selects the fitted
  // branch.
  p.scale = std::min({room_w / screen_width, room_h / screen_height, largest_scale});
  if (p.scale >= 1) {
    p.width = screen_width * p.scale;
    p.height = screen_height * p.scale;
  } else {
    // The tighter side decides. With 80 x 24 cells of 8 x 16, the room is 640 x 368, giving a
    // width of 490 and a height of 367.
    p.width = std::min(room_w, room_h * 4 / 3);
    p.height = std::max(p.width * 3 / 4, 1);
    p.width = std::max(p.width, 1);
  }
  p.col = (room_w - p.width) / 2 / cell_width;
  p.row = (room_h - p.height) / 2 / cell_height;
  // Rounded up, so a last row that is only partly covered still counts: 367 pixels in rows of 16
  // make 23.
  p.band_rows = (p.height + cell_height - 1) / cell_height;
  return p;
}

// Needs 0 <= y0 <= y1 <= screen_height, as the working buffer is sized from y1 - y0. Rows outside
// the range keep what `out` already held, so one buffer can be refreshed piece by piece.
void compose_indices(const screen& s, const std::uint8_t (*glyphs)[16], int y0, int y1,
                     std::vector<std::uint8_t>& out) {
  out.resize(static_cast<std::size_t>(screen_width) * screen_height);
  // With each colour mapped to its own number, compose produces palette indices instead of display
  // colours.
  std::array<std::uint32_t, colour_count> identity{};
  for (int i = 0; i < colour_count; ++i) identity[i] = static_cast<std::uint32_t>(i);
  std::vector<std::uint32_t> wide(static_cast<std::size_t>(screen_width) * (y1 - y0));
  // compose() writes a whole-screen image; it is given one offset to the rows made.
  std::uint32_t* base = wide.data() - static_cast<std::ptrdiff_t>(y0) * screen_width;
  compose({s.pixels.data(), s.cells.data(), s.cols, s.rows, glyphs}, {0, y0, screen_width, y1},
          identity, base);
  if (s.line_cursor) {
    const area u = cursor_area(s.cursor_col, s.cursor_row);
    // Clipped to the rows being made, because the working buffer holds no others.
    for (int y = std::max(u.y0, y0); y < std::min(u.y1, y1); ++y) {
      for (int x = u.x0; x < std::min(u.x1, screen_width); ++x) {
        base[static_cast<std::ptrdiff_t>(y) * screen_width + x] = text_colour;
      }
    }
  }
  for (std::size_t i = 0; i < wide.size(); ++i) {
    out[static_cast<std::size_t>(y0) * screen_width + i] = static_cast<std::uint8_t>(wide[i]);
  }
}

// Rows y0 to y1 are picture rows, not source rows, and must lie within p.height. `out` starts with
// row y0, so it holds just this band.
void scale_rows(const std::vector<std::uint8_t>& composed, const picture_place& p, int y0, int y1,
                std::vector<std::uint8_t>& out) {
  out.resize(static_cast<std::size_t>(p.width) * std::max(y1 - y0, 0));
  std::uint8_t* to = out.data();
  if (p.scale >= 1) {
    for (int y = y0; y < y1; ++y) {
      // At scale 2, picture rows 0 and 1 both read source row 0, and fill_n writes each pixel
      // twice.
      const std::uint8_t* from = &composed[static_cast<std::size_t>(y / p.scale) * screen_width];
      for (int x = 0; x < screen_width; ++x) to = std::fill_n(to, p.scale, from[x]);
    }
    return;
  }
  // Smaller than the screen: each pixel covers a few of the screen's, and takes the
  // most frequent of their colours other than the background, so that a line one
  // pixel wide stays.
  std::vector<int> xs(static_cast<std::size_t>(p.width) + 1);
  // Column bounds, worked out once for all rows. At width 490, entries 3 and 4 are 3 and 5, so
  // pixel 3 covers source columns 3 and 4.
  for (int x = 0; x <= p.width; ++x) xs[x] = x * screen_width / p.width;
  for (int y = y0; y < y1; ++y) {
    const int sy0 = y * screen_height / p.height;
    // At least one source row is always sampled.
    const int sy1 = std::max((y + 1) * screen_height / p.height, sy0 + 1);
    for (int x = 0; x < p.width; ++x) {
      std::array<std::uint8_t, colour_count> counts{};
      for (int sy = sy0; sy < sy1; ++sy) {
        const std::uint8_t* row = &composed[static_cast<std::size_t>(sy) * screen_width];
        for (int sx = xs[x]; sx < std::max(xs[x + 1], xs[x] + 1); ++sx) ++counts[row[sx] & 15];
      }
      std::uint8_t best = 0;
      for (int c = 1; c < colour_count; ++c) {
        // Any other colour present displaces 0, whatever the count of 0; after that only a higher
        // count wins, and ties keep the lower index. Counts of 5 for colour 0, 1 for colour 3 and
        // 2 for colour 7 give 7.
        if (counts[c] > counts[best] || (best == 0 && counts[c] > 0))
          best = static_cast<std::uint8_t>(c);
      }
      *to++ = best;
    }
  }
}

std::string sixel_image(const std::uint8_t* pixels, int width, int height) {
  std::string out = "\x1bP0;1;0q\"1;1;";
  append_number(out, width);
  out += ';';
  append_number(out, height);
  // One bit for each palette index found, so that unused colours get no register.
  unsigned present = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
    present |= 1u << (pixels[i] & 15);
  }
  for (int c = 0; c < colour_count; ++c) {
    if ((present >> c & 1) == 0) continue;
    const rgb v = ega_palette[c];
    out += '#';
    append_number(out, c);
    out += ";2;";
    // Sixel colour parts run from 0 to 100, so 0 to 255 is rounded to a percentage: 170 becomes
    // 67.
    append_number(out, (v.r * 100 + 127) / 255);
    out += ';';
    append_number(out, (v.g * 100 + 127) / 255);
    out += ';';
    append_number(out, (v.b * 100 + 127) / 255);
  }
  // Each sixel is six pixel rows: for each colour in them, a pass over the row with
  // one character a pixel column (63 plus the bits of the rows in that colour), runs
  // of one character as a repeat, and a carriage return ($) before the next colour.
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(colour_count) * width);
  for (int y0 = 0; y0 < height; y0 += 6) {
    // The bit table is reused, so bits left from the six rows before must be cleared.
    std::fill(bits.begin(), bits.end(), 0);
    unsigned here = 0;
    // The last group may have fewer than six rows; the missing ones stay 0 bits.
    for (int k = 0; k < 6 && y0 + k < height; ++k) {
      const std::uint8_t* row = pixels + static_cast<std::size_t>(y0 + k) * width;
      for (int x = 0; x < width; ++x) {
        const int c = row[x] & 15;
        bits[static_cast<std::size_t>(c) * width + x] |= static_cast<std::uint8_t>(1u << k);
        here |= 1u << c;
      }
    }
    bool first = true;
    for (int c = 0; c < colour_count; ++c) {
      if ((here >> c & 1) == 0) continue;
      if (!first) out += '$';
      first = false;
      out += '#';
      append_number(out, c);
      const std::uint8_t* b = &bits[static_cast<std::size_t>(c) * width];
      int end = width;
      while (end > 0 && b[end - 1] == 0) --end;  // nothing to draw after the last
      for (int x = 0; x < end;) {
        int run = 1;
        while (x + run < end && b[x + run] == b[x]) ++run;
        // A column with this colour in rows 0 and 2 has bits 5, which gives character 68, 'D'.
        const char ch = static_cast<char>(63 + b[x]);
        // A repeat costs at least three characters, so it saves space only from a run of four.
        if (run > 3) {
          out += '!';
          append_number(out, run);
          out += ch;
        } else {
          out.append(static_cast<std::size_t>(run), ch);
        }
        x += run;
      }
    }
    // Moves down to the next six rows; left out after the last group, where nothing follows.
    if (y0 + 6 < height) out += '-';
  }
  out += "\x1b\\";
  return out;
}

// Expands indices to RGB, compresses, encodes as base64 and then splits into chunks. The result is
// empty if compression fails.
std::string kitty_image(const std::uint8_t* pixels, int width, int height, std::uint32_t id) {
  const std::size_t count = static_cast<std::size_t>(width) * height;
  std::vector<unsigned char> rgb_bytes(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    const rgb v = ega_palette[pixels[i] & 15];
    rgb_bytes[3 * i] = v.r;
    rgb_bytes[3 * i + 1] = v.g;
    rgb_bytes[3 * i + 2] = v.b;
  }
  // Starts as the buffer's capacity; compress2 replaces it with the length used, which is what
  // gets encoded.
  uLongf packed_size = compressBound(static_cast<uLong>(rgb_bytes.size()));
  std::vector<unsigned char> packed(packed_size);
  if (compress2(packed.data(), &packed_size, rgb_bytes.data(), rgb_bytes.size(), 1) != Z_OK) {
    return {};
  }
  std::string data;
  append_base64(data, packed.data(), packed_size);
  std::string out;
  for (std::size_t at = 0;; at += kitty_chunk) {
    // Data of exactly 4096 characters ends with its first chunk, with no empty one after it.
    const bool last = at + kitty_chunk >= data.size();
    out += "\x1b_G";
    if (at == 0) {
      // The first chunk carries the whole command; later ones only say whether more come.
      out += "a=T,f=24,o=z,q=2,C=1,s=";
      append_number(out, width);
      out += ",v=";
      append_number(out, height);
      out += ",i=";
      append_number(out, id);
      out += ",p=1,";
    }
    out += last ? "m=0;" : "m=1;";
    out.append(data, at, kitty_chunk);
    out += "\x1b\\";
    if (last) break;
  }
  return out;
}

// Maps source rows to picture rows and then to cells, widening outwards so that partly touched
// rows are included. At scale 1 with cells 20 high, source rows 30 to 40 give r0 = 1 and r1 = 3.
void rows_of(const picture_place& p, int y0, int y1, int& r0, int& r1) {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, screen_height);
  if (y0 >= y1 || p.height <= 0) {
    r0 = r1 = 0;
    return;
  }
  // The first and last picture pixel row showing a source row of [y0, y1).
  const int first = static_cast<int>(static_cast<long long>(y0) * p.height / screen_height);
  // Rounds the exclusive end up, then steps back to the last row included.
  const int last = static_cast<int>(
      (static_cast<long long>(y1) * p.height + screen_height - 1) / screen_height - 1);
  r0 = first / p.cell_height;
  r1 = std::min(last / p.cell_height + 1, p.band_rows);
}

std::string picture_rows(const std::vector<std::uint8_t>& composed, const picture_place& p,
                         bool kitty, int r0, int r1) {
  std::string out;
  r0 = std::max(r0, 0);
  r1 = std::min(r1, p.band_rows);
  if (r0 >= r1) return out;
  std::vector<std::uint8_t> band;
  if (!kitty) {
    // The bottom cell row may be only partly filled, so the band stops at the picture's height.
    const int y0 = r0 * p.cell_height, y1 = std::min(r1 * p.cell_height, p.height);
    scale_rows(composed, p, y0, y1, band);
    append_cursor(out, p.row + r0, p.col);
    out += sixel_image(band.data(), p.width, y1 - y0);
    return out;
  }
  // Each row is its own image, since the id follows the row: a partial update then replaces just
  // the rows it sends. Adding 1 avoids id 0, which the protocol treats as no id.
  for (int r = r0; r < r1; ++r) {
    const int y0 = r * p.cell_height, y1 = std::min((r + 1) * p.cell_height, p.height);
    scale_rows(composed, p, y0, y1, band);
    append_cursor(out, p.row + r, p.col);
    out += kitty_image(band.data(), p.width, y1 - y0, static_cast<std::uint32_t>(r + 1));
  }
  return out;
}

}  // namespace povvesk::display
