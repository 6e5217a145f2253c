// What changed on the screen since the backend last looked, and UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/screen.h"
#include "display/utf8.h"

namespace povvesk::display {
namespace {

// Checks two separate things: the record of what changed on the screen, and the UTF-8 decoder and
// encoder. A new record starts with everything marked, so the tests that look at particular marks
// call `take()` once first to clear it. Marks then gather, rows as flags and pixels as one
// bounding area, until the next `take()` hands them over and leaves the record empty. The UTF-8
// tests share no state with these.
std::vector<bool> rows_of(const screen_changes::marks& m, int rows) {
  std::vector<bool> out;
  for (int r = 0; r < rows; ++r) out.push_back(m.row(r));
  return out;
}

TEST(ScreenChanges, ANewScreenIsAllChangedAndATakeStartsAfresh) {
  screen_changes changes(3);
  ASSERT_TRUE(changes.any());
  const screen_changes::marks first = changes.take();
  EXPECT_EQ(rows_of(first, 3), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(first.pixels.x1, screen_width);
  EXPECT_EQ(first.pixels.y1, screen_height);
  EXPECT_FALSE(changes.any());
  const screen_changes::marks second = changes.take();
  EXPECT_EQ(rows_of(second, 3), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(second.pixels.empty());
}

TEST(ScreenChanges, MarksOfRowsAndPixelsGatherUntilTaken) {
  screen_changes changes(4);
  // Without this the marks of the new screen would still stand and hide what the calls below add.
  changes.take();
  changes.cell(2);
  changes.pixels(10, 20, 30, 40);
  changes.pixels(600, 5, 700, 6);  // beyond the right edge: clipped to the screen
  // Marking a row twice must leave it marked, not toggle it.
  changes.cell(2);
  ASSERT_TRUE(changes.any());
  const screen_changes::marks m = changes.take();
  EXPECT_EQ(rows_of(m, 4), (std::vector<bool>{false, false, true, false}));
  // The union takes the smallest x0 and y0 and the largest x1 and y1: y0 is 5 from the second
  // area, y1 is 40 from the first.
  EXPECT_EQ(m.pixels.x0, 10);
  EXPECT_EQ(m.pixels.y0, 5);
  EXPECT_EQ(m.pixels.x1, screen_width);
  EXPECT_EQ(m.pixels.y1, 40);
  EXPECT_FALSE(m.row(4));  // a row beyond the window is never marked
}

// A union that grew only to the right and downwards would fail here. In "left", x0 falls from 400
// to 10 while y0 stays 100, the smaller of 100 and 105.
TEST(ScreenChanges, TheUnionHoldsAreasMarkedLeftOfAndAboveEarlierOnes) {
  struct {
    const char* name;
    area first, second, both;
  } cases[] = {
      {"left", {400, 100, 420, 120}, {10, 105, 30, 110}, {10, 100, 420, 120}},
      {"above", {100, 300, 140, 310}, {110, 20, 120, 40}, {100, 20, 140, 310}},
      {"left and above", {500, 400, 600, 450}, {5, 6, 7, 8}, {5, 6, 600, 450}},
      {"inside", {10, 10, 300, 300}, {50, 60, 70, 80}, {10, 10, 300, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screen_changes changes(2);
    changes.take();
    changes.pixels(c.first.x0, c.first.y0, c.first.x1, c.first.y1);
    changes.pixels(c.second.x0, c.second.y0, c.second.x1, c.second.y1);
    const area got = changes.take().pixels;
    EXPECT_EQ(got.x0, c.both.x0);
    EXPECT_EQ(got.y0, c.both.y0);
    EXPECT_EQ(got.x1, c.both.x1);
    EXPECT_EQ(got.y1, c.both.y1);
  }
}

TEST(ScreenChanges, PixelsWhollyOffTheScreenAreNoChange) {
  screen_changes changes(2);
  changes.take();
  changes.pixels(-20, -20, -5, -5);
  // x1 and y1 are exclusive, so an area starting at x = screen_width has no column on the screen.
  changes.pixels(screen_width, 0, screen_width + 9, 9);
  EXPECT_FALSE(changes.any());
  EXPECT_TRUE(changes.take().pixels.empty());
}

TEST(ScreenChanges, AllCellsAndAResizeMarkEveryRow) {
  screen_changes changes(3);
  changes.take();
  changes.all_cells();
  EXPECT_EQ(rows_of(changes.take(), 3), (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(changes.any());
  // The row count grows from 3 to 5, and the two new rows must come marked as well.
  changes.resize(5);
  const screen_changes::marks m = changes.take();
  EXPECT_EQ(rows_of(m, 5), (std::vector<bool>(5, true)));
  EXPECT_EQ(m.pixels.x1 - m.pixels.x0, screen_width);  // the whole picture too
}

TEST(Utf8, DecodesWhatTheKeyboardsHandOver) {
  const struct {
    std::string text;
    std::vector<long> chars;  // -1: no character there
  } cases[] = {
      {"a", {'a'}},
      {"\xC3\xA9", {0xE9}},  // é
      {"\xE2\x82\xAC"
       "b",
       {0x20AC, 'b'}},                  // € and b
      {"\xF0\x9F\x98\x80", {0x1F600}},  // an emoji
      {"\x80x", {-1, 'x'}},             // a stray continuation byte
      {"\xC3", {-1}},                   // cut short at the end
      {"\xE2\x82x", {-1, 'x'}},         // cut short before another character
      {"\xF8\x80", {-1, -1}},           // no lead byte beyond 0xF7
  };
  for (const auto& c : cases) {
    std::vector<long> got;
    // No increment here: `next_utf8` moves `i` on, and must do so on a failure too or the loop
    // would not end. For "\xE2\x82x" the cut-short sequence takes two bytes and gives one -1, then
    // 'x' follows.
    for (std::size_t i = 0; i < c.text.size();) {
      char32_t ch = 0;
      got.push_back(next_utf8(c.text, i, ch) ? static_cast<long>(ch) : -1);
    }
    EXPECT_EQ(got, c.chars) << c.text;
  }
}

TEST(Utf8, EncodesEachLength) {
  std::string out;
  // One character each of 1, 2, 3 and 4 bytes, appended to the same string, so earlier output must
  // be kept.
  for (char32_t ch : {U'A', U'\u00E9', U'\u2591', U'\U0001F600'}) append_utf8(out, ch);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x96\x91\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace povvesk::display
