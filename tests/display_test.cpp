#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include "display/backend.h"
#include "display/console.h"
#include "display/graphics.h"
#include "display/scripted_backend.h"

namespace povvesk {
namespace {

using display::active_screen;
using display::script;

class Display : public ::testing::Test {
 protected:
  void SetUp() override { open(); }
  void TearDown() override { closegraph(); }
  void open(int cols = 80, int rows = 25) {
    closegraph();
    display::use_backend(std::make_unique<display::scripted_backend>(keys_, cols, rows));
    int driver = 0, mode = 0;
    registerbgidriver(&EGAVGA_driver);
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), 0);
    ASSERT_NE(active_screen(), nullptr);
  }
  display::screen& scr() { return *active_screen(); }
  std::string row(int r) { return scr().row_text(r - 1); }  // rows counted from 1
  int pixel(int x, int y) { return scr().pixel(x, y); }

  std::shared_ptr<script> keys_ = std::make_shared<script>();
};

TEST_F(Display, ScreenSizeAndColours) {
  EXPECT_EQ(getmaxx(), 639);
  EXPECT_EQ(getmaxy(), 479);
  EXPECT_EQ(getmaxcolor(), 15);
}

TEST_F(Display, GotoxyOutsideTheWindowKeepsTheCursor) {
  gotoxy(5, 3);
  for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {81, 1}, {1, 26}}) gotoxy(x, y);
  con_puts("x");
  EXPECT_EQ(row(3).substr(0, 6), "    x ");
  gotoxy(80, 25);
  EXPECT_EQ(scr().cursor_col, 79);
  EXPECT_EQ(scr().cursor_row, 24);
}

TEST_F(Display, ControlCharactersOfOutput) {
  gotoxy(1, 1);
  con_printf("%4d Units\r", 12);
  con_printf("ab");
  EXPECT_EQ(row(1).substr(0, 10), "ab12 Units");  // the tail of the longer text stays
  con_printf("\nnext\n");
  EXPECT_EQ(row(2).substr(0, 5), "next ");
  EXPECT_EQ(scr().cursor_col, 0);
  EXPECT_EQ(scr().cursor_row, 2);
  EXPECT_EQ(row(1).substr(0, 10), "ab12 Units");  // a line feed clears nothing
  con_printf("\a\a");
  EXPECT_EQ(keys_->bells, 2);
}

// A line with a number written where it reaches the end of its row wraps as any text
// does, and the same line written again at the start of a row is the same text.
TEST_F(Display, NumberedLineAtTheEndOfARowWraps) {
  gotoxy(75, 1);
  EXPECT_EQ(con_printf("%4d Units\r", 4999), 11);
  EXPECT_EQ(row(1).substr(74, 6), "4999 U");
  EXPECT_EQ(row(2).substr(0, 5), "nits ");
  EXPECT_EQ(scr().cursor_col, 0);
  EXPECT_EQ(scr().cursor_row, 1);
  gotoxy(1, 3);
  con_printf("%4d Units\r", -7);
  gotoxy(1, 3);
  EXPECT_EQ(con_printf("%4d Units\r", -7), 11);
  EXPECT_EQ(row(3).substr(0, 11), "  -7 Units ");
  EXPECT_EQ(scr().cursor_col, 0);
  EXPECT_EQ(scr().cursor_row, 2);
}

