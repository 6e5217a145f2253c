// The terminal backend's pieces that need no terminal: the colour table, the block
// colour choice, the cutting of the picture into blocks, and the key codes.
#include "display/terminal_backend.h"

#include <gtest/gtest.h>

#include <vector>

#define NCURSES_NOMACROS 1
#include <curses.h>

namespace povvesk::display::terminal {
namespace {

TEST(TerminalColour, MapsThePaletteToTheTerminalsColours) {
  // Palette: black blue green cyan red magenta brown light-grey, then the bright ones.
  const int sixteen[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  const int eight[16] = {0, 4, 2, 6, 1, 5, 3, 7, 7, 4, 2, 6, 1, 5, 3, 7};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(terminal_colour(i, 16), sixteen[i]) << i;
    EXPECT_EQ(terminal_colour(i, 256), sixteen[i]) << i;
    EXPECT_EQ(terminal_colour(i, 8), eight[i]) << i;
  }
}

TEST(PictureMode, FollowsWhatTheTerminalCanDo) {
  struct {
    int colours, pairs;
    bool utf8;
    picture_mode mode;
  } cases[] = {
      {256, 65536, true, picture_mode::half_blocks},
      {16, 256, true, picture_mode::half_blocks},
      {8, 64, true, picture_mode::half_blocks},  // 8 colours: still two blocks a cell
      {8, 64, false, picture_mode::colour_cells},
      {8, 32, true, picture_mode::mono_half_blocks},  // too few pairs for every combination
      {0, 0, true, picture_mode::mono_half_blocks},
      {0, 0, false, picture_mode::mono_cells},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_mode(c.colours, c.pairs, c.utf8), c.mode)
        << c.colours << " colours, " << c.pairs << " pairs, utf8 " << c.utf8;
  }
}

TEST(BlockColour, AThinOutlineWinsOverTheBackground) {
  screen s(80, 24);
  // One pixel of 15 in an 8 x 10 block of background.
  s.pixels[3 * screen_width + 5] = 15;
  EXPECT_EQ(block_colour(s, 0, 0, 8, 10), 15);
  EXPECT_EQ(block_colour(s, 8, 0, 16, 10), 0);  // the block beside it is empty
  // The most frequent colour other than the background wins; a tie goes to the lower.
  for (int x = 0; x < 8; ++x) s.pixels[5 * screen_width + x] = 4;
  EXPECT_EQ(block_colour(s, 0, 0, 8, 10), 4);
  for (int x = 0; x < 8; ++x) s.pixels[6 * screen_width + x] = 12;
  EXPECT_EQ(block_colour(s, 0, 0, 8, 10), 4);  // 8 of each: the lower index
  s.pixels[7 * screen_width] = 12;
  EXPECT_EQ(block_colour(s, 0, 0, 8, 10), 12);
  EXPECT_EQ(block_colour(s, 0, 5, 8, 6), 4);  // only the rows asked for count
}

TEST(BlockEdges, CutThePictureIntoBlocksOfEveryPixel) {
  struct {
    int length, blocks;
    std::vector<int> edges;
  } cases[] = {
      {640, 80, {}},  // checked below: 8 pixels each
      {480, 48, {}},
      {480, 7, {0, 68, 137, 205, 274, 342, 411, 480}},
      {10, 3, {0, 3, 6, 10}},
  };
  for (const auto& c : cases) {
    std::vector<int> edges(static_cast<std::size_t>(c.blocks) + 1);
    block_edges(c.length, c.blocks, edges.data());
    EXPECT_EQ(edges.front(), 0);
    EXPECT_EQ(edges.back(), c.length);
    for (int b = 0; b < c.blocks; ++b) EXPECT_LT(edges[b], edges[b + 1]) << b;
    if (!c.edges.empty()) {
      EXPECT_EQ(edges, c.edges);
    }
    if (c.length % c.blocks == 0) {
      for (int b = 0; b <= c.blocks; ++b) {
        EXPECT_EQ(edges[b], b * (c.length / c.blocks));
      }
    }
  }
}

TEST(KeyCodes, KeysWithoutACharacterGiveZeroThenTheirDosCode) {
  struct {
    int key;
    int first, second;
  } cases[] = {
      {KEY_UP, 0, 72},
      {KEY_DOWN, 0, 80},
      {KEY_LEFT, 0, 75},
      {KEY_RIGHT, 0, 77},
      {KEY_HOME, 0, 71},
      {KEY_END, 0, 79},
      {KEY_PPAGE, 0, 73},
      {KEY_NPAGE, 0, 81},
      {KEY_IC, 0, 82},
      {KEY_DC, 0, 83},
      {KEY_F(1), 0, 59},
      {KEY_F(10), 0, 68},
      {KEY_F(11), 0, 133},
      {KEY_F(12), 0, 134},
      {KEY_ENTER, 13, -1},
      {KEY_BACKSPACE, 8, -1},
      // Not keys: the program never sees them.
      {KEY_RESIZE, -1, -1},
      {KEY_MOUSE, -1, -1},
      {KEY_F(20), -1, -1},
  };
  for (const auto& c : cases) {
    const dos_key k = dos_code_for_curses_key(c.key);
    EXPECT_EQ(k.first, c.first) << c.key;
    EXPECT_EQ(k.second, c.second) << c.key;
  }
}

TEST(KeyCodes, CharactersKeepTheirCodes) {
  struct {
    unsigned int ch;
    int code;
  } cases[] = {
      {'W', 'W'}, {'q', 'q'}, {13, 13},     {9, 9},        {27, 27},
      {8, 8},     {127, 8},   {0xE9, 0xE9}, {0x20AC, '?'},  // beyond what one DOS code holds
  };
  for (const auto& c : cases) EXPECT_EQ(dos_code_for_char(c.ch), c.code) << c.ch;
}

}  // namespace
}  // namespace povvesk::display::terminal
