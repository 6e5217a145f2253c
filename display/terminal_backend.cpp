// The terminal backend, on ncursesw.
//
// How a cell shows the picture: the 640 x 480 picture is cut into cols x (2 * rows)
// blocks. Each cell draws its two blocks with the upper-half-block character, the
// upper block's colour as foreground and the lower one's as background. A block's
// colour is the most frequent non-background colour of its pixels, so a one-pixel
// outline stays visible at any scale. A written text cell covers its two blocks.
//
// What the backend changes in the terminal is undone in reverse order on close: the
// character-type locale, the signal dispositions ncurses takes over, the curses
// screen (mode, cursor, colours, alternate screen) and the fatal-signal handlers.
// A fatal signal restores the terminal with one write() of a reset sequence taken
// from the terminal's description at start, and is raised again.
#include "display/terminal_backend.h"

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "display/session.h"

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace povvesk::display {

namespace terminal {

picture_mode choose_mode(int colours, int colour_pairs, bool utf8) {
  // Every pair of distinct colours needs a pair of its own; pair 0 is fixed.
  const bool colour =
      (colours >= 16 && colour_pairs > 16 * 15) || (colours >= 8 && colour_pairs > 8 * 7);
  if (colour) return utf8 ? picture_mode::half_blocks : picture_mode::colour_cells;
  return utf8 ? picture_mode::mono_half_blocks : picture_mode::mono_cells;
}

int terminal_colour(int palette_index, int terminal_colours) {
  // Palette order is blue, green, red bits; the terminal's is red, green, blue.
  static constexpr std::array<int, 16> ansi = {0, 4,  2,  6,  1, 5,  3,  7,
                                               8, 12, 10, 14, 9, 13, 11, 15};
  const int c = ansi[static_cast<std::size_t>(palette_index & 15)];
  if (terminal_colours >= 16) return c;
  if (c == 8) return 7;  // dark grey would vanish into black
  return c & 7;
}

std::uint8_t block_colour(const screen& s, int x0, int y0, int x1, int y1) {
  // Which colours are there at all: most blocks hold the background and at most one
  // other colour, and need no counting.
  unsigned present = 0;
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* row = &s.pixels[static_cast<std::size_t>(y) * screen_width];
    for (int x = x0; x < x1; ++x) present |= 1u << (row[x] & 15);
  }
  const unsigned others = present & ~1u;
  if (others == 0) return 0;
  if ((others & (others - 1)) == 0) return static_cast<std::uint8_t>(std::countr_zero(others));
  std::array<int, colour_count> counts{};
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* row = &s.pixels[static_cast<std::size_t>(y) * screen_width];
    for (int x = x0; x < x1; ++x) ++counts[row[x] & 15];
  }
  std::uint8_t best = 0;
  int best_count = 0;
  for (int c = 1; c < colour_count; ++c) {
    if (counts[c] > best_count) {
      best = static_cast<std::uint8_t>(c);
      best_count = counts[c];
    }
  }
  return best;
}

void block_edges(int length, int blocks, int* edges) {
  for (int b = 0; b <= blocks; ++b) {
    edges[b] = static_cast<int>(static_cast<long long>(b) * length / blocks);
  }
}

dos_key dos_code_for_curses_key(int key) {
  switch (key) {
    case KEY_ENTER:
      return {13, -1};
    case KEY_BACKSPACE:
      return {8, -1};
    case KEY_UP:
      return {0, 72};
    case KEY_DOWN:
      return {0, 80};
    case KEY_LEFT:
      return {0, 75};
    case KEY_RIGHT:
      return {0, 77};
    case KEY_HOME:
    case KEY_A1:
      return {0, 71};
    case KEY_END:
    case KEY_C1:
      return {0, 79};
    case KEY_PPAGE:
    case KEY_A3:
      return {0, 73};
    case KEY_NPAGE:
    case KEY_C3:
      return {0, 81};
    case KEY_B2:
      return {0, 76};
    case KEY_IC:
      return {0, 82};
    case KEY_DC:
      return {0, 83};
    case KEY_BTAB:
      return {0, 15};
    case KEY_F(11):
      return {0, 133};
    case KEY_F(12):
      return {0, 134};
    default:
      break;
  }
  if (key >= KEY_F(1) && key <= KEY_F(10)) return {0, 59 + (key - KEY_F(1))};
  return {};  // a resize, the mouse, or a key DOS has no code for
}

