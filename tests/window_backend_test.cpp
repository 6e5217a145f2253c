// The window backend in this process, on SDL's offscreen video driver, with key
// and window events pushed into SDL's queue as the desktop would send them.
#include "display/window/window_backend.h"

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "control/program.h"
#include "display/console.h"
#include "display/graphics.h"
#include "display/window_font.h"
#include "tests/files.h"
#include "tests/screen_fixture.h"
#include "tests/window_image.h"

namespace povvesk {
namespace {

using display::window_backend;

void type(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, text, sizeof e.text.text - 1);
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void press(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  e.key.keysym.mod = mod;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void push_window_event(Uint32 type, Uint8 window_event = 0) {
  SDL_Event e{};
  e.type = type;
  e.window.event = window_event;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// kbhit, asked until it reports a key or a second has passed.
int kbhit_within_a_second() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < end) {
    if (kbhit()) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;
}

// The next key's code (getch) once one is waiting, or -1 when none comes within ten
// seconds: a key that the mapping loses fails the test instead of hanging it.
int next_key() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!kbhit()) {
    if (std::chrono::steady_clock::now() > end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return getch();
}

// kbhit once the window has surely been looked at again.
int kbhit_after_a_pause() {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return kbhit();
}

bool operator==(display::rgb a, display::rgb b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Whether the image (at scale 1) shows glyph ch in the text colour on colour 0 in the cell.
::testing::AssertionResult cell_shows(const window_image& shown, int col, int row,
                                      unsigned char ch) {
  const display::rgb ink = display::ega_palette[display::text_colour];
  const display::rgb paper = display::ega_palette[0];
  for (int y = 0; y < display::glyph_height; ++y) {
    for (int x = 0; x < display::glyph_width; ++x) {
      const bool set = (display::window_font[ch][y] << x) & 0x80;
      const int px = col * display::glyph_width + x, py = row * display::glyph_height + y;
      if (!(shown.pixels[static_cast<std::size_t>(py) * shown.width + px] == (set ? ink : paper))) {
        return ::testing::AssertionFailure() << "cell (" << col << ", " << row << ") pixel (" << x
                                             << ", " << y << ") is not that of '" << ch << "'";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The screen as the core holds it, in colours at scale 1: a written cell shows its
// glyph in the text colour on colour 0, every other pixel the framebuffer's colour.
std::vector<display::rgb> core_screen_colours() {
  const display::screen& s = *display::active_screen();
  std::vector<display::rgb> out;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const display::text_cell& c = s.cell(x / display::glyph_width, y / display::glyph_height);
      int colour = s.pixel(x, y);
      if (c.written) {
        const bool set =
            (display::window_font[c.ch][y % display::glyph_height] << (x % display::glyph_width)) &
            0x80;
        colour = set ? display::text_colour : 0;
      }
      out.push_back(display::ega_palette[colour]);
    }
  }
  return out;
}

// SDL with no desktop: windows in memory, and a bell that is heard nowhere.
void use_offscreen_sdl() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

class window_screen : public testing::screen_state {
 protected:
  void SetUp() override {
    screen_state::SetUp();
    use_offscreen_sdl();
    open_window();
  }

  void open_window() {
    closegraph();
    std::unique_ptr<window_backend> w = window_backend::open();
    ASSERT_NE(w, nullptr) << SDL_GetError();
    window_ = w.get();
    display::use_backend(std::move(w));
    int driver = 0, mode = 0;
    ASSERT_GE(registerbgidriver(&EGAVGA_driver), 0);
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), 0);
  }

  window_backend* window_ = nullptr;
};

TEST_F(window_screen, IsAnEightyByThirtyTextWindowOverTheFramebuffer) {
  const display::screen& s = *display::active_screen();
  EXPECT_EQ(s.cols, 80);
  EXPECT_EQ(s.rows, 30);
  const window_image shown = window_shows(*window_);
  EXPECT_EQ(shown.width, 640);  // the offscreen desktop has no room for twice the size
  EXPECT_EQ(shown.height, 480);
}

TEST_F(window_screen, LineInputIsEditedAsInTheTerminal) {
  gotoxy(1, 5);
  con_printf("Answer: ");
  type("5");
  press(SDLK_u, KMOD_LCTRL);  // kills the line
  type("2");
  press(SDLK_RETURN);
  char buf[200] = "";
  ASSERT_TRUE(con_gets(buf, sizeof buf));
  EXPECT_STREQ(buf, "2");
  type("1");
  type("2");
  press(SDLK_BACKSPACE);
  type("50");
  press(SDLK_LEFT);  // takes back a character, as Backspace does
  press(SDLK_UP);    // a key without a character is no part of the line
  type("ab c");
  press(SDLK_w, KMOD_LCTRL);  // erases the word before the cursor
  type("\xC3\xA9");           // beyond ASCII
  press(SDLK_RETURN);
  ASSERT_TRUE(con_gets(buf, sizeof buf));
  EXPECT_STREQ(buf, "15ab ?");
  const display::screen& s = *display::active_screen();
  EXPECT_EQ(s.row_text(5).substr(0, 8), "15ab ?  ");
  EXPECT_EQ(s.cursor_col, 0);
  EXPECT_EQ(s.cursor_row, 6);
  // The window shows the cells: the erased characters are gone whole.
  const window_image shown = window_shows(*window_);
  ASSERT_EQ(shown.width, 640);
  EXPECT_TRUE(cell_shows(shown, 1, 5, '5'));
  EXPECT_TRUE(cell_shows(shown, 5, 5, '?'));
  EXPECT_TRUE(cell_shows(shown, 6, 5, ' '));
  // Ctrl+D on an empty line ends the input.
  press(SDLK_d, KMOD_LCTRL);
  std::strcpy(buf, "kept");
  EXPECT_FALSE(con_gets(buf, sizeof buf));
  EXPECT_STREQ(buf, "kept");
}

// While a line is typed, an underline blinks in the cursor's cell, drawn by the window
// over what the core holds, never into it.
TEST_F(window_screen, ACursorBlinksAtTheInputWhileALineIsTyped) {
  display::screen& s = *display::active_screen();
  gotoxy(10, 5);
  const auto underline = [](const window_image& shown, display::rgb colour) {
    for (int y = 14; y < 16; ++y) {
      for (int x = 0; x < display::glyph_width; ++x) {
        const std::size_t at = static_cast<std::size_t>(4 * 16 + y) * shown.width + 9 * 8 + x;
        if (!(shown.pixels[at] == colour)) return false;
      }
    }
    return true;
  };
  const display::rgb white = display::ega_palette[15], black = display::ega_palette[0];
  window_->present(s, true);
  EXPECT_TRUE(underline(window_shows(*window_), black)) << "no cursor while no line is typed";
  s.line_cursor = true;  // as the console sets it while it reads a line, then shows it
  window_->present(s, true);
  bool on = false, off = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!(on && off) && std::chrono::steady_clock::now() < end) {
    const window_image shown = window_shows(*window_);
    on |= underline(shown, white);
    off |= underline(shown, black);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(on) << "the cursor never showed";
  EXPECT_TRUE(off) << "the cursor never blinked";
  for (std::uint8_t p : s.pixels) ASSERT_EQ(p, 0) << "the cursor is in the framebuffer";
  s.line_cursor = false;
}

TEST_F(window_screen, GetchGivesTheCodeOfEachKey) {
  struct key_case {
    const char* name;
    void (*send)();
    std::vector<int> codes;
  };
  const key_case cases[] = {
      {"Enter", [] { press(SDLK_RETURN); }, {13}},
      {"keypad Enter", [] { press(SDLK_KP_ENTER); }, {13}},
      {"a letter", [] { type("a"); }, {'a'}},
      {"a capital", [] { type("W"); }, {'W'}},
      {"two characters at once", [] { type("r2"); }, {'r', '2'}},
      {"e acute in code page 437", [] { type("\xC3\xA9"); }, {0x82}},
      {"Backspace", [] { press(SDLK_BACKSPACE); }, {8}},
      {"Tab", [] { press(SDLK_TAB); }, {9}},
      {"Esc", [] { press(SDLK_ESCAPE); }, {27}},
      {"Up", [] { press(SDLK_UP); }, {0, 72}},
      {"Down", [] { press(SDLK_DOWN); }, {0, 80}},
      {"Left", [] { press(SDLK_LEFT); }, {0, 75}},
      {"Right", [] { press(SDLK_RIGHT); }, {0, 77}},
      {"Home", [] { press(SDLK_HOME); }, {0, 71}},
      {"End", [] { press(SDLK_END); }, {0, 79}},
      {"PgUp", [] { press(SDLK_PAGEUP); }, {0, 73}},
      {"PgDn", [] { press(SDLK_PAGEDOWN); }, {0, 81}},
      {"Ins", [] { press(SDLK_INSERT); }, {0, 82}},
      {"Del", [] { press(SDLK_DELETE); }, {0, 83}},
      {"F1", [] { press(SDLK_F1); }, {0, 59}},
      {"F10", [] { press(SDLK_F10); }, {0, 68}},
      {"Shift alone, then a letter",
       [] {
         press(SDLK_LSHIFT);
         press(SDLK_RCTRL);
         press(SDLK_LALT);
         type("B");
       },
       {'B'}},
  };
  for (const key_case& k : cases) {
    SCOPED_TRACE(k.name);
    k.send();
    for (int code : k.codes) EXPECT_EQ(next_key(), code);
    EXPECT_EQ(kbhit_after_a_pause(), 0);
  }
}

// A letter's key with the modifiers held, as the desktop reports it: with either
// Ctrl, whatever else is held or locked, the letter's control code (Ctrl+A is 1; Ctrl+C
// interrupts, below);
// without Ctrl the key gives nothing of its own, since its character, if any, comes
// as text.
TEST_F(window_screen, CtrlWithALetterGivesItsControlCodeWhateverElseIsHeld) {
  struct modifier_case {
    const char* name;
    SDL_Keycode letter;
    Uint16 mod;
    std::vector<int> codes;
  };
  const modifier_case cases[] = {
      {"Left Ctrl+X", SDLK_x, KMOD_LCTRL, {24}},
      {"Right Ctrl+X", SDLK_x, KMOD_RCTRL, {24}},
      {"both Ctrls+X", SDLK_x, KMOD_LCTRL | KMOD_RCTRL, {24}},
      {"Right Ctrl+A", SDLK_a, KMOD_RCTRL, {1}},
      {"Right Ctrl+Z", SDLK_z, KMOD_RCTRL, {26}},
      {"Left Ctrl+Left Shift+X", SDLK_x, KMOD_LCTRL | KMOD_LSHIFT, {24}},
      {"Right Ctrl+Right Shift+X", SDLK_x, KMOD_RCTRL | KMOD_RSHIFT, {24}},
      {"Left Ctrl+X, Caps Lock on", SDLK_x, KMOD_LCTRL | KMOD_CAPS, {24}},
      {"Right Ctrl+X, Num Lock on", SDLK_x, KMOD_RCTRL | KMOD_NUM, {24}},
      {"X alone", SDLK_x, KMOD_NONE, {}},
      {"Left Shift+X", SDLK_x, KMOD_LSHIFT, {}},
      {"Right Shift+X", SDLK_x, KMOD_RSHIFT, {}},
      {"X, Caps Lock on", SDLK_x, KMOD_CAPS, {}},
      {"Left Alt+X", SDLK_x, KMOD_LALT, {}},
      {"Right Alt+X", SDLK_x, KMOD_RALT, {}},
      {"AltGr+X", SDLK_x, KMOD_MODE, {}},
      {"Left GUI+X", SDLK_x, KMOD_LGUI, {}},
      {"Right GUI+X", SDLK_x, KMOD_RGUI, {}},
  };
  for (const modifier_case& k : cases) {
    SCOPED_TRACE(k.name);
    press(k.letter, k.mod);
    for (int code : k.codes) EXPECT_EQ(next_key(), code);
    EXPECT_EQ(kbhit_after_a_pause(), 0);
  }
}

TEST_F(window_screen, KbhitLeavesTheKeyWaiting) {
  EXPECT_EQ(kbhit_after_a_pause(), 0);
  type("x");
  ASSERT_EQ(kbhit_within_a_second(), 1);
  EXPECT_EQ(kbhit(), 1);
  EXPECT_EQ(kbhit_after_a_pause(), 1);
  EXPECT_EQ(getch(), 'x');
  EXPECT_EQ(kbhit_after_a_pause(), 0);
}

TEST_F(window_screen, ClosingTheWindowEndsAllInput) {
  struct close_case {
    const char* name;
    Uint32 type;
    Uint8 window_event;
  };
  for (const close_case& k : {close_case{"close button", SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE},
                              close_case{"the desktop asks to quit", SDL_QUIT, 0}}) {
    SCOPED_TRACE(k.name);
    open_window();
    type("7");
    push_window_event(k.type, k.window_event);
    EXPECT_EQ(getch(), '7');  // a key typed before the close still counts
    EXPECT_EQ(getch(), key_end);
    EXPECT_EQ(kbhit(), 1);
    char buf[200] = "kept";
    EXPECT_FALSE(con_gets(buf, sizeof buf));
    EXPECT_STREQ(buf, "kept");
  }
}

TEST_F(window_screen, ShowsExactlyTheCoreScreenScaledAndCentred) {
  for (int colour = 1; colour <= 15; ++colour) {
    setfillstyle(1, colour);
    fillellipse(40 * colour, 100 + 15 * colour, 30, 30);
  }
  circle(320, 240, 200);
  circle(630, 470, 40);  // clipped at the edges
  rectangle(0, 0, getmaxx(), getmaxy());
  gotoxy(1, 3);
  con_printf("<W>rite <Q>uit <R>edo");
  gotoxy(30, 9);
  con_printf("text over the discs");
  window_->present(*display::active_screen(), true);

  window_image shown = window_shows(*window_);
  ASSERT_EQ(shown.width, 640);
  ASSERT_EQ(shown.height, 480);
  const std::vector<display::rgb> want = core_screen_colours();
  int wrong = 0;
  for (std::size_t i = 0; i < want.size(); ++i) wrong += !(shown.pixels[i] == want[i]);
  EXPECT_EQ(wrong, 0) << "pixels that differ from the core's screen";

  // Made larger, the window shows the frame at twice the size, centred on black.
  SDL_Window* w = the_window();
  ASSERT_NE(w, nullptr);
  SDL_SetWindowSize(w, 1400, 1000);
  EXPECT_EQ(kbhit_after_a_pause(), 0);  // the window takes in its new size
  shown = window_shows(*window_);
  ASSERT_EQ(shown.width, 1400);
  ASSERT_EQ(shown.height, 1000);
  const int left = (1400 - 1280) / 2, top = (1000 - 960) / 2;
  int wrong_scaled = 0, wrong_bars = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      const display::rgb got = shown.pixels[static_cast<std::size_t>(y) * shown.width + x];
      const int fx = (x - left) / 2, fy = (y - top) / 2;
      if (x < left || y < top || x >= left + 1280 || y >= top + 960) {
        wrong_bars += !(got == display::rgb{0, 0, 0});
      } else {
        const bool bad = !(got == want[static_cast<std::size_t>(fy) * 640 + fx]);
        wrong_scaled += bad;
      }
    }
  }
  EXPECT_EQ(wrong_scaled, 0);
  EXPECT_EQ(wrong_bars, 0);
}

// A written cell shows its glyph whole over the picture, also when drawing comes after
// it; the picture beneath is the core's and shows again when the screen is cleared.
TEST_F(window_screen, AWrittenCellCoversThePictureWhole) {
  const display::screen& s = *display::active_screen();
  setfillstyle(1, 4);
  fillellipse(40, 40, 35, 35);  // covers the first cells of rows 1 to 4
  gotoxy(1, 3);
  con_printf("A");
  EXPECT_TRUE(cell_shows(window_shows(*window_), 0, 2, 'A'));
  EXPECT_EQ(s.pixel(20, 60), 4) << "an unwritten cell keeps the picture";
  EXPECT_EQ(s.pixel(7, 40), 4) << "the text is not in the framebuffer";

  // Drawn over after it: the text stays on top, the drawing goes beneath.
  setfillstyle(1, 2);
  fillellipse(40, 40, 35, 35);
  EXPECT_TRUE(cell_shows(window_shows(*window_), 0, 2, 'A'));
  EXPECT_EQ(s.pixel(7, 40), 2);

  // The placement's blanking of row 3, drawn between, many times over.
  for (int i = 0; i < 100; ++i) {
    gotoxy(1, 3);
    con_printf("       \r");
    if (i % 10 == 0) circle(30, 40, 10 + i / 10);
  }
  window_image shown = window_shows(*window_);
  for (int col = 0; col < 7; ++col) EXPECT_TRUE(cell_shows(shown, col, 2, ' '));

  // And the whole window shows the core's screen.
  window_->present(*display::active_screen(), true);
  shown = window_shows(*window_);
  ASSERT_EQ(shown.width, 640);
  std::vector<display::rgb> want = core_screen_colours();
  int wrong = 0;
  for (std::size_t i = 0; i < want.size(); ++i) wrong += !(shown.pixels[i] == want[i]);
  EXPECT_EQ(wrong, 0);

  // Cleared: the picture of colour 0, no text.
  cleardevice();
  shown = window_shows(*window_);
  wrong = 0;
  for (const display::rgb& p : shown.pixels) wrong += !(p == display::ega_palette[0]);
  EXPECT_EQ(wrong, 0);
}

// Two changes between frames, the later to the left of and above the earlier: the
// frame sends the union of both, every pixel of each.
TEST_F(window_screen, ChangesMarkedOneAfterAnotherAreAllSent) {
  window_->present(*display::active_screen(), true);
  setfillstyle(1, 12);
  fillellipse(500, 380, 60, 50);  // first, to the right and below
  setfillstyle(1, 9);
  fillellipse(90, 70, 50, 40);  // then to the left and above
  circle(300, 30, 12);          // then above both, between them
  window_->present(*display::active_screen(), true);
  const window_image shown = window_shows(*window_);
  ASSERT_EQ(shown.width, 640);
  const std::vector<display::rgb> want = core_screen_colours();
  int wrong = 0;
  for (std::size_t i = 0; i < want.size(); ++i) wrong += !(shown.pixels[i] == want[i]);
  EXPECT_EQ(wrong, 0) << "pixels of the changes that were not sent";
  // The three shapes are there.
  EXPECT_TRUE(shown.pixels[380 * 640 + 500] == display::ega_palette[12]);
  EXPECT_TRUE(shown.pixels[70 * 640 + 90] == display::ega_palette[9]);
  EXPECT_TRUE(shown.pixels[30 * 640 + 312] == display::ega_palette[15]);
}

TEST(window_open, FailsCleanlyWithoutADesktopAndCanBeTriedAgain) {
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("DISPLAY", ":65000", 1);  // no such X server
  EXPECT_TRUE(window_backend::desktop_present());
  EXPECT_EQ(window_backend::open(), nullptr);
  use_offscreen_sdl();
  std::unique_ptr<window_backend> w = window_backend::open();
  ASSERT_NE(w, nullptr) << SDL_GetError();
  EXPECT_EQ(window_shows(*w).width, 640);
}

// A DISPLAY with no X server behind it, and no driver asked for: SDL falls back on a
// driver that shows nothing, which the program must not take for a window.
TEST(window_open, NoWindowWhenOnlyAnOffscreenDriverOpens) {
  unsetenv("SDL_VIDEODRIVER");
  setenv("DISPLAY", ":65000", 1);
  setenv("WAYLAND_DISPLAY", "no-such-compositor", 1);
  EXPECT_EQ(window_backend::open(), nullptr);
  unsetenv("WAYLAND_DISPLAY");
}

TEST(window_open, OnlyADesktopDriverOrOneAskedForByName) {
  struct driver_case {
    const char* driver;
    const char* asked;
    bool usable;
  };
  for (const driver_case& k : {driver_case{"x11", nullptr, true},
                               {"wayland", nullptr, true},
                               {"x11", "wayland", true},
                               {"offscreen", nullptr, false},
                               {"dummy", nullptr, false},
                               {"KMSDRM", nullptr, false},
                               {"offscreen", "offscreen", true},
                               {"offscreen", "OFFSCREEN", true},
                               {"dummy", "x11,dummy", true},
                               {"dummy", "offscreen", false},
                               {"offscreen", "", false},
                               {nullptr, "offscreen", false}}) {
    SCOPED_TRACE(std::string(k.driver ? k.driver : "(none)") + " asked " +
                 (k.asked ? k.asked : "(nothing)"));
    EXPECT_EQ(display::window_driver_usable(k.driver, k.asked), k.usable);
  }
}

TEST(window_open, ADesktopIsADisplayThatIsSetAndNotEmpty) {
  struct env_case {
    const char* display;
    const char* wayland;
    bool desktop;
  };
  for (const env_case& k : {env_case{nullptr, nullptr, false}, env_case{"", "", false},
                            env_case{":0", nullptr, true}, env_case{"", "wayland-0", true}}) {
    SCOPED_TRACE(std::string("DISPLAY=") + (k.display ? k.display : "(unset)") +
                 " WAYLAND_DISPLAY=" + (k.wayland ? k.wayland : "(unset)"));
    k.display ? setenv("DISPLAY", k.display, 1) : unsetenv("DISPLAY");
    k.wayland ? setenv("WAYLAND_DISPLAY", k.wayland, 1) : unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(window_backend::desktop_present(), k.desktop);
  }
}

// The whole program in the window: closing it ends the program with status 1 and
// the file as it was, in the dialogue and after it.
class window_program : public testing::screen_state {
 protected:
  void SetUp() override {
    screen_state::SetUp();
    use_offscreen_sdl();
    window_ = window_backend::open();
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    path_ = std::filesystem::temp_directory_path() /
            ("povvesk-window-" + std::to_string(getpid()) + ".inc");
    std::ofstream(path_) << "old contents\n";
  }
  void TearDown() override {
    std::filesystem::remove(path_);
    screen_state::TearDown();
  }
  // Runs the program in the window opened by SetUp.
  int run() {
    display::use_backend(std::move(window_));
    std::string name = path_.string();
    char arg0[] = "povvesk";
    char* argv[] = {arg0, name.data(), nullptr};
    return program_main(2, argv);
  }
  std::unique_ptr<window_backend> window_;
  std::filesystem::path path_;
};

TEST_F(window_program, ClosedDuringTheDialogue) {
  type("1");
  press(SDLK_RETURN);
  push_window_event(SDL_QUIT);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(testing::read_file(path_), "old contents\n");
  EXPECT_EQ(display::active_screen(), nullptr) << "graphics closed";
}

// Ctrl+C is the interrupt, as in a terminal: in the dialogue and while spheres are
// placed, the program stops as SIGINT stops it, the file as it was.
TEST_F(window_program, CtrlCInterrupts) {
  for (bool placing : {false, true}) {
    SCOPED_TRACE(placing ? "while spheres are placed" : "in the dialogue");
    if (!window_) window_ = window_backend::open();
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    if (placing) {
      for (const char* answer : {"1", "1", "0", "1", "5000", "10", "75", "1"}) {
        type(answer);
        press(SDLK_RETURN);
      }
    } else {
      type("1");
      press(SDLK_RETURN);
      type("2");  // typed, not yet ended by Return
    }
    press(SDLK_c, KMOD_LCTRL);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(display::stop_signal(), SIGINT);
    EXPECT_EQ(testing::read_file(path_), "old contents\n");
    EXPECT_EQ(display::active_screen(), nullptr);
  }
}

TEST_F(window_program, ClosedWhileSpheresArePlaced) {
  // Many large spheres: the placement runs into candidates that need polls.
  for (const char* answer : {"1", "1", "0", "1", "5000", "10", "75", "1"}) {
    type(answer);
    press(SDLK_RETURN);
  }
  push_window_event(SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(testing::read_file(path_), "old contents\n");
  EXPECT_EQ(display::active_screen(), nullptr);
}

}  // namespace
}  // namespace povvesk