// Whole-number conversions go through the console's own formatter, everything else
// through the C library's: both must give the C library's text.
TEST_F(Display, FormattedOutputMatchesTheCLibrary) {
  int cases = 0;
#define POVVESK_CHECK_FORMAT(...)                                             \
  do {                                                                        \
    char expected[128];                                                       \
    const int length = std::snprintf(expected, sizeof expected, __VA_ARGS__); \
    gotoxy(1, 1);                                                             \
    con_puts(std::string(79, ' ').c_str());                                   \
    gotoxy(1, 1);                                                             \
    EXPECT_EQ(con_printf(__VA_ARGS__), length) << #__VA_ARGS__;               \
    EXPECT_EQ(row(1).substr(0, length), expected) << #__VA_ARGS__;            \
    ++cases;                                                                  \
  } while (false)
  POVVESK_CHECK_FORMAT("%4d Units", 7);
  POVVESK_CHECK_FORMAT("%4d Units", 4999);
  POVVESK_CHECK_FORMAT("%4d Units", 12345);
  POVVESK_CHECK_FORMAT("%4d", -12);
  POVVESK_CHECK_FORMAT("[%-d] %d", 0, -2147483647 - 1);
  POVVESK_CHECK_FORMAT("%-6d|%6d|%d", -5, 2147483647, 10);
  POVVESK_CHECK_FORMAT("100%% %d%%", 3);
  POVVESK_CHECK_FORMAT("#%d after %d tries", 3685, 12000);
  POVVESK_CHECK_FORMAT("%-3g to %-7.4lf", 639.0, 0.01);
  POVVESK_CHECK_FORMAT("%d=%s", 2, "Spherical");
  POVVESK_CHECK_FORMAT("%40d|", 1);
#undef POVVESK_CHECK_FORMAT
  EXPECT_EQ(cases, 11);
}

// Writing the same text again at the same place skips the cells only while nothing has
// changed them: after each kind of change, the rewrite must show the text again.
TEST_F(Display, RewrittenTextShowsAfterEveryChangeToTheCells) {
  struct change {
    const char* what;
    const char* answer;  // the next answer line, for changes that read one
    void (*before)();    // before the first writes
    void (*make)();      // between them and the last
  };
  const change changes[] = {
      {"other text", "", [] {},
       [] {
         gotoxy(1, 3);
         con_puts("xyz");
       }},
      {"a cleared screen", "", [] {}, [] { cleardevice(); }},
      {"a scroll", "",
       [] {
         gotoxy(1, 4);
         con_puts("zz");
       },
       [] {
         // An empty answer on the last row: its line end scrolls and writes nothing.
         gotoxy(1, 25);
         char buf[8];
         con_gets(buf, sizeof buf);
       }},
      {"an echoed answer", "qq", [] {},
       [] {
         gotoxy(1, 3);
         char buf[8];
         con_gets(buf, sizeof buf);
       }},
  };
  // Written as a format and as plain text, which is told by another check.
  const std::pair<const char*, int (*)()> writes[] = {
      {"con_printf", [] { return con_printf("ab\r"); }},
      {"con_puts", [] { return con_puts("ab\r"); }},
  };
  for (const auto& [how, write] : writes) {
    for (const change& c : changes) {
      keys_ = std::make_shared<script>();
      keys_->answer(c.answer);
      open();
      c.before();
      for (int i = 0; i < 3; ++i) {
        gotoxy(1, 3);
        EXPECT_EQ(write(), 3);
      }
      c.make();
      gotoxy(1, 3);
      write();
      EXPECT_EQ(row(3).substr(0, 2), "ab") << how << ", " << c.what;
      EXPECT_EQ(scr().cursor_col, 0) << how << ", " << c.what;
      EXPECT_EQ(scr().cursor_row, 2) << how << ", " << c.what;
    }
  }
}

// A backend that records the refreshes it is asked for.
class recording_backend final : public display::backend {
 public:
  explicit recording_backend(std::vector<std::string>& log) : log_(log) {}
  int text_cols() const override { return 80; }
  int text_rows() const override { return 25; }
  void present(display::screen& s, bool urgent) override {
    log_.push_back("present " + std::to_string(urgent) + " \"" + s.row_text(2).substr(0, 4) +
                   "\" cursor " + std::to_string(s.cursor_col));
  }
  int read_key(bool) override { return key_end; }
  bool read_line(std::string&, display::line_echo&) override { return false; }
  void bell() override {}
  void close() override {}

 private:
  std::vector<std::string>& log_;
};