int dos_code_for_char(unsigned int ch) {
  if (ch == 127) return 8;
  if (ch > 255) return '?';
  return static_cast<int>(ch);
}

}  // namespace terminal

namespace {

using terminal::picture_mode;

constexpr int refresh_interval_ns = 1'000'000'000 / 30;
// A refresh that is due waits for at most this many drawing calls more; every wait
// for input shows everything at once anyway.
constexpr int presents_per_clock_read = 16;
constexpr int poll_interval_ms = 200;  // a blocked read looks at the stop flag this often
constexpr int escape_delay_ms = 25;
constexpr long long poll_gap_ns = 2'000'000;        // between two looks for a key by a poll
constexpr std::size_t longest_line = 4096;          // typed beyond this is not taken
constexpr std::uint32_t unknown_look = 0xFFFFFFFF;  // no character and pair look so
constexpr wchar_t upper_half_block = 0x2580;
constexpr wchar_t lower_half_block = 0x2584;
constexpr wchar_t full_block = 0x2588;

long long monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// What a fatal-signal handler needs, kept where it can read it without locks.
struct fatal_restore {
  volatile std::sig_atomic_t armed = 0;
  int in_fd = STDIN_FILENO;
  int out_fd = STDOUT_FILENO;
  bool have_mode = false;
  termios shell_mode{};
  char reset[512] = {};
  std::size_t reset_length = 0;
};
fatal_restore fatal;

constexpr std::array<int, 5> fatal_signals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::array<struct sigaction, fatal_signals.size()> saved_fatal_actions;

void on_fatal_signal(int sig) {
  if (fatal.armed) {
    if (fatal.have_mode) tcsetattr(fatal.in_fd, TCSANOW, &fatal.shell_mode);
    ssize_t written = write(fatal.out_fd, fatal.reset, fatal.reset_length);
    (void)written;
    fatal.armed = 0;
  }
  for (std::size_t i = 0; i < fatal_signals.size(); ++i) {
    if (fatal_signals[i] == sig) sigaction(sig, &saved_fatal_actions[i], nullptr);
  }
  raise(sig);
}

// Appends a terminal capability to the reset sequence, without its padding ($<..>).
void append_capability(const char* name) {
  const char* cap = tigetstr(name);
  if (cap == nullptr || cap == reinterpret_cast<const char*>(-1)) return;
  for (const char* p = cap; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    if (fatal.reset_length + 1 < sizeof fatal.reset) fatal.reset[fatal.reset_length++] = *p;
  }
}

class terminal_backend;
terminal_backend* open_backend = nullptr;  // the one terminal open, for the exit hook

class terminal_backend final : public backend {
 public:
  terminal_backend() { open_backend = this; }
  ~terminal_backend() override { close(); }

  bool start();

  int text_cols() const override { return cols_; }
  int text_rows() const override { return rows_; }
  void present(screen& s, bool urgent) override;
  int read_key(bool wait) override;
  bool read_line(std::string& line, line_echo& echo) override;
  void bell() override {
    if (curses_) beep();
  }
  // Changed cells are found by comparing with the cells as last drawn, so a write
  // needs no word to the terminal.
  void cells_written(screen&, int, int, int) override {}
  void close() override;

 private:
  // One input event: a character, a key code, or nothing.
  enum class input { character, key, none, ended };
  input next_input(bool wait, wint_t& value);
  void render(screen& s);
  void render_cells(const screen& s, int c0, int r0, int c1, int r1);
  void draw_cell(const screen& s, int col, int row);
  void put(int row, int col, wchar_t ch, int fg, int bg);
  void update(const screen& s);
  void resized();
  short pair_for(int fg, int bg) const;

