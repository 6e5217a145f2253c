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
  for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {81, 1}, {1, 26}, {-1, -1}, {-2147483647 - 1, 1}}) {
    gotoxy(x, y);
  }
  con_puts("x");
  EXPECT_EQ(row(3).substr(0, 6), "    x ");
  gotoxy(80, 25);
  EXPECT_EQ(scr().cursor_col, 79);
  EXPECT_EQ(scr().cursor_row, 24);
  // The BIOS service counts from 0 and takes page 0 only.
  bios_set_cursor(1, 0, 0);
  bios_set_cursor(0, 25, 0);
  EXPECT_EQ(scr().cursor_row, 24);
  bios_set_cursor(0, 0, 0);
  EXPECT_EQ(scr().cursor_col, 0);
  EXPECT_EQ(scr().cursor_row, 0);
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
  con_printf("xy\bz");  // a backspace steps back without erasing
  EXPECT_EQ(row(3).substr(0, 3), "xz ");
}

// Formatting follows the C library's conversions, for lines of any length.
TEST_F(Display, FormattedOutput) {
  const struct {
    int length;
    const char* shows;
    int (*write)();
  } cases[] = {
      {10, "   7 Units", [] { return con_printf("%4d Units", 7); }},
      {10, "12345Units", [] { return con_printf("%4d%s", 12345, "Units"); }},
      {15, "[0] -2147483648 ", [] { return con_printf("[%-d] %d", 0, -2147483647 - 1); }},
      {19, "-5    |    10|100% ", [] { return con_printf("%-6d|%6d|100%% ", -5, 10); }},
      {14, "639 to 0.0100  ", [] { return con_printf("%-3g to %-7.4lf", 639.0, 0.01); }},
  };
  for (const auto& c : cases) {
    gotoxy(1, 1);
    con_puts(std::string(79, ' ').c_str());
    gotoxy(1, 1);
    EXPECT_EQ(c.write(), c.length) << c.shows;
    EXPECT_EQ(row(1).substr(0, std::strlen(c.shows)), c.shows);
  }
  // Longer than any line of the program: all of it is written, over four rows.
  cleardevice();
  gotoxy(1, 1);
  EXPECT_EQ(con_printf("%s|%d", std::string(300, 'q').c_str(), 42), 303);
  EXPECT_EQ(row(3), std::string(80, 'q'));
  EXPECT_EQ(row(4).substr(0, 64), std::string(60, 'q') + "|42 ");
}

// Writing the same text again at the same place changes no cell only while nothing has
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

// Text reaching the end of a row goes on at the next; at the end of the bottom row, and
// at a line feed there, the text scrolls up by a row.
TEST_F(Display, TextWrapsAndScrollsAtTheBottom) {
  gotoxy(75, 1);
  EXPECT_EQ(con_printf("%4d Units\r", 4999), 11);
  EXPECT_EQ(row(1).substr(74, 6), "4999 U");
  EXPECT_EQ(row(2).substr(0, 5), "nits ");
  EXPECT_EQ(scr().cursor_row, 1);
  gotoxy(1, 24);
  con_puts("above");
  gotoxy(79, 25);
  con_puts("abc");
  EXPECT_EQ(row(23).substr(0, 6), "above ");
  EXPECT_EQ(row(24).substr(78, 2), "ab");
  EXPECT_EQ(row(25).substr(0, 2), "c ");
  EXPECT_EQ(row(1).substr(74, 6), "      ");  // the first row went up and out
  con_puts("\n");
  EXPECT_EQ(row(22).substr(0, 6), "above ");
  EXPECT_EQ(row(24).substr(0, 2), "c ");
  EXPECT_EQ(row(25), std::string(80, ' '));
  EXPECT_EQ(scr().cursor_col, 0);
  EXPECT_EQ(scr().cursor_row, 24);
}