// The first write of a text asks for a refresh that may be skipped; the same text
// written again at the same place, however it is written, changes nothing and asks for
// nothing, also after drawing, which changes no cell.
TEST_F(Display, RewrittenTextAsksTheBackendForNothing) {
  std::vector<std::string> log;
  closegraph();
  display::use_backend(std::make_unique<recording_backend>(log));
  int driver = 0, mode = 0;
  initgraph(&driver, &mode, "");
  ASSERT_EQ(graphresult(), 0);
  gotoxy(1, 3);
  con_puts("ab \r");
  EXPECT_EQ(log, std::vector<std::string>{"present 0 \"ab  \" cursor 0"});
  for (int i = 0; i < 4; ++i) {
    circle(8, 40, 5);
    log.clear();
    gotoxy(1, 3);
    if (i % 2 == 0) {
      EXPECT_EQ(con_puts("ab \r"), 4);
    } else {
      EXPECT_EQ(con_printf("ab \r"), 4);
    }
    EXPECT_TRUE(log.empty()) << "write " << i << ": " << log.front();
    EXPECT_EQ(scr().cursor_col, 0);
  }
}

// A format that reads like the last text written is still a format.
TEST_F(Display, RewriteIsNotTakenForAFormatThatLooksTheSame) {
  gotoxy(1, 3);
  con_printf("%%s\r");  // writes "%s"
  gotoxy(1, 3);
  EXPECT_EQ(con_printf("%s\r", "abc"), 4);
  EXPECT_EQ(row(3).substr(0, 3), "abc");
  gotoxy(1, 3);
  con_printf("a%cb", 0);  // a NUL in the cells
  gotoxy(1, 3);
  EXPECT_EQ(con_printf("a"), 1);
  EXPECT_EQ(scr().cursor_col, 1);
}

// A numbered format is known by its address and its characters: the same buffer
// holding another format, one character shorter or longer or with another width, is
// read again, and the same format again at another address is the same line.
TEST_F(Display, NumberedFormatInTheSameBufferIsReadAgain) {
  char format[32];
  const struct {
    const char* text;
    int value;
    const char* shows;  // the start of row 1 afterwards
  } steps[] = {
      {"%4d Units\r", 7, "   7 Units   "},    {"%4d Units\r", 8, "   8 Units   "},
      {"%4d Unit\r", 9, "   9 Units   "},     {"%6d Units\r", 10, "    10 Units "},
      {"%-4d Units!\r", 11, "11   Units!s "}, {"%4d Units\r\r", 12, "  12 Units!s "},
      {"%4d Units\r", 13, "  13 Units!s "},   {"x%dx\r", 14, "x14x Units!s "},
  };
  gotoxy(1, 1);
  for (const auto& step : steps) {
    std::strcpy(format, step.text);
    gotoxy(1, 1);
    char expected_count[32];
    EXPECT_EQ(con_printf(format, step.value),
              std::snprintf(expected_count, sizeof expected_count, step.text, step.value))
        << step.text;
    EXPECT_EQ(row(1).substr(0, std::strlen(step.shows)), step.shows) << step.text;
    EXPECT_EQ(scr().cursor_col, 0) << step.text;
  }
  // The literal at another address, after the buffer's.
  gotoxy(1, 1);
  con_printf("%4d Units\r", 4999);
  EXPECT_EQ(row(1).substr(0, 13), "4999 Units!s ");
}

// Before any text is written the console's check of the cursor reads a place outside
// every window: a gotoxy there does nothing, and the first text is written.
TEST_F(Display, FirstCursorMoveAndTextBeforeAnyOther) {
  gotoxy(-1, -1);
  EXPECT_EQ(scr().cursor_col, 0);
  EXPECT_EQ(scr().cursor_row, 0);
  gotoxy(1, 3);
  EXPECT_EQ(scr().cursor_row, 2);
  EXPECT_EQ(con_puts("       \r"), 8);
  EXPECT_EQ(row(3).substr(0, 8), "        ");
  EXPECT_TRUE(scr().cell(0, 2).written);
  EXPECT_EQ(scr().cursor_col, 0);
}

TEST_F(Display, TextWrapsAndScrollsAtTheBottom) {
  gotoxy(79, 25);
  con_puts("abc");
  EXPECT_EQ(row(24).substr(78, 2), "ab");
  EXPECT_EQ(row(25).substr(0, 2), "c ");
}

