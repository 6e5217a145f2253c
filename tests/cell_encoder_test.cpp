// The terminal's picture in cells, without a terminal: the colour table, the block
// colour choice, the cutting of the picture into blocks, and the look of each cell.
#include "display/terminal/cell_encoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace povvesk::display {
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

TEST(BlockColour, ASecondColourCountsWhereverItIsInTheBlock) {
  // One pixel of colour 2 at the block's top left, and two of colour 9 at column x of
  // rows y and y + 1: 9 wins where that column is in the block. The pixels are read
  // eight at a time where the block is wide enough and one by one at its right end.
  struct {
    int x0, x1, x, y;
    std::uint8_t colour;
  } cases[] = {
      {0, 8, 7, 8, 9},    {0, 8, 8, 8, 2},    {0, 8, 1, 0, 9},    {8, 21, 20, 0, 9},
      {8, 21, 13, 5, 9},  {8, 21, 21, 5, 2},  {5, 8, 7, 3, 9},    {5, 8, 4, 3, 2},
      {16, 32, 31, 8, 9}, {16, 32, 24, 0, 9}, {16, 32, 15, 0, 2},
  };
  for (const auto& c : cases) {
    screen s(80, 24);
    s.pixels[static_cast<std::size_t>(c.x0)] = 2;
    for (int y = c.y; y < c.y + 2; ++y)
      s.pixels[static_cast<std::size_t>(y) * screen_width + c.x] = 9;
    EXPECT_EQ(block_colour(s, c.x0, 0, c.x1, 10), c.colour) << c.x0 << "-" << c.x1 << " at " << c.x;
  }
  // Only the palette index of a pixel counts (its low four bits).
  screen s(80, 24);
  s.pixels[0] = 2;
  s.pixels[3] = 0x19;
  s.pixels[screen_width + 3] = 0x29;
  EXPECT_EQ(block_colour(s, 0, 0, 8, 10), 9);
  s.pixels[3] = s.pixels[screen_width + 3] = 0x10;  // background
  EXPECT_EQ(block_colour(s, 0, 0, 8, 10), 2);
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

// A screen whose picture is the upper half red (palette 4) and the lower half blue (1)
// in the first cell of a 80 x 24 terminal, with text written in the second cell.
TEST(CellEncoder, EachModeShowsTheTwoBlocksOrTheText) {
  screen s(80, 24);
  // Cells are 8 x 20 pixels; the blocks of cell (0, 0) are rows 0-9 and 10-19.
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 8; ++x) s.pixels[y * screen_width + x] = y < 10 ? 4 : 1;
  }
  for (int y = 0; y < 10; ++y) s.pixels[y * screen_width + 8] = 4;  // cell (1, 0)'s top
  s.cell(1, 0) = {'A', true};
  s.cell(2, 0) = {0x82, true};  // beyond ASCII
  struct {
    picture_mode mode;
    int colours;
    cell_look picture, text, other;
  } cases[] = {
      {picture_mode::half_blocks, 16, {upper_half_block, 1, 4}, {'A', 15, 0}, {'?', 15, 0}},
      {picture_mode::half_blocks, 8, {upper_half_block, 1, 4}, {'A', 7, 0}, {'?', 7, 0}},
      // One block a cell: 20 rows of which 10 red and 10 blue, a tie: the lower index.
      {picture_mode::colour_cells, 16, {' ', 4, 4}, {'A', 15, 0}, {'?', 15, 0}},
      {picture_mode::mono_half_blocks, 0, {full_block, 0, 0}, {'A', 0, 0}, {'?', 0, 0}},
      {picture_mode::mono_cells, 0, {'#', 0, 0}, {'A', 0, 0}, {'?', 0, 0}},
  };
  for (const auto& c : cases) {
    cell_encoder e(c.mode, c.colours);
    e.set_size(80, 24);
    const int mode = static_cast<int>(c.mode);
    EXPECT_EQ(e.look(s, 0, 0), c.picture) << mode << " " << c.colours;
    EXPECT_EQ(e.look(s, 1, 0), c.text) << mode << " " << c.colours;
    EXPECT_EQ(e.look(s, 2, 0), c.other) << mode << " " << c.colours;
  }
  cell_encoder e(picture_mode::mono_half_blocks, 0);
  e.set_size(80, 24);
  s.cell(1, 0) = {};  // unwritten: the red top block shows
  EXPECT_EQ(e.look(s, 1, 0), (cell_look{upper_half_block, 0, 0}));
  EXPECT_EQ(e.look(s, 5, 5), (cell_look{' ', 0, 0}));
}

TEST(CellEncoder, TakesTheColoursOfTheCellOnTheLeftWhereTheLookAllows) {
  const cell_encoder e(picture_mode::half_blocks, 16);
  const cell_look red_over_blue{upper_half_block, 1, 4};
  struct {
    cell_look want;
    std::vector<cell_look> left;  // none or one
    cell_look settled;
  } cases[] = {
      // A blank takes the foreground on its left, or any other than its background.
      {{' ', 4, 4}, {red_over_blue}, {' ', 1, 4}},
      {{' ', 1, 1}, {red_over_blue}, {' ', 0, 1}},  // not its own colour
      {{' ', 0, 0}, {}, {' ', 7, 0}},
      {{' ', 3, 3}, {}, {' ', 0, 3}},
      // Blue over red after red over blue: a lower half block in the same colours.
      {{upper_half_block, 4, 1}, {red_over_blue}, {lower_half_block, 1, 4}},
      {{upper_half_block, 4, 2}, {red_over_blue}, {upper_half_block, 4, 2}},
      {{'A', 15, 0}, {red_over_blue}, {'A', 15, 0}},
  };
  for (const auto& c : cases) {
    const cell_look got = e.settled(c.want, c.left.empty() ? nullptr : &c.left[0]);
    EXPECT_EQ(got, c.settled) << static_cast<int>(c.want.ch) << " " << c.want.fg << "/"
                              << c.want.bg;
  }
  // Without colours nothing changes.
  const cell_encoder mono(picture_mode::mono_cells, 0);
  EXPECT_EQ(mono.settled({'#', 0, 0}, nullptr), (cell_look{'#', 0, 0}));
}

TEST(CellEncoder, FindsTheCellsOfAChangedArea) {
  cell_encoder e(picture_mode::half_blocks, 16);
  e.set_size(80, 24);  // cells of 8 x 20 pixels
  struct {
    area a;
    int c0, r0, c1, r1;
  } cases[] = {
      {{0, 0, 1, 1}, 0, 0, 1, 1},
      {{7, 19, 9, 21}, 0, 0, 2, 2},
      {{0, 0, 640, 480}, 0, 0, 80, 24},
      {{639, 479, 640, 480}, 79, 23, 80, 24},
  };
  for (const auto& c : cases) {
    int c0 = -1, r0 = -1, c1 = -1, r1 = -1;
    e.cells_of(c.a, c0, r0, c1, r1);
    EXPECT_EQ(std::vector<int>({c0, r0, c1, r1}), std::vector<int>({c.c0, c.r0, c.c1, c.r1}))
        << c.a.x0 << "," << c.a.y0 << " " << c.a.x1 << "," << c.a.y1;
  }
  e.set_size(60, 20);  // after a resize: cells of 10.67 x 24
  int c0 = -1, r0 = -1, c1 = -1, r1 = -1;
  e.cells_of({639, 479, 640, 480}, c0, r0, c1, r1);
  EXPECT_EQ(std::vector<int>({c0, r0, c1, r1}), std::vector<int>({59, 19, 60, 20}));
}

}  // namespace
}  // namespace povvesk::display