  std::vector<std::function<void()>> undo_;
  SCREEN* curses_ = nullptr;
  bool closed_ = false;
  int cols_ = 0, rows_ = 0;
  picture_mode mode_ = picture_mode::mono_cells;
  int colours_ = 0;  // 16 or 8 in the colour modes
  int text_fg_ = 7, text_bg_ = 0;
  std::vector<int> x_edges_, y_edges_;  // pixel edges of the blocks
  int blocks_per_cell_ = 1;
  long long next_refresh_ = 0;
  bool full_ = true;           // everything is to be drawn again
  bool line_mode_ = false;     // reading a line: the cursor shows at the text cursor
  int pending_key_ = -1;       // the second code of a two-code key
  long long quiet_until_ = 0;  // no key was waiting a moment ago: polls until then say so
  screen* shown_ = nullptr;
  int presents_skipped_ = 0;  // non-urgent presents since the clock was last read
  bool after_wait_ = true;    // no refresh while drawing since the last urgent one
  // The text cells as last drawn: changed cells are found by comparing with them, so
  // writing a cell costs the backend nothing.
  std::vector<text_cell> drawn_cells_;
  // How each cell was last handed to curses: character, foreground, background.
  std::vector<std::uint32_t> looks_;
};

void restore_at_exit() {
  if (open_backend != nullptr) open_backend->close();
}

bool terminal_backend::start() {
  fatal.in_fd = STDIN_FILENO;
  fatal.out_fd = STDOUT_FILENO;
  fatal.have_mode = tcgetattr(fatal.in_fd, &fatal.shell_mode) == 0;

  // Only the character type follows the user's locale: numbers are still printed
  // with the C locale's decimal point.
  const char* old_ctype = std::setlocale(LC_CTYPE, nullptr);
  std::string saved_ctype = old_ctype ? old_ctype : "C";
  std::setlocale(LC_CTYPE, "");
  undo_.push_back([saved_ctype] { std::setlocale(LC_CTYPE, saved_ctype.c_str()); });
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  // ncurses takes over some signals when it starts; the stop signals stay ours (the
  // session catches them), the rest are given back on close.
  constexpr std::array<int, 5> taken = {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGWINCH};
  constexpr std::size_t stop_signal_count = 3;  // the first three
  auto saved = std::make_shared<std::array<struct sigaction, taken.size()>>();
  for (std::size_t i = 0; i < taken.size(); ++i) sigaction(taken[i], nullptr, &(*saved)[i]);
  undo_.push_back([saved, taken] {
    for (std::size_t i = 0; i < taken.size(); ++i) sigaction(taken[i], &(*saved)[i], nullptr);
  });

  curses_ = newterm(nullptr, stdout, stdin);
  if (curses_ == nullptr) return false;
  for (std::size_t i = 0; i < stop_signal_count; ++i) sigaction(taken[i], &(*saved)[i], nullptr);
  undo_.push_back([this] {
    keypad(stdscr, FALSE);
    curs_set(1);
    if (!isendwin()) endwin();
    delscreen(curses_);
    curses_ = nullptr;
  });
  set_term(curses_);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  leaveok(stdscr, TRUE);
  curs_set(0);
  set_escdelay(escape_delay_ms);
  // Until a screen has once been left and taken back, ncurses flushes its output at
  // every cursor movement: a full picture then costs thousands of small writes.
  // Leaving and taking it back once at the start makes it write each refresh whole.
  endwin();
  doupdate();

  cols_ = COLS;
  rows_ = LINES;
  if (cols_ < 1 || rows_ < 1) return false;

  int colours = 0, pairs = 0;
  if (has_colors() && start_color() == OK) {
    colours = COLORS;
    pairs = COLOR_PAIRS;
  }
  mode_ = terminal::choose_mode(colours, pairs, utf8);
  if (mode_ == picture_mode::half_blocks || mode_ == picture_mode::colour_cells) {
    colours_ = colours >= 16 && pairs > 16 * 15 ? 16 : 8;
    for (int fg = 0; fg < colours_; ++fg) {
      for (int bg = 0; bg < colours_; ++bg) {
        if (fg != bg) init_pair(pair_for(fg, bg), static_cast<short>(fg), static_cast<short>(bg));
      }
    }
    text_fg_ = terminal::terminal_colour(text_colour, colours_);
    text_bg_ = terminal::terminal_colour(0, colours_);
  }
  blocks_per_cell_ =
      mode_ == picture_mode::half_blocks || mode_ == picture_mode::mono_half_blocks ? 2 : 1;
  drawn_cells_.resize(static_cast<std::size_t>(cols_) * rows_);
  looks_.assign(static_cast<std::size_t>(cols_) * rows_, unknown_look);
  x_edges_.resize(static_cast<std::size_t>(cols_) + 1);
  y_edges_.resize(static_cast<std::size_t>(rows_ * blocks_per_cell_) + 1);
  terminal::block_edges(screen_width, cols_, x_edges_.data());
  terminal::block_edges(screen_height, rows_ * blocks_per_cell_, y_edges_.data());

  // The reset a fatal signal writes: attributes, colours, cursor, keypad, screen.
  fatal.reset_length = 0;
  for (const char* cap : {"sgr0", "op", "cnorm", "rmkx", "rmcup"}) append_capability(cap);
  for (std::size_t i = 0; i < fatal_signals.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    sigaction(fatal_signals[i], &action, &saved_fatal_actions[i]);
  }
  fatal.armed = 1;
  undo_.push_back([] {
    fatal.armed = 0;
    for (std::size_t i = 0; i < fatal_signals.size(); ++i) {
      sigaction(fatal_signals[i], &saved_fatal_actions[i], nullptr);
    }
  });

  static bool hooked = false;
  if (!hooked) hooked = std::atexit(restore_at_exit) == 0;
  return true;
}

void terminal_backend::close() {
  if (closed_) return;
  closed_ = true;
  while (!undo_.empty()) {
    std::function<void()> step = std::move(undo_.back());
    undo_.pop_back();
    step();
  }
  if (open_backend == this) open_backend = nullptr;
}

short terminal_backend::pair_for(int fg, int bg) const {
  // Pairs 1 to n * (n - 1), one for each foreground and each other background.
  return static_cast<short>(fg * (colours_ - 1) + (bg < fg ? bg : bg - 1) + 1);
}

void terminal_backend::put(int row, int col, wchar_t ch, int fg, int bg) {
  std::uint32_t& was = looks_[static_cast<std::size_t>(row) * cols_ + col];
  short pair = 0;
  if (colours_ > 0) {
    // Every change of colours costs an escape sequence: where the cell allows, take
    // the colours of the cell to its left, which the terminal was just given.
    const std::uint32_t left = col > 0 ? (&was)[-1] : unknown_look;
    const int left_fg = static_cast<int>(left >> 4 & 15);
    const int left_bg = static_cast<int>(left & 15);
    if (fg == bg) {  // a blank: any other foreground does
      fg = left != unknown_look && left_fg != bg ? left_fg : bg == 0 ? 7 : 0;
    } else if (ch == upper_half_block && left != unknown_look && left_fg == bg && left_bg == fg) {
      ch = lower_half_block;
      std::swap(fg, bg);
    }
    pair = pair_for(fg, bg);
  }
  // A cell that looks as it did needs no word to curses.
  const std::uint32_t look = static_cast<std::uint32_t>(ch) << 8 |
                             static_cast<std::uint32_t>(fg) << 4 | static_cast<std::uint32_t>(bg);
  if (was == look) return;
  was = look;
  const wchar_t text[2] = {ch, L'\0'};
  cchar_t cell;
  setcchar(&cell, text, A_NORMAL, pair, nullptr);
  mvwadd_wch(stdscr, row, col, &cell);
}

void terminal_backend::draw_cell(const screen& s, int col, int row) {
  const text_cell& t = s.cell(col, row);
  drawn_cells_[static_cast<std::size_t>(row) * cols_ + col] = t;
  if (t.written) {
    const wchar_t ch = t.ch >= 32 && t.ch < 127 ? t.ch : t.ch < 32 ? L' ' : L'?';
    put(row, col, ch, text_fg_, text_bg_);
    return;
  }
  const int x0 = x_edges_[col];
  const int x1 = std::max(x_edges_[col + 1], x0 + 1);
  auto block = [&](int b) {
    const int y0 = y_edges_[b];
    return terminal::block_colour(s, x0, y0, x1, std::max(y_edges_[b + 1], y0 + 1));
  };
  switch (mode_) {
    case picture_mode::half_blocks: {
      const int top = terminal::terminal_colour(block(2 * row), colours_);
      const int bottom = terminal::terminal_colour(block(2 * row + 1), colours_);
      put(row, col, top == bottom ? L' ' : upper_half_block, top, bottom);
      break;
    }
    case picture_mode::colour_cells: {
      const int colour = terminal::terminal_colour(block(row), colours_);
      put(row, col, L' ', colour, colour);
      break;
    }
    case picture_mode::mono_half_blocks: {
      const bool top = block(2 * row) != 0;
      const bool bottom = block(2 * row + 1) != 0;
      const wchar_t ch = top && bottom ? full_block
                         : top         ? upper_half_block
                         : bottom      ? lower_half_block
                                       : L' ';
      put(row, col, ch, 0, 0);
      break;
    }
    case picture_mode::mono_cells:
      put(row, col, block(row) != 0 ? L'#' : L' ', 0, 0);
      break;
  }
}

void terminal_backend::render_cells(const screen& s, int c0, int r0, int c1, int r1) {
  // A terminal made smaller since the start shows what still fits.
  c1 = std::min({c1, cols_, COLS});
  r1 = std::min({r1, rows_, LINES});
  for (int row = std::max(r0, 0); row < r1; ++row) {
    for (int col = std::max(c0, 0); col < c1; ++col) draw_cell(s, col, row);
  }
}

void terminal_backend::render(screen& s) {
  if (full_) {
    render_cells(s, 0, 0, cols_, rows_);
    full_ = false;
  } else {
    if (!s.dirty_pixels.empty()) {
      const area& a = s.dirty_pixels;
      // The cells whose blocks hold a changed pixel.
      auto first_block = [](const std::vector<int>& edges, int p) {
        return static_cast<int>(std::upper_bound(edges.begin(), edges.end(), p) - edges.begin()) -
               1;
      };
      const int c0 = first_block(x_edges_, a.x0);
      const int c1 = first_block(x_edges_, a.x1 - 1) + 1;
      const int r0 = first_block(y_edges_, a.y0) / blocks_per_cell_;
      const int r1 = first_block(y_edges_, a.y1 - 1) / blocks_per_cell_ + 1;
      render_cells(s, c0, r0, c1, r1);
    }
    if (s.dirty_cells) {
      const int c1 = std::min(cols_, COLS);
      const int r1 = std::min(rows_, LINES);
      for (int row = 0; row < r1; ++row) {
        for (int col = 0; col < c1; ++col) {
          const text_cell& now = s.cell(col, row);
          const text_cell& was = drawn_cells_[static_cast<std::size_t>(row) * cols_ + col];
          if (now.ch != was.ch || now.written != was.written) draw_cell(s, col, row);
        }
      }
    }
  }
  s.dirty_pixels = {};
  s.dirty_cells = false;
}

void terminal_backend::update(const screen& s) {
  if (line_mode_) {
    leaveok(stdscr, FALSE);
    wmove(stdscr, std::min(s.cursor_row, LINES - 1), std::min(s.cursor_col, COLS - 1));
  } else {
    leaveok(stdscr, TRUE);
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void terminal_backend::present(screen& s, bool urgent) {
  shown_ = &s;
  if (closed_) return;
  if (!urgent) {
    // Drawing calls come in bursts: the clock is looked at every few of them.
    if (++presents_skipped_ < presents_per_clock_read) return;
    presents_skipped_ = 0;
    const long long now = monotonic_ns();
    if (now < next_refresh_) return;
    next_refresh_ = now + refresh_interval_ns;
    if (s.dirty_pixels.empty() && !s.dirty_cells && !full_) return;
    // The first drawing after a wait for input shows a refresh later, with what
    // follows it: a short burst of drawing then costs no refresh of its own.
    if (after_wait_) {
      after_wait_ = false;
      return;
    }
  } else {
    after_wait_ = true;
  }
  render(s);
  update(s);
}

void terminal_backend::resized() {
  // ncurses has fitted its screen to the new size; draw all of ours again.
  full_ = true;
  std::fill(looks_.begin(), looks_.end(), unknown_look);
  clearok(curscr, TRUE);
  if (shown_ != nullptr) present(*shown_, true);
}

terminal_backend::input terminal_backend::next_input(bool wait, wint_t& value) {
  bool readable_but_empty = false;
  for (;;) {
    if (stop_signal()) return input::ended;
    const int got = wget_wch(stdscr, &value);
    if (got == OK) return input::character;
    if (got == KEY_CODE_YES) {
      if (value == KEY_RESIZE) {
        resized();
        continue;
      }
      return input::key;
    }
    if (!wait) return input::none;
    pollfd in{fatal.in_fd, POLLIN, 0};
    const int ready = poll(&in, 1, poll_interval_ms);
    if (ready < 0) continue;  // a signal: look at the stop flag again
    if (ready == 0) {
      readable_but_empty = false;
      continue;
    }
    if (in.revents & (POLLHUP | POLLERR | POLLNVAL)) return input::ended;
    // Readable twice and nothing read: the input has reached its end.
    if (readable_but_empty) return input::ended;
    readable_but_empty = true;
  }
}

int terminal_backend::read_key(bool wait) {
  if (closed_) return povvesk::key_end;
  if (pending_key_ >= 0) return std::exchange(pending_key_, -1);
  // The placement polls many times a millisecond; asking the terminal each time would
  // cost a system call a poll. A key typed is seen within a few milliseconds.
  if (!wait && monotonic_ns() < quiet_until_) return key_none;
  for (;;) {
    wint_t value = 0;
    switch (next_input(wait, value)) {
      case input::ended:
        return povvesk::key_end;
      case input::none:
        quiet_until_ = monotonic_ns() + poll_gap_ns;
        return key_none;
      case input::character:
        return terminal::dos_code_for_char(value);
      case input::key: {
        const terminal::dos_key k = terminal::dos_code_for_curses_key(static_cast<int>(value));
        if (k.first < 0) continue;  // not a key
        pending_key_ = k.second;
        return k.first;
      }
    }
  }
}

bool terminal_backend::read_line(std::string& line, line_echo& echo) {
  if (closed_) return false;
  line.clear();
  // The line input takes the keyboard: the second code of a two-code key read
  // before it is not left to surprise the next poll.
  pending_key_ = -1;
  line_mode_ = true;
  curs_set(1);
  if (shown_ != nullptr) update(*shown_);
  auto take_back = [&] {
    line.pop_back();
    echo.erase();
  };
  const int erase_char = erasechar();
  const int kill_char = killchar();
  bool ended = false;
  for (bool done = false; !done;) {
    wint_t value = 0;
    switch (next_input(true, value)) {
      case input::ended:
      case input::none:
        ended = done = true;
        break;
      case input::key:
        if (value == KEY_ENTER) {
          done = true;
        } else if (value == KEY_BACKSPACE || value == KEY_LEFT) {
          if (!line.empty()) take_back();
        }
        break;
      case input::character:
        if (value == L'\r' || value == L'\n') {
          done = true;
        } else if (value == 4) {  // Ctrl+D ends the input on an empty line
          if (line.empty()) ended = done = true;
        } else if (value == 127 || value == 8 || static_cast<int>(value) == erase_char) {
          if (!line.empty()) take_back();
        } else if (value == 21 || static_cast<int>(value) == kill_char) {
          while (!line.empty()) take_back();
        } else if (value == 23) {  // Ctrl+W: the word before the cursor
          while (!line.empty() && line.back() == ' ') take_back();
          while (!line.empty() && line.back() != ' ') take_back();
        } else if (value >= 32 && line.size() < longest_line) {
          const char ch = value < 127 ? static_cast<char>(value) : '?';
          line.push_back(ch);
          echo.put(static_cast<unsigned char>(ch));
        }
        break;
    }
  }
  line_mode_ = false;
  if (!closed_) curs_set(0);
  return !ended;
}

}  // namespace

std::unique_ptr<backend> open_terminal_backend() {
  if (open_backend != nullptr) return nullptr;
  auto b = std::make_unique<terminal_backend>();
  if (!b->start()) return nullptr;  // the destructor undoes what was done
  return b;
}

}  // namespace povvesk::display