// A text window of another size is laid out as a fresh start at that size would have
// written it since the screen was last cleared: long lines wrap at the new width, a
// cursor placement outside the new window is ignored, an answer's echo goes on.
TEST_F(Display, AResizedTextWindowIsWrittenAgainAtItsNewSize) {
  keys_->resize(40, 10).answer("42").resize(80, 25).key('k');
  con_puts("before the clearing");
  cleardevice();
  con_printf("\nfirst line\n");
  con_printf("%s\n", std::string(50, 'x').c_str());
  gotoxy(1, 20);
  con_puts("far");
  char buf[8];
  ASSERT_TRUE(con_gets(buf, sizeof buf));  // resized to 40 x 10 as it starts
  EXPECT_STREQ(buf, "42");
  ASSERT_EQ(scr().cols, 40);
  ASSERT_EQ(scr().rows, 10);
  const std::vector<std::string> small = {
      std::string(40, ' '),           "first line" + std::string(30, ' '),
      std::string(40, 'x'),           std::string(10, 'x') + std::string(30, ' '),
      "far42" + std::string(35, ' '),  // row 20 is not in a window of 10 rows
  };
  for (std::size_t r = 0; r < small.size(); ++r) EXPECT_EQ(row(static_cast<int>(r) + 1), small[r]);
  for (int r = 6; r <= 10; ++r) EXPECT_EQ(row(r), std::string(40, ' ')) << r;
  EXPECT_EQ(scr().cursor_col, 0);
  EXPECT_EQ(scr().cursor_row, 5);

  getch();  // resized back to 80 x 25 as it waits
  ASSERT_EQ(scr().cols, 80);
  EXPECT_EQ(row(3), std::string(50, 'x') + std::string(30, ' '));
  EXPECT_EQ(row(4), std::string(80, ' '));
  EXPECT_EQ(row(20), "far42" + std::string(75, ' '));
  EXPECT_EQ(scr().cursor_col, 0);
  EXPECT_EQ(scr().cursor_row, 20);
}

TEST_F(Display, ClearingKeepsTheCursor) {
  gotoxy(10, 4);
  con_puts("hello");
  circle(100, 100, 10);
  cleardevice();
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), std::string(80, ' '));
  EXPECT_EQ(pixel(110, 100), 0);
  con_puts("x");
  EXPECT_EQ(row(4)[14], 'x');
}

TEST_F(Display, CircleOutlineIsClippedAtTheEdges) {
  circle(100, 100, 10);
  for (auto [x, y] : {std::pair{110, 100}, {90, 100}, {100, 110}, {100, 90}}) {
    EXPECT_EQ(pixel(x, y), 15) << x << "," << y;
  }
  EXPECT_EQ(pixel(100, 100), 0);
  circle(0, 0, 20);  // mostly off screen
  circle(639, 479, 75);
  EXPECT_EQ(pixel(20, 0), 15);
  EXPECT_EQ(pixel(639, 404), 15);
  circle(300, 300, 0);
  EXPECT_EQ(pixel(300, 300), 15);
}

// A circle wholly on the screen is drawn without clipping tests: it must be the same
// outline as one that is clipped, point for point.
TEST_F(Display, CircleOnTheScreenIsTheClippedOutlineMoved) {
  circle(300, 200, 40);  // on the screen
  circle(20, 400, 40);   // over the left edge
  int compared = 0;
  for (int dy = -40; dy <= 40; ++dy) {
    for (int dx = -40; dx <= 40; ++dx) {
      if (20 + dx < 0) continue;
      ASSERT_EQ(pixel(300 + dx, 200 + dy), pixel(20 + dx, 400 + dy)) << dx << "," << dy;
      ++compared;
    }
  }
  EXPECT_GT(compared, 4000);
  // Touching every edge from inside: the outermost points land on the last pixels.
  cleardevice();
  circle(10, 10, 10);
  circle(629, 469, 10);
  for (auto [x, y] : {std::pair{0, 10}, {20, 10}, {10, 0}, {10, 20}, {639, 469}, {629, 479}}) {
    EXPECT_EQ(pixel(x, y), 15) << x << "," << y;
  }
}

