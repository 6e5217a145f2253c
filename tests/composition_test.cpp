// Composing the screen into pixels, as the window and the page show it, with a glyph
// table of a few made-up glyphs and colours that name their palette index.
#include "display/composition.h"

#include <gtest/gtest.h>

#include <vector>

namespace povvesk::display {
namespace {

constexpr std::uint32_t outside = 7;  // a pixel compose must not touch

struct fixture {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(screen_width * screen_height, 4);
  std::vector<text_cell> cells;
  int cols, rows;
  std::uint8_t glyphs[256][glyph_height] = {};
  std::array<std::uint32_t, colour_count> colours{};
  std::vector<std::uint32_t> out =
      std::vector<std::uint32_t>(screen_width * screen_height, outside);

  fixture(int c, int r) : cells(static_cast<std::size_t>(c) * r), cols(c), rows(r) {
    for (int i = 0; i < colour_count; ++i) colours[i] = 100 + i;  // 115 ink, 100 paper
    glyphs['A'][0] = 0x81;  // the leftmost and the rightmost pixel of the top row
    glyphs['A'][2] = 0x20;  // the third pixel of the third row
  }
  void write(int col, int row, unsigned char ch) { cells[row * cols + col] = {ch, true}; }
  void compose_area(const area& a) {
    compose({pixels.data(), cells.data(), cols, rows, glyphs}, a, colours, out.data());
  }
  std::uint32_t at(int x, int y) const { return out[y * screen_width + x]; }
};

TEST(Composition, AWrittenCellShowsItsGlyphOnColourZeroInPlaceOfThePicture) {
  fixture f(80, 30);
  f.write(1, 0, 'A');
  f.write(2, 0, ' ');
  f.cells[3] = {'A', false};  // holds a character but is not written: the picture shows
  f.pixels[0] = 9;
  f.compose_area({0, 0, screen_width, screen_height});
  EXPECT_EQ(f.at(0, 0), 109u);  // the picture, in its colour
  EXPECT_EQ(f.at(8, 0), 115u);
  EXPECT_EQ(f.at(9, 0), 100u);
  EXPECT_EQ(f.at(15, 0), 115u);
  EXPECT_EQ(f.at(8, 1), 100u);
  EXPECT_EQ(f.at(10, 2), 115u);
  EXPECT_EQ(f.at(8, 15), 100u);
  for (int y = 0; y < glyph_height; ++y) {
    for (int x = 16; x < 24; ++x)
      ASSERT_EQ(f.at(x, y), 100u) << "a written blank at " << x << "," << y;
    for (int x = 24; x < 32; ++x) ASSERT_EQ(f.at(x, y), 104u) << "unwritten at " << x << "," << y;
  }
  EXPECT_EQ(f.at(8, 16), 104u);  // the cell below is not written
}

TEST(Composition, OnlyTheAreaGivenIsComposedEvenWithinACell) {
  fixture f(80, 30);
  f.write(1, 0, 'A');
  f.compose_area({10, 2, 12, 3});
  EXPECT_EQ(f.at(10, 2), 115u);
  EXPECT_EQ(f.at(11, 2), 100u);
  EXPECT_EQ(f.at(9, 2), outside);
  EXPECT_EQ(f.at(12, 2), outside);
  EXPECT_EQ(f.at(10, 1), outside);
  EXPECT_EQ(f.at(10, 3), outside);
}

TEST(Composition, BeyondTheTextWindowAndTheScreenOnlyThePictureShows) {
  // A text window of 24 rows and 70 columns: rows 24 to 29 and columns 70 to 79 of the
  // screen have no cells.
  fixture f(70, 24);
  f.write(69, 23, 'A');
  f.compose_area({-8, -8, screen_width + 8, screen_height + 8});
  EXPECT_EQ(f.at(69 * 8, 23 * 16), 115u);
  EXPECT_EQ(f.at(70 * 8, 23 * 16), 104u);
  EXPECT_EQ(f.at(0, 24 * 16), 104u);
  EXPECT_EQ(f.at(screen_width - 1, screen_height - 1), 104u);
}

TEST(Composition, PaletteAsPixelsInTheTargetsByteOrder) {
  // Brown is AA 55 00, light blue 55 55 FF.
  EXPECT_EQ(palette_pixels(16, 8, 0)[6], 0xFFAA5500u);  // ARGB, as the window's texture
  EXPECT_EQ(palette_pixels(0, 8, 16)[6], 0xFF0055AAu);  // RGBA bytes, as a canvas's image
  EXPECT_EQ(palette_pixels(0, 8, 16)[9], 0xFFFF5555u);
  EXPECT_EQ(palette_pixels(16, 8, 0)[0], 0xFF000000u);
}

TEST(Composition, TheCursorBlinksEveryHalfSecondUnderItsCell) {
  const struct {
    std::int64_t now;
    bool lit;
    std::int64_t change_in;
  } times[] = {
      {0, true, 500'000'000},
      {499'999'999, true, 1},
      {500'000'000, false, 500'000'000},
      {999'999'999, false, 1},
      {1'000'000'000, true, 500'000'000},
      {1'250'000'000, true, 250'000'000},
  };
  for (const auto& t : times) {
    EXPECT_EQ(cursor_lit(t.now), t.lit) << t.now;
    EXPECT_EQ(cursor_change_in(t.now), t.change_in) << t.now;
  }
  const area a = cursor_area(3, 5);
  EXPECT_EQ((std::array<int, 4>{a.x0, a.y0, a.x1, a.y1}), (std::array<int, 4>{24, 94, 32, 96}));
  const area corner = cursor_area(79, 29);
  EXPECT_EQ((std::array<int, 4>{corner.x0, corner.y0, corner.x1, corner.y1}),
            (std::array<int, 4>{632, 478, 640, 480}));
}

}  // namespace
}  // namespace povvesk::display
