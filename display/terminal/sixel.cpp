#include "display/terminal/sixel.h"

#include <algorithm>
#include <vector>

#include "display/screen.h"
#include "display/terminal/decimal.h"

namespace povvesk::display {

std::string sixel_image(const std::uint8_t* pixels, int width, int height) {
  std::string out = "\x1bP0;1;0q\"1;1;";
  append_number(out, width);
  out += ';';
  append_number(out, height);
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
    std::fill(bits.begin(), bits.end(), 0);
    unsigned here = 0;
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
        const char ch = static_cast<char>(63 + b[x]);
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
    if (y0 + 6 < height) out += '-';
  }
  out += "\x1b\\";
  return out;
}

}  // namespace povvesk::display