TEST_F(Display, FilledDiscHasItsColourInsideAndTheOutlineAround) {
  setfillstyle(1, 4);
  fillellipse(200, 200, 20, 20);
  EXPECT_EQ(pixel(200, 200), 4);
  EXPECT_EQ(pixel(210, 205), 4);
  EXPECT_EQ(pixel(220, 200), 15);
  EXPECT_EQ(pixel(200, 180), 15);
  EXPECT_EQ(pixel(222, 200), 0);
  EXPECT_EQ(pixel(215, 215), 0);  // outside the disc, inside its box
  setfillstyle(1, 2);
  fillellipse(630, 5, 30, 30);  // clipped, no fault
  EXPECT_EQ(pixel(639, 5), 2);
}

TEST_F(Display, FrameAlongTheEdges) {
  rectangle(0, 0, getmaxx(), getmaxy());
  for (auto [x, y] : {std::pair{0, 0},
                      {639, 0},
                      {0, 479},
                      {639, 479},
                      {320, 0},
                      {0, 240},
                      {639, 240},
                      {320, 479}}) {
    EXPECT_EQ(pixel(x, y), 15) << x << "," << y;
  }
  EXPECT_EQ(pixel(1, 1), 0);
}

TEST_F(Display, WaitingKeyStaysUntilTaken) {
  keys_->key_waiting('x').key('y');
  EXPECT_NE(kbhit(), 0);
  EXPECT_NE(kbhit(), 0);
  EXPECT_EQ(getch(), 'x');
  EXPECT_EQ(kbhit(), 0);  // 'y' comes only to a wait
  EXPECT_EQ(getch(), 'y');
  EXPECT_EQ(getch(), key_end);  // nothing more can come
}

TEST_F(Display, LineInputEchoesAndKeepsAtMostTheBuffer) {
  keys_->answer("42").answer(std::string(300, '7'));
  gotoxy(1, 2);
  con_puts("Choice [1] : ");
  char buf[200] = "old";
  ASSERT_TRUE(con_gets(buf, sizeof buf));
  EXPECT_STREQ(buf, "42");
  EXPECT_EQ(row(2).substr(0, 16), "Choice [1] : 42 ");
  EXPECT_EQ(scr().cursor_col, 0);
  EXPECT_EQ(scr().cursor_row, 2);
  ASSERT_TRUE(con_gets(buf, sizeof buf));
  EXPECT_EQ(std::string(buf), std::string(199, '7'));
  std::strcpy(buf, "kept");
  EXPECT_FALSE(con_gets(buf, sizeof buf));  // end of input
  EXPECT_STREQ(buf, "kept");
}

TEST_F(Display, ScreenAtEachWaitIsKept) {
  keys_->key('k');
  gotoxy(1, 3);
  con_puts("<W>rite");
  getch();
  ASSERT_EQ(keys_->key_waits.size(), 1u);
  EXPECT_EQ(keys_->key_waits[0].row_text(2).substr(0, 7), "<W>rite");
}

TEST(Graphics, ClosedScreenIgnoresCallsAndCloseTwiceIsHarmless) {
  closegraph();
  closegraph();
  circle(10, 10, 5);
  gotoxy(1, 1);
  EXPECT_EQ(display::active_screen(), nullptr);
}

TEST(Graphics, ErrorTexts) {
  EXPECT_EQ(grapherrormsg(-2), "Graphics hardware not detected");
  EXPECT_EQ(grapherrormsg(-3), "Device driver file not found (EGAVGA.BGI)");
  EXPECT_EQ(grapherrormsg(-4), "Invalid device driver file (EGAVGA.BGI)");
  EXPECT_EQ(grapherrormsg(-5), "Not enough memory to load driver");
  EXPECT_EQ(grapherrormsg(-11), "Graphics error (-11)");
}

}  // namespace
}  // namespace povvesk
