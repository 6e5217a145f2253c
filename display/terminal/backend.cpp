// The terminal backend, on ncursesw: the terminal's guard (guard.h) takes the terminal
// and gives it back, its input (input.h) reads keys and lines, and one painter
// (painter.h), chosen once at the start in the way picture_choice.h chooses, shows
// the screen: sixel or kitty images of the composed screen, block symbols, or, on a
// terminal without UTF-8 or colours, curses cells.
#include "display/terminal/terminal_backend.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/console.h"
#include "display/frame_pacer.h"
#include "display/terminal/cell_painter.h"
#include "display/terminal/guard.h"
#include "display/terminal/input.h"
#include "display/terminal/picture_choice.h"
#include "display/terminal/symbol_painter.h"
#include "display/terminal/terminal_probe.h"
#include "display/terminal/tty.h"
#ifdef POVVESK_TERMINAL_PIXELS
#include "display/terminal/image_painter.h"
#include "display/terminal/kitty.h"
#endif

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace povvesk::display {

namespace {

constexpr unsigned presents_per_clock_read = 16;
// How long the start waits at most for the terminal's answers to the probe: a terminal
// that answers ends the wait at its answer, over ssh too; one that answers nothing
// costs this once.
constexpr int probe_timeout_ms = 300;

// A way the program does not know is said before the screen is taken, and the
// program then chooses as if none were named.
void warn_of_unknown_way() {
  const char* forced = std::getenv("POVVESK_PICTURE");
  if (forced == nullptr || *forced == '\0' || known_forced_way(forced)) return;
  std::string shown;  // control characters are not sent to the terminal
  for (const char* p = forced; *p != '\0' && shown.size() < 64; ++p) {
    shown += static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F ? '?' : *p;
  }
  std::fprintf(stderr,
               "povvesk: POVVESK_PICTURE=%s is not one of sixel, kitty, symbols, sextants, "
               "halfblocks, cells; the program chooses the way itself\n",
               shown.c_str());
}

class terminal_backend final : public backend {
 public:
  terminal_backend() : input_([this] { resized(); }) {}
  ~terminal_backend() override { close(); }

  bool start();

  int text_cols() const override { return painter_->text_cols(); }
  int text_rows() const override { return painter_->text_rows(); }
  void present(screen& s, bool urgent) override;
  int read_key(bool wait) override {
    return guard_.restored() ? povvesk::key_end : input_.read_key(wait);
  }
  bool read_line(std::string& line, line_echo& echo) override;
  void bell() override {
    if (!guard_.restored()) beep();
  }
  void close() override { guard_.restore(); }

 private:
  // The terminal's answers to the start's questions, or its size alone where a way
  // named in the environment needs no probe.
  terminal_caps ask_terminal(const picture_env& env);
  // Chooses the way and makes its painter; gives what a fatal signal's reset adds for it.
  const char* choose_painter(int colours, int pairs);
  void resized();

  terminal_guard guard_;
  terminal_input input_;
  std::unique_ptr<painter> painter_;
  frame_pacer pacer_{frame_interval_ns, frame_share, presents_per_clock_read};
  int cols_ = 0, rows_ = 0;  // the terminal's size in cells
  screen* shown_ = nullptr;
};

bool terminal_backend::start() {
  warn_of_unknown_way();
  if (!guard_.take()) return false;
  input_.use_utf8(guard_.utf8());
  cols_ = COLS;
  rows_ = LINES;
  if (cols_ < 1 || rows_ < 1) return false;
  int colours = 0, pairs = 0;
  if (has_colors() && start_color() == OK) {
    colours = COLORS;
    pairs = COLOR_PAIRS;
  }
  const char* fatal_extra = choose_painter(colours, pairs);
  guard_.on_restore([farewell = painter_->farewell()] { tty::write(farewell); });
  guard_.arm(fatal_extra);
  return true;
}

terminal_caps terminal_backend::ask_terminal(const picture_env& env) {
  terminal_caps caps;
  // A way named in the environment needs no probe: multiplexers and terminals that
  // answer wrongly are told so, and the start does not wait.
  if (!known_forced_way(env.forced)) {
    std::fflush(stdout);
    std::string typed;
    caps = probe_terminal(STDIN_FILENO, STDOUT_FILENO, probe_timeout_ms, typed);
    if (!caps.answered) input_.expect_late_answers();
    // Keys typed while the answers came are read as if they came after.
    for (auto it = typed.rbegin(); it != typed.rend(); ++it)
      ungetch(static_cast<unsigned char>(*it));
  } else {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) {
      take_window_size(caps, ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel);
    }
  }
  return caps;
}

const char* terminal_backend::choose_painter(int colours, int pairs) {
  const picture_env env{std::getenv("TERM"), std::getenv("COLORTERM"),
                        std::getenv("POVVESK_PICTURE")};
  terminal_caps caps = ask_terminal(env);
  const bool utf8 = guard_.utf8();
#ifndef POVVESK_TERMINAL_PIXELS
  caps.sixel = caps.kitty = false;  // built without the glyphs the composed screen needs
#endif
  picture_choice choice = choose_picture(caps, env, colours, utf8);
#ifdef POVVESK_TERMINAL_PIXELS
  if (choice.way == picture_way::sixel || choice.way == picture_way::kitty) {
    const bool kitty = choice.way == picture_way::kitty;
    painter_ =
        std::make_unique<image_painter>(kitty, cols_, rows_, caps.cell_width, caps.cell_height);
    return kitty ? kitty_delete_all : "";
  }
#else
  if (choice.way == picture_way::sixel || choice.way == picture_way::kitty) {
    choice = choose_picture(caps, {env.term, env.colorterm, "symbols"}, colours, utf8);
  }
#endif
  if (choice.way == picture_way::symbols) {
    painter_ = std::make_unique<symbol_painter>(choice.colours, choice.blocks, cols_, rows_,
                                                caps.cell_width, caps.cell_height);
  } else {
    painter_ = std::make_unique<cell_painter>(cols_, rows_, colours, pairs, utf8);
  }
  return "";
}

void terminal_backend::present(screen& s, bool urgent) {
  shown_ = &s;
  if (guard_.restored()) return;
  if (!pacer_.wants_frame(urgent, s.changed.any() || painter_->owes_whole())) return;
  pacer_.frame([&] { painter_->paint(s, s.changed.take()); });
}

bool terminal_backend::read_line(std::string& line, line_echo& echo) {
  if (guard_.restored()) return false;
  if (shown_ != nullptr) present(*shown_, true);  // the cursor shows
  return input_.read_line(line, echo);
}

void terminal_backend::resized() {
  // ncurses has fitted its screen to the new size; the core lays the screen out again
  // at it, and all of it is drawn again.
  if (COLS >= 1 && LINES >= 1) {
    cols_ = COLS;
    rows_ = LINES;
  }
  const int text_cols = painter_->text_cols(), text_rows = painter_->text_rows();
  painter_->resize(cols_, rows_);
  if (painter_->text_cols() != text_cols || painter_->text_rows() != text_rows) {
    text_window_resized(painter_->text_cols(), painter_->text_rows());
  }
  if (shown_ != nullptr) present(*shown_, true);
}

}  // namespace

std::unique_ptr<backend> open_terminal_backend() {
  if (terminal_guard::any_taken()) return nullptr;
  auto b = std::make_unique<terminal_backend>();
  if (!b->start()) return nullptr;  // the destructor gives back what was taken
  return b;
}

}  // namespace povvesk::display
