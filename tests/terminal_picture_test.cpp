// How the terminal shows the picture, without a terminal: reading its answers to the
// probe, choosing a way, placing and encoding the pixels (decoded again here by the
// formats' own rules), and the block symbols.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "display/terminal/kitty.h"
#include "display/terminal/picture_bands.h"
#include "display/terminal/picture_choice.h"
#include "display/terminal/picture_place.h"
#include "display/terminal/sixel.h"
#include "display/terminal/symbol_encoder.h"
#include "display/terminal/terminal_probe.h"

namespace povvesk::display {
namespace {

// ---- the probe ----

TEST(ProbeParser, ReadsWhatEachTerminalAnswers) {
  struct {
    const char* name;
    std::string answers;
    bool answered, sixel, kitty;
    int text_w, text_h, cell_w, cell_h;
  } cases[] = {
      {"xterm as a VT340", "\x1b[4;520;600t\x1b[6;13;6t\x1b[?63;1;2;4;6;9;15;22c", true, true,
       false, 600, 520, 6, 13},
      {"tmux", "\x1b[?1;2c", true, false, false, 0, 0, 0, 0},
      {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[4;800;1200t\x1b[6;20;10t\x1b[?62;c", true, false, true,
       1200, 800, 10, 20},
      {"a failed graphics query", "\x1b_Gi=31;EINVAL:bad\x1b\\\x1b[?62;4c", true, true, false, 0, 0,
       0, 0},
      {"4 as the class is no feature", "\x1b[?4c", true, false, false, 0, 0, 0, 0},
      {"no device attributes yet", "\x1b[4;480;640t", false, false, false, 640, 480, 0, 0},
      {"nothing", "", false, false, false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Whole, and a byte at a time: answers come in pieces of any size.
    for (bool bytewise : {false, true}) {
      probe_parser p;
      if (bytewise) {
        for (char ch : c.answers) p.feed(std::string(1, ch));
      } else {
        p.feed(c.answers);
      }
      EXPECT_EQ(p.done(), c.answered) << c.name;
      EXPECT_EQ(p.caps.sixel, c.sixel) << c.name;
      EXPECT_EQ(p.caps.kitty, c.kitty) << c.name;
      EXPECT_EQ(p.caps.text_width, c.text_w) << c.name;
      EXPECT_EQ(p.caps.text_height, c.text_h) << c.name;
      EXPECT_EQ(p.caps.cell_width, c.cell_w) << c.name;
      EXPECT_EQ(p.caps.cell_height, c.cell_h) << c.name;
      EXPECT_EQ(p.typed, "") << c.name;
    }
  }
}

TEST(ProbeParser, KeysTypedMeanwhileAreKeptInOrder) {
  probe_parser p;
  p.feed("a\x1b[A");     // a key, then the up arrow
  p.feed("\x1b[?62;4");  // half an answer
  p.feed("c\x1bxb");     // its end, then Alt+x and a key
  EXPECT_TRUE(p.caps.sixel);
  EXPECT_EQ(p.typed, "a\x1b[A\x1bxb");
  // An escape sequence that never ends is dropped, not kept growing.
  probe_parser q;
  q.feed("\x1b_G" + std::string(1000, 'x') + "z");
  EXPECT_EQ(q.typed, "");
}

TEST(ProbeParser, ALateAnswerIsToldFromTyping) {
  EXPECT_TRUE(only_answers("\x1b[?62;4c"));
  EXPECT_TRUE(only_answers("\x1b_Gi=31;OK\x1b\\\x1b[4;480;640t\x1b[6;16;8t\x1b[?1;2c"));
  EXPECT_FALSE(only_answers("\x1b[?62;4"));    // not ended: perhaps more is typed
  EXPECT_FALSE(only_answers("\x1b[?62;4cx"));  // a key after it
  EXPECT_FALSE(only_answers("\x1b[A"));        // an arrow key
  EXPECT_FALSE(only_answers("\x1b"));          // Escape itself
  EXPECT_FALSE(only_answers(""));
}

TEST(WindowSize, GivesThePixelSizesThatAreStillUnknown) {
  terminal_caps none;
  take_window_size(none, 80, 24, 0, 0);  // a terminal that leaves the pixel fields 0
  EXPECT_EQ(none.cell_width, 0);
  EXPECT_EQ(none.text_width, 0);
  terminal_caps ws;
  take_window_size(ws, 80, 24, 800, 480);
  EXPECT_EQ(ws.text_width, 800);
  EXPECT_EQ(ws.cell_width, 10);
  EXPECT_EQ(ws.cell_height, 20);
  terminal_caps asked;  // the answers to CSI 14 t win; the cell follows from them
  asked.text_width = 600;
  asked.text_height = 520;
  take_window_size(asked, 100, 40, 1, 1);
  EXPECT_EQ(asked.cell_width, 6);
  EXPECT_EQ(asked.cell_height, 13);
}

TEST(ProbeTerminal, AsksEverythingWithTheDeviceAttributesLastAndReadsTheAnswers) {
  int to_terminal[2], from_terminal[2];
  ASSERT_EQ(pipe(to_terminal), 0);
  ASSERT_EQ(pipe(from_terminal), 0);
  const std::string answer = "q\x1b[6;16;8t\x1b[?64;4c";
  ASSERT_EQ(write(from_terminal[1], answer.data(), answer.size()),
            static_cast<ssize_t>(answer.size()));
  std::string typed;
  const terminal_caps caps = probe_terminal(from_terminal[0], to_terminal[1], 10000, typed);
  EXPECT_TRUE(caps.answered);
  EXPECT_TRUE(caps.sixel);
  EXPECT_EQ(caps.cell_height, 16);
  EXPECT_EQ(typed, "q");
  char asked[256] = {};
  const ssize_t n = read(to_terminal[0], asked, sizeof asked);
  ASSERT_GT(n, 0);
  const std::string q(asked, static_cast<std::size_t>(n));
  EXPECT_NE(q.find("a=q"), std::string::npos);
  EXPECT_NE(q.find("\x1b[14t"), std::string::npos);
  EXPECT_NE(q.find("\x1b[16t"), std::string::npos);
  EXPECT_TRUE(q.ends_with("\x1b[c"));

  // A terminal that answers nothing: the wait ends at the timeout, nothing learnt.
  const terminal_caps silent = probe_terminal(to_terminal[0], to_terminal[1], 30, typed);
  EXPECT_FALSE(silent.answered);
  EXPECT_FALSE(silent.sixel);
  for (int fd : {to_terminal[0], to_terminal[1], from_terminal[0], from_terminal[1]}) close(fd);
}

// ---- the choice ----

TEST(PictureChoice, FollowsTheAnswersTheEnvironmentAndTerminfo) {
  constexpr block_set H = block_set::halves, Q = block_set::quadrants, S = block_set::sextants;
  terminal_caps none, sixel, kitty;
  sixel.sixel = true;
  kitty.kitty = kitty.sixel = true;
  struct {
    const terminal_caps& caps;
    const char *term, *colorterm, *forced;
    int colours;
    bool utf8;
    picture_way way;
    int symbol_colours;
    block_set blocks;
  } cases[] = {
      {sixel, "xterm", nullptr, nullptr, 8, true, picture_way::sixel, 0, Q},
      {kitty, "xterm-kitty", "truecolor", nullptr, 256, true, picture_way::kitty, 0, Q},
      {none, "xterm", nullptr, nullptr, 8, true, picture_way::symbols, 16, Q},
      {none, "linux", nullptr, nullptr, 8, true, picture_way::symbols, 8, H},  // no quadrants
      {none, "linux", nullptr, "symbols", 8, true, picture_way::symbols, 8, Q},
      {none, "xterm", nullptr, "halfblocks", 8, true, picture_way::symbols, 16, H},
      {none, "screen", nullptr, nullptr, 8, true, picture_way::symbols, 16, Q},
      {none, "xterm-256color", nullptr, nullptr, 256, true, picture_way::symbols, 256, Q},
      {none, "xterm-256color", "truecolor", nullptr, 256, true, picture_way::symbols, 1 << 24, Q},
      {none, "xterm", "24bit", nullptr, 8, true, picture_way::symbols, 1 << 24, Q},
      {none, "xterm-16color", nullptr, nullptr, 16, true, picture_way::symbols, 16, Q},
      {none, "xterm", nullptr, nullptr, 8, false, picture_way::cells, 0, Q},  // no UTF-8
      {none, "vt100", nullptr, nullptr, 0, true, picture_way::cells, 0, Q},   // no colour
      {none, "xterm", nullptr, "sixel", 8, true, picture_way::sixel, 0, Q},
      {none, "xterm", nullptr, "kitty", 8, true, picture_way::kitty, 0, Q},
      {sixel, "xterm", nullptr, "symbols", 8, true, picture_way::symbols, 16, Q},
      {sixel, "xterm", nullptr, "sextants", 8, true, picture_way::symbols, 16, S},
      {sixel, "xterm", nullptr, "cells", 8, true, picture_way::cells, 0, Q},
      {sixel, "xterm", nullptr, "bogus", 8, true, picture_way::sixel, 0, Q},
  };
  for (const auto& c : cases) {
    const picture_choice got =
        choose_picture(c.caps, {c.term, c.colorterm, c.forced}, c.colours, c.utf8);
    const std::string name = std::string(c.term) + " " + (c.forced ? c.forced : "-");
    EXPECT_EQ(got.way, c.way) << name;
    EXPECT_EQ(got.colours, c.symbol_colours) << name;
    EXPECT_EQ(got.blocks, c.blocks) << name;
  }
}

// ---- placing and encoding the pixels ----

TEST(PlacePicture, WholeFactorsWhereTheyFitElseFittedAt4To3) {
  struct {
    int cols, rows, cw, ch;
    int width, height, scale, col, row, band_rows;
  } cases[] = {
      {80, 25, 10, 20, 640, 480, 1, 8, 0, 24},     // 800 x 480 above the last row
      {192, 54, 10, 20, 1280, 960, 2, 32, 2, 48},  // 1920 x 1060: twice
      {100, 40, 6, 13, 600, 450, 0, 0, 2, 35},     // 600 x 507: fitted
      {80, 24, 0, 0, 613, 459, 0, 9, 0, 23},       // no pixel size: cells of 10 x 20
      // A terminal that tells sizes no screen has: cells of 10 x 20, at most eight times.
      {80, 25, 100000, 100000, 640, 480, 1, 8, 0, 24},
      {4000, 2000, 10, 20, 5120, 3840, 8, 1744, 903, 192},
  };
  for (const auto& c : cases) {
    const picture_place p = place_picture(c.cols, c.rows, c.cw, c.ch);
    EXPECT_EQ(p.width, c.width) << c.cols << "x" << c.rows;
    EXPECT_EQ(p.height, c.height) << c.cols << "x" << c.rows;
    EXPECT_EQ(p.scale, c.scale) << c.cols << "x" << c.rows;
    EXPECT_EQ(p.col, c.col) << c.cols << "x" << c.rows;
    EXPECT_EQ(p.row, c.row) << c.cols << "x" << c.rows;
    EXPECT_EQ(p.band_rows, c.band_rows) << c.cols << "x" << c.rows;
    EXPECT_LE((p.row + p.band_rows) * p.cell_height, (c.rows - 1) * p.cell_height);
  }
}

// A sixel image decoded by the format's rules: the raster size, the colour registers
// and the pixels, each set by the last colour drawn there.
struct sixel_picture {
  int width = 0, height = 0;
  std::map<int, std::array<int, 3>> registers;
  std::vector<int> pixels;  // -1 where nothing was drawn
};
sixel_picture decode_sixel(const std::string& s) {
  sixel_picture out;
  std::size_t i = s.find('q');
  EXPECT_TRUE(s.starts_with("\x1bP") && i != std::string::npos);
  EXPECT_TRUE(s.ends_with("\x1b\\"));
  ++i;
  const auto number = [&] {
    int n = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = n * 10 + (s[i++] - '0');
    return n;
  };
  int colour = 0, x = 0, band = 0;
  while (i < s.size() && s[i] != '\x1b') {
    const char c = s[i];
    if (c == '"') {
      ++i;
      number(), ++i, number(), ++i;
      out.width = number();
      ++i;
      out.height = number();
      out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, -1);
    } else if (c == '#') {
      ++i;
      colour = number();
      if (s[i] == ';') {
        ++i;
        EXPECT_EQ(number(), 2);  // RGB in percent
        std::array<int, 3> v{};
        for (int& part : v) ++i, part = number();
        out.registers[colour] = v;
      }
    } else if (c == '$') {
      x = 0, ++i;
    } else if (c == '-') {
      x = 0, band += 6, ++i;
    } else {
      int run = 1;
      if (c == '!') ++i, run = number();
      const int bits = s[i++] - 63;
      EXPECT_TRUE(bits >= 0 && bits < 64) << "at " << i;
      for (int k = 0; k < run; ++k, ++x) {
        for (int b = 0; b < 6; ++b) {
          if ((bits >> b & 1) && x < out.width && band + b < out.height) {
            out.pixels[static_cast<std::size_t>(band + b) * out.width + x] = colour;
          }
        }
      }
    }
  }
  return out;
}

TEST(SixelImage, ATinyImageIsExactlyItsSequence) {
  const std::uint8_t pixels[2] = {15, 0};
  EXPECT_EQ(sixel_image(pixels, 2, 1),
            "\x1bP0;1;0q\"1;1;2;1#0;2;0;0;0#15;2;100;100;100#0?@$#15@\x1b\\");
}

TEST(SixelImage, DecodesToItsPixelsWithThePalettesColours) {
  // 50 x 13: three sixel rows, the last of one pixel row; runs long and short.
  const int w = 50, h = 13;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      pixels[y * w + x] = static_cast<std::uint8_t>(x < 30 ? y % 3 : (x * 7 + y * 3) % 16);
  }
  const sixel_picture got = decode_sixel(sixel_image(pixels.data(), w, h));
  ASSERT_EQ(got.width, w);
  ASSERT_EQ(got.height, h);
  for (int i = 0; i < w * h; ++i) ASSERT_EQ(got.pixels[i], pixels[i]) << "pixel " << i;
  // The registers hold the EGA colours: light grey is 170 of 255 = 67 %, brown 67, 33, 0.
  EXPECT_EQ(got.registers.at(7), (std::array<int, 3>{67, 67, 67}));
  EXPECT_EQ(got.registers.at(6), (std::array<int, 3>{67, 33, 0}));
  EXPECT_EQ(got.registers.size(), 16u);
}

// A kitty graphics image decoded: its control keys and its RGB pixels.
struct kitty_picture {
  std::map<std::string, std::string> keys;
  std::vector<unsigned char> rgb;
  int chunks = 0;
  std::size_t payload_length = 0;  // of the compressed bytes the base64 carries
};
kitty_picture decode_kitty(const std::string& s) {
  kitty_picture out;
  std::string data;
  for (std::size_t at = 0; at < s.size();) {
    EXPECT_EQ(s.compare(at, 3, "\x1b_G"), 0);
    const std::size_t semi = s.find(';', at), end = s.find("\x1b\\", at);
    const std::string control = s.substr(at + 3, semi - at - 3);
    ++out.chunks;
    for (std::size_t k = 0; k < control.size();) {
      std::size_t comma = control.find(',', k);
      if (comma == std::string::npos) comma = control.size();
      const std::string pair = control.substr(k, comma - k);
      out.keys[pair.substr(0, pair.find('='))] = pair.substr(pair.find('=') + 1);
      k = comma + 1;
    }
    EXPECT_LE(end - semi - 1, 4096u);
    data += s.substr(semi + 1, end - semi - 1);
    at = end + 2;
    if (out.keys["m"] == "0") break;
  }
  static const std::string digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Whole groups of four, padded with '=' only at the end, and no more than two.
  EXPECT_EQ(data.size() % 4, 0u);
  const std::size_t pad = data.find('=');
  if (pad != std::string::npos) {
    EXPECT_GE(pad + 2, data.size());
    EXPECT_EQ(data.find_first_not_of('=', pad), std::string::npos);
  }
  out.payload_length = data.size() / 4 * 3 - (pad == std::string::npos ? 0 : data.size() - pad);
  std::vector<unsigned char> packed;
  unsigned acc = 0;
  int bits = 0;
  for (char c : data) {
    if (c == '=') break;
    acc = acc << 6 | static_cast<unsigned>(digits.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      packed.push_back(static_cast<unsigned char>(acc >> bits));
    }
  }
  out.rgb.resize(std::stoul(out.keys["s"]) * std::stoul(out.keys["v"]) * 3);
  uLongf size = out.rgb.size();
  EXPECT_EQ(uncompress(out.rgb.data(), &size, packed.data(), packed.size()), Z_OK);
  EXPECT_EQ(size, out.rgb.size());
  return out;
}

TEST(KittyImage, DecodesToItsPixelsInChunksUnderItsId) {
  const int w = 120, h = 90;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
  unsigned seed = 1;  // noise, so that the compressed data needs several chunks
  for (std::uint8_t& p : pixels)
    p = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16 & 15);
  const kitty_picture got = decode_kitty(kitty_image(pixels.data(), w, h, 7));
  EXPECT_GT(got.chunks, 1);
  EXPECT_EQ(got.keys.at("a"), "T");
  EXPECT_EQ(got.keys.at("f"), "24");
  EXPECT_EQ(got.keys.at("o"), "z");
  EXPECT_EQ(got.keys.at("i"), "7");
  EXPECT_EQ(got.keys.at("C"), "1");  // the cursor stays
  EXPECT_EQ(got.keys.at("q"), "2");  // no answer comes back as typed keys
  for (int i = 0; i < w * h; ++i) {
    const rgb want = ega_palette[pixels[i]];
    ASSERT_EQ(got.rgb[3 * i], want.r) << i;
    ASSERT_EQ(got.rgb[3 * i + 1], want.g) << i;
    ASSERT_EQ(got.rgb[3 * i + 2], want.b) << i;
  }
}

// The compressed payload is rarely a multiple of three bytes long: its base64 ends in
// one or two '=', and decodes to the very pixels all the same.
TEST(KittyImage, PayloadsOfEveryLengthDecode) {
  std::set<std::size_t> remainders;
  unsigned seed = 5;
  for (int w = 1; w <= 24; ++w) {
    const int h = 1 + w % 3;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
    for (std::uint8_t& p : pixels)
      p = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16 & 15);
    const kitty_picture got = decode_kitty(kitty_image(pixels.data(), w, h, 3));
    remainders.insert(got.payload_length % 3);
    ASSERT_EQ(got.rgb.size(), pixels.size() * 3) << w;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const rgb want = ega_palette[pixels[i]];
      ASSERT_EQ(got.rgb[3 * i], want.r) << w << " x " << h << ", pixel " << i;
      ASSERT_EQ(got.rgb[3 * i + 1], want.g) << w << " x " << h << ", pixel " << i;
      ASSERT_EQ(got.rgb[3 * i + 2], want.b) << w << " x " << h << ", pixel " << i;
    }
  }
  EXPECT_EQ(remainders, (std::set<std::size_t>{0, 1, 2})) << "not every length was tried";
}

TEST(ScaleRows, WholeFactorsRepeatPixelsAndFittingKeepsAThinLine) {
  std::vector<std::uint8_t> composed(static_cast<std::size_t>(screen_width) * screen_height, 1);
  for (int y = 0; y < screen_height; ++y) composed[y * screen_width + 101] = 15;  // a line
  composed[5 * screen_width + 7] = 4;
  std::vector<std::uint8_t> out;
  const picture_place twice = place_picture(192, 54, 10, 20);
  scale_rows(composed, twice, 10, 12, out);
  ASSERT_EQ(out.size(), 2u * 1280);
  EXPECT_EQ(out[14], 4);
  EXPECT_EQ(out[15], 4);
  EXPECT_EQ(out[1280 + 14], 4);
  EXPECT_EQ(out[13], 1);
  EXPECT_EQ(out[202], 15);
  EXPECT_EQ(out[203], 15);
  // 600 x 450: every row still shows the line, one pixel wide, and blue beside it.
  const picture_place fitted = place_picture(100, 40, 6, 13);
  scale_rows(composed, fitted, 0, fitted.height, out);
  for (int y = 0; y < fitted.height; ++y) {
    int line = 0;
    for (int x = 0; x < fitted.width; ++x) line += out[y * fitted.width + x] == 15;
    ASSERT_EQ(line, 1) << "row " << y;
  }
  EXPECT_EQ(out[0], 1);
}

// On a tiny terminal one pixel of the picture covers a thousand of the screen's: the
// colour with the most of them wins, however many that is.
TEST(ScaleRows, ATinyTerminalCountsPastTwoHundredAndFiftyFivePixels) {
  const picture_place tiny = place_picture(2, 2, 10, 20);
  ASSERT_EQ(tiny.width, 20);
  ASSERT_EQ(tiny.height, 15);  // each pixel covers 32 x 32 of the screen's
  std::vector<std::uint8_t> composed(static_cast<std::size_t>(screen_width) * screen_height, 0);
  for (int i = 0; i < 300; ++i) composed[(i / 32) * screen_width + i % 32] = 4;       // red
  for (int i = 0; i < 100; ++i) composed[(20 + i / 32) * screen_width + i % 32] = 2;  // green
  std::vector<std::uint8_t> out;
  scale_rows(composed, tiny, 0, 1, out);
  ASSERT_EQ(out.size(), 20u);
  EXPECT_EQ(out[0], 4) << "300 red pixels against 100 green";
  EXPECT_EQ(out[1], 0);
}

TEST(PictureRows, AChangeIsSentAgainAsTheTerminalRowsThatShowIt) {
  const picture_place p = place_picture(80, 25, 10, 20);  // once, rows of 20 pixels
  int r0 = 0, r1 = 0;
  rows_of(p, 39, 41, r0, r1);
  EXPECT_EQ(r0, 1);
  EXPECT_EQ(r1, 3);
  rows_of(p, 470, 600, r0, r1);
  EXPECT_EQ(r0, 23);
  EXPECT_EQ(r1, 24);
  rows_of(p, 10, 10, r0, r1);
  EXPECT_EQ(r0, r1);
  const picture_place fitted = place_picture(100, 40, 6, 13);  // 450 rows for 480
  rows_of(fitted, 479, 480, r0, r1);
  EXPECT_EQ(r1, fitted.band_rows);
  EXPECT_EQ(r0, fitted.band_rows - 1);

  std::vector<std::uint8_t> composed(static_cast<std::size_t>(screen_width) * screen_height, 2);
  // One sixel band: the cursor at the band's first row (counted from 1) and the
  // picture's column, then rows 1 and 2 of 20 pixels each.
  const std::string band = picture_rows(composed, p, false, 1, 3);
  EXPECT_TRUE(band.starts_with("\x1b[2;9H\x1bP")) << band.substr(0, 12);
  const sixel_picture got = decode_sixel(band.substr(band.find('\x1b', 1)));
  EXPECT_EQ(got.width, 640);
  EXPECT_EQ(got.height, 40);
  // kitty: one image a row, its id the row's, each at its own row.
  const std::string rows = picture_rows(composed, p, true, 1, 3);
  EXPECT_TRUE(rows.starts_with("\x1b[2;9H\x1b_G"));
  EXPECT_NE(rows.find("i=2,"), std::string::npos);
  EXPECT_NE(rows.find("\x1b[3;9H\x1b_G"), std::string::npos);
  EXPECT_NE(rows.find("i=3,"), std::string::npos);
}

TEST(ComposeIndices, TextGlyphsAndTheLineCursorLieOverThePicture) {
  screen s(80, 30);
  std::fill(s.pixels.begin(), s.pixels.end(), 2);
  static std::uint8_t glyphs[256][16] = {};
  glyphs['A'][0] = 0x80;  // the leftmost pixel of the top row
  s.cell(1, 0) = {'A', true};
  s.line_cursor = true;
  s.cursor_col = 3;
  s.cursor_row = 0;
  std::vector<std::uint8_t> out;
  compose_indices(s, glyphs, 0, 16, out);
  EXPECT_EQ(out[8], 15);                       // the glyph's pixel in the text colour
  EXPECT_EQ(out[9], 0);                        // the rest of the cell on colour 0
  EXPECT_EQ(out[0], 2);                        // the picture beside it
  EXPECT_EQ(out[15 * screen_width + 24], 15);  // the underline at the cursor's cell
  EXPECT_EQ(out[13 * screen_width + 24], 2);
  s.line_cursor = false;
  compose_indices(s, glyphs, 0, 16, out);
  EXPECT_EQ(out[15 * screen_width + 24], 2);
}

// ---- the block symbols ----

TEST(BlockSymbol, QuadrantsAndSextantsByTheirSubBlocks) {
  struct {
    unsigned bits;
    int rows;
    char32_t ch;
  } cases[] = {
      {0, 2, U' '},    {1, 2, 0x2598},   {3, 2, 0x2580},   {5, 2, 0x258C},
      {6, 2, 0x259E},  {12, 2, 0x2584},  {15, 2, 0x2588},  {1, 3, 0x1FB00},
      {2, 3, 0x1FB01}, {3, 3, 0x1FB02},  {21, 3, 0x258C},  {22, 3, 0x1FB14},
      {42, 3, 0x2590}, {43, 3, 0x1FB28}, {62, 3, 0x1FB3B}, {63, 3, 0x2588},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(block_symbol(c.bits, c.rows), c.ch) << c.bits << " of " << c.rows << " rows";
  }
}

TEST(ColourSgr, EightSixteen256AndDirect) {
  struct {
    int index;
    bool background;
    int colours;
    const char* sgr;
  } cases[] = {
      {15, false, 16, "\x1b[97m"},
      {8, true, 16, "\x1b[100m"},
      {1, false, 16, "\x1b[34m"},
      {4, true, 16, "\x1b[41m"},
      {8, false, 8, "\x1b[37m"},
      {12, true, 8, "\x1b[41m"},
      {15, false, 256, "\x1b[38;5;231m"},
      {7, true, 256, "\x1b[48;5;248m"},
      {6, true, 1 << 24, "\x1b[48;2;170;85;0m"},
      {9, false, 1 << 24, "\x1b[38;2;85;85;255m"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(colour_sgr(c.index, c.background, c.colours), c.sgr)
        << c.index << " in " << c.colours;
  }
}

TEST(SymbolEncoder, ThePictureKeeps4To3OnTheCells) {
  struct {
    int cols, rows, cw, ch;
    int col0, col1, row0, row1;
  } cases[] = {
      {80, 24, 0, 0, 8, 72, 0, 24},  // cells twice as tall as wide: 64 x 24
      {80, 24, 10, 20, 8, 72, 0, 24},
      {100, 40, 6, 13, 0, 100, 2, 37},  // wider than the terminal: bands above and below
      {80, 24, 8, 8, 24, 56, 0, 24},    // square cells
  };
  for (const auto& c : cases) {
    symbol_encoder e(16, block_set::quadrants);
    e.set_size(c.cols, c.rows, c.cw, c.ch);
    EXPECT_EQ(e.col0(), c.col0) << c.cols << "x" << c.rows << " " << c.cw;
    EXPECT_EQ(e.col1(), c.col1) << c.cols << "x" << c.rows << " " << c.cw;
    EXPECT_EQ(e.row0(), c.row0) << c.cols << "x" << c.rows << " " << c.cw;
    EXPECT_EQ(e.row1(), c.row1) << c.cols << "x" << c.rows << " " << c.cw;
  }
}

TEST(SymbolEncoder, AOnePixelOutlineStaysThin) {
  // 80 x 24: the picture is 64 cells of 10 pixels, 24 rows of 20, from column 8.
  screen s(80, 24);
  for (int y = 0; y < screen_height; ++y) s.pixels[y * screen_width + 320] = 15;
  for (int x = 0; x < 200; ++x) s.pixels[240 * screen_width + x] = 15;
  for (block_set blocks : {block_set::quadrants, block_set::sextants, block_set::halves}) {
    const bool sextants = blocks == block_set::sextants;
    symbol_encoder e(16, blocks);
    e.set_size(80, 24, 0, 0);
    // The vertical line: the left half of column 40's cells, nothing beside them.
    for (int row : {0, 5, 23}) {
      EXPECT_EQ(e.look(s, 40, row), (symbol_look{0x258C, 15, 0})) << row;
      EXPECT_EQ(e.look(s, 39, row), (symbol_look{U' ', 0, 0})) << row;
      EXPECT_EQ(e.look(s, 41, row), (symbol_look{U' ', 0, 0})) << row;
    }
    // The horizontal line at the top of row 12: the upper half, or with sextants the
    // upper third, which matches the pixels more closely. Half blocks alone draw both
    // lines the same: their shapes are these.
    EXPECT_EQ(e.look(s, 10, 12), (symbol_look{sextants ? char32_t{0x1FB02} : 0x2580, 15, 0}));
    EXPECT_EQ(e.look(s, 10, 11), (symbol_look{U' ', 0, 0}));
  }
}

TEST(SymbolEncoder, TwoColoursACellTextAsTextAndBlankBorders) {
  screen s(80, 24);
  symbol_encoder e(256, block_set::quadrants);
  e.set_size(80, 24, 0, 0);
  // Cell (8, 0) covers pixels [0, 10) x [0, 20): quadrants of 5 x 10.
  const auto fill = [&](int x0, int y0, std::uint8_t c) {
    for (int y = y0; y < y0 + 10; ++y) {
      for (int x = x0; x < x0 + 5; ++x) s.pixels[y * screen_width + x] = c;
    }
  };
  fill(0, 0, 4);                                            // red
  fill(5, 0, 4);                                            // red
  fill(0, 10, 1);                                           // blue
  fill(5, 10, 12);                                          // bright red: nearer red than blue
  EXPECT_EQ(e.look(s, 8, 0), (symbol_look{0x2596, 1, 4}));  // blue lower left on red
  // Half blocks alone: the lower half in the colour of its quadrants that is not red.
  symbol_encoder halves(256, block_set::halves);
  halves.set_size(80, 24, 0, 0);
  EXPECT_EQ(halves.look(s, 8, 0), (symbol_look{0x2580, 4, 1}));
  s.cell(9, 0) = {'A', true};
  s.cell(10, 0) = {1, true};
  EXPECT_EQ(e.look(s, 9, 0), (symbol_look{U'A', 15, 0}));
  EXPECT_EQ(e.look(s, 10, 0), (symbol_look{0x263A, 15, 0}));  // code page 437's face
  s.cell(2, 0) = {'B', true};                                 // text shows in the border too
  EXPECT_EQ(e.look(s, 2, 0), (symbol_look{U'B', 15, 0}));
  EXPECT_EQ(e.look(s, 3, 0), (symbol_look{}));
}

TEST(SymbolEncoder, OnlyCellsThatLookOtherThanSentAreWritten) {
  screen s(80, 24);
  symbol_encoder e(16, block_set::quadrants);
  e.set_size(80, 24, 0, 0);
  std::string out;
  e.write_row(s, 3, out);
  // All 80 cells: one cursor move, one background and foreground (a blank's too, so
  // that every cell's colours are its own whatever came before), 80 blanks.
  EXPECT_EQ(out, "\x1b[4;1H\x1b[40m\x1b[30m" + std::string(80, ' '));
  out.clear();
  e.write_row(s, 3, out);
  EXPECT_EQ(out, "");
  // One pixel of yellow in cell (20, 3): only that cell, its cursor move and colours.
  s.pixels[(3 * 20 + 1) * screen_width + (20 - 8) * 10 + 1] = 14;
  int r0 = 0, r1 = 0;
  e.rows_of({121, 61, 122, 62}, r0, r1);
  EXPECT_EQ(r0, 3);
  EXPECT_EQ(r1, 4);
  e.write_row(s, 3, out);
  EXPECT_EQ(out, "\x1b[4;21H\x1b[40m\x1b[93m\u2598");
  out.clear();
  e.forget();
  e.write_row(s, 3, out);
  EXPECT_EQ(out, "\x1b[4;1H\x1b[40m\x1b[30m" + std::string(20, ' ') + "\x1b[93m\u2598\x1b[30m" +
                     std::string(59, ' '));
}

}  // namespace
}  // namespace povvesk::display