// Blanks where the cells held unwritten blanks are a change: written cells cover the
// picture.
TEST_F(Display, WrittenBlanksCoverThePicture) {
  circle(20, 40, 5);
  gotoxy(1, 3);
  EXPECT_EQ(con_puts("       \r"), 8);
  EXPECT_TRUE(scr().cell(0, 2).written);
  EXPECT_TRUE(scr().cell(6, 2).written);
  EXPECT_FALSE(scr().cell(7, 2).written);
  EXPECT_EQ(scr().cursor_col, 0);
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

// Text that changed no cell but moved the cursor is written again by the replay after
// a resize: the cursor goes on from where it leaves it, and a line feed on the new
// bottom row scrolls.
TEST_F(Display, AResizeReplaysTextThatChangedNoCellButMovedTheCursor) {
  keys_->resize(40, 10).key('k');
  gotoxy(1, 3);
  con_puts("ab");
  gotoxy(1, 3);
  con_puts("ab");
  con_puts("c");
  gotoxy(1, 10);
  con_puts("x");
  con_puts("\n");  // to row 11, which the window of 10 rows does not have
  con_puts("y");
  getch();
  ASSERT_EQ(scr().rows, 10);
  EXPECT_EQ(row(2).substr(0, 4), "abc ");  // scrolled up by one row
  EXPECT_EQ(row(9).substr(0, 2), "x ");
  EXPECT_EQ(row(10).substr(0, 2), "y ");
  EXPECT_EQ(scr().cursor_col, 1);
  EXPECT_EQ(scr().cursor_row, 9);
}

// A backend whose lines are typed: '\b' in an answer is the key that takes back the
// last character, and '>' a resize of the text window to 40 x 10.
class typing_backend final : public display::backend {
 public:
  explicit typing_backend(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  int text_cols() const override { return 80; }
  int text_rows() const override { return 25; }
  void present(display::screen&, bool) override {}
  int read_key(bool) override { return key_end; }
  bool read_line(std::string& line, display::line_echo& echo) override {
    if (next_ == lines_.size()) return false;
    for (char ch : lines_[next_]) {
      if (ch == '\b') {
        echo.erase();
        if (!line.empty()) line.pop_back();
      } else if (ch == '>') {
        display::text_window_resized(40, 10);
      } else {
        echo.put(static_cast<unsigned char>(ch));
        line += ch;
      }
    }
    ++next_;
    return true;
  }
  void bell() override {}
  void close() override {}

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

// The echo of a line goes on at the next row after the end of one, and taking back a
// character goes back over the end of the row; at the top-left cell there is nothing to
// take back. A resize while the line is typed lays out what was echoed and taken back.
TEST_F(Display, EchoAndEraseAcrossARowsEndAndAtTheTop) {
  closegraph();
  display::use_backend(
      std::make_unique<typing_backend>(std::vector<std::string>{"xyz\b\b", "q\b\bw", "abcd\b>e"}));
  int driver = 0, mode = 0;
  initgraph(&driver, &mode, "");
  ASSERT_EQ(graphresult(), 0);
  char buf[16];
  gotoxy(79, 2);
  ASSERT_TRUE(con_gets(buf, sizeof buf));
  EXPECT_STREQ(buf, "x");
  EXPECT_EQ(row(2).substr(76, 4), "  x ");
  EXPECT_EQ(row(3).substr(0, 3), "   ");  // z and y taken back: blanks written
  EXPECT_TRUE(scr().cell(0, 2).written);
  EXPECT_EQ(scr().cursor_row, 2);  // Return: the next row after the echo

  gotoxy(1, 1);
  ASSERT_TRUE(con_gets(buf, sizeof buf));
  EXPECT_STREQ(buf, "w");
  EXPECT_EQ(row(1).substr(0, 2), "w ");

  gotoxy(38, 5);  // at the new width of 40 the echo wraps after "ab"
  ASSERT_TRUE(con_gets(buf, sizeof buf));
  EXPECT_STREQ(buf, "abce");
  ASSERT_EQ(scr().cols, 40);
  EXPECT_EQ(row(1).substr(0, 2), "w ");
  EXPECT_EQ(row(5).substr(37, 3), "abc");
  EXPECT_EQ(row(6).substr(0, 3), "e  ");
  EXPECT_EQ(scr().cursor_col, 0);
  EXPECT_EQ(scr().cursor_row, 6);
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
