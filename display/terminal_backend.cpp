// The terminal backend, on ncursesw: curses in, keys as key events, and the core's
// cells and picture out in the way picture_choice.h chooses: sixel or kitty images of
// the composed screen (pixel_picture.h), or block symbols (symbol_encoder.h), both
// written as escape sequences of their own past curses, which then only reads keys
// and keeps the terminal's mode; or, on a terminal without UTF-8 or colours, curses
// cells through cell_encoder.h.
//
// What the backend changes in the terminal is undone in reverse order on close: the
// character-type locale, the signal dispositions ncurses takes over, the curses
// screen (mode, cursor, colours, alternate screen) and the fatal-signal handlers.
// A fatal signal restores the terminal with one write() of a reset sequence taken
// from the terminal's description at start, and is raised again.
#include "display/terminal_backend.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "display/cell_encoder.h"
#include "display/escape_sequence.h"
#include "display/frame_pacer.h"
#include "display/line_editor.h"
#include "display/picture_choice.h"
#include "display/pixel_picture.h"
#include "display/session.h"
#include "display/symbol_encoder.h"
#include "display/terminal_probe.h"
#ifdef POVVESK_TERMINAL_PIXELS
#include "display/window_font.h"
#endif

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace povvesk::display {

namespace terminal {

namespace {

// The modifiers of xterm's parameter m (1 + bits: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
unsigned char mods_of_parameter(int m) {
  const int bits = m - 1;
  unsigned char mods = 0;
  if (bits & 1) mods |= mod_shift;
  if (bits & (2 | 8)) mods |= mod_alt;
  if (bits & 4) mods |= mod_ctrl;
  return mods;
}

// A key with modifiers that terminfo names (xterm's "kRIT5": Ctrl+Right), which
// ncurses gives a code of its own at start; none for another name.
key_event key_of_extended_name(const char* name) {
  if (name == nullptr || name[0] != 'k') return pressed(named_key::none);
  static constexpr struct {
    const char* base;
    named_key key;
  } bases[] = {
      {"UP", named_key::up},         {"DN", named_key::down},     {"LFT", named_key::left},
      {"RIT", named_key::right},     {"HOM", named_key::home},    {"END", named_key::end},
      {"NXT", named_key::page_down}, {"PRV", named_key::page_up}, {"IC", named_key::insert},
      {"DC", named_key::del},
  };
  const std::string rest = name + 1;
  for (const auto& b : bases) {
    const std::size_t n = std::strlen(b.base);
    if (rest.compare(0, n, b.base) != 0) continue;
    const std::string m = rest.substr(n);
    if (m.empty()) return pressed(b.key, mod_shift);  // kUP, kDN: Shift
    if (m.size() == 1 && m[0] >= '2' && m[0] <= '8')
      return pressed(b.key, mods_of_parameter(m[0] - '0'));
  }
  return pressed(named_key::none);
}

}  // namespace

key_event key_for_curses(int key) {
  switch (key) {
    case KEY_RESIZE:
    case KEY_MOUSE:
      return pressed(named_key::none);  // not keys
    case KEY_ENTER:
      return pressed(named_key::enter);
    case KEY_BACKSPACE:
      return pressed(named_key::backspace);
    case KEY_UP:
      return pressed(named_key::up);
    case KEY_DOWN:
      return pressed(named_key::down);
    case KEY_LEFT:
      return pressed(named_key::left);
    case KEY_RIGHT:
      return pressed(named_key::right);
    case KEY_HOME:
    case KEY_A1:
      return pressed(named_key::home);
    case KEY_END:
    case KEY_C1:
      return pressed(named_key::end);
    case KEY_PPAGE:
    case KEY_A3:
      return pressed(named_key::page_up);
    case KEY_NPAGE:
    case KEY_C3:
      return pressed(named_key::page_down);
    case KEY_B2:
      return pressed(named_key::centre);
    case KEY_IC:
      return pressed(named_key::insert);
    case KEY_DC:
      return pressed(named_key::del);
    case KEY_BTAB:
      return pressed(named_key::back_tab);
    // The keys terminfo gives with Shift.
    case KEY_SR:
      return pressed(named_key::up, mod_shift);
    case KEY_SF:
      return pressed(named_key::down, mod_shift);
    case KEY_SLEFT:
      return pressed(named_key::left, mod_shift);
    case KEY_SRIGHT:
      return pressed(named_key::right, mod_shift);
    case KEY_SHOME:
      return pressed(named_key::home, mod_shift);
    case KEY_SEND:
      return pressed(named_key::end, mod_shift);
    case KEY_SPREVIOUS:
      return pressed(named_key::page_up, mod_shift);
    case KEY_SNEXT:
      return pressed(named_key::page_down, mod_shift);
    case KEY_SIC:
      return pressed(named_key::insert, mod_shift);
    case KEY_SDC:
      return pressed(named_key::del, mod_shift);
    default:
      break;
  }
  // terminfo's function keys beyond twelve are the twelve with modifiers, in xterm's
  // order: Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift.
  if (key >= KEY_F(1) && key <= KEY_F(63)) {
    static constexpr unsigned char mods[] = {
        0, mod_shift, mod_ctrl, mod_ctrl | mod_shift, mod_alt, mod_alt | mod_shift};
    const int n = key - KEY_F(1);
    return pressed(static_cast<named_key>(static_cast<int>(named_key::f1) + n % 12), mods[n / 12]);
  }
  if (const key_event e = key_of_extended_name(keyname(key)); e.key != named_key::none) return e;
  return pressed(named_key::other);  // a key DOS has no code for
}

}  // namespace terminal

namespace {

constexpr std::int64_t refresh_interval_ns = 1'000'000'000 / 30;
constexpr int refresh_share = 19;
constexpr unsigned presents_per_clock_read = 16;
constexpr int poll_interval_ms = 200;  // a blocked read looks at the stop flag this often
constexpr int escape_delay_ms = 25;
constexpr std::int64_t poll_gap_ns = 2'000'000;        // between two looks for a key by a poll
constexpr cell_look unknown_look{0xFFFFFFFF, -1, -1};  // no character and colours look so
// How long the start waits at most for the terminal's answers to the probe: a terminal
// that answers ends the wait at its answer, over ssh too; one that answers nothing
// costs this once.
constexpr int probe_timeout_ms = 300;
// The text window on a terminal that shows the composed screen: the window's.
constexpr int pixel_cols = screen_width / 8, pixel_rows = screen_height / 16;

std::int64_t coarse_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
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

// A terminal capability, without its padding ($<..>); "" when the terminal has none.
std::string capability(const char* name) {
  const char* cap = tigetstr(name);
  if (cap == nullptr || cap == reinterpret_cast<const char*>(-1)) return "";
  std::string out;
  for (const char* p = cap; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// Appends a terminal capability to the reset sequence.
void append_capability(const char* name) {
  for (char ch : capability(name)) {
    if (fatal.reset_length + 1 < sizeof fatal.reset) fatal.reset[fatal.reset_length++] = ch;
  }
}

class terminal_backend;
terminal_backend* open_backend = nullptr;  // the one terminal open, for the exit hook

class terminal_backend final : public backend {
 public:
  terminal_backend() { open_backend = this; }
  ~terminal_backend() override { close(); }

  bool start();

  int text_cols() const override { return raw_pixels() ? pixel_cols : cols_; }
  int text_rows() const override { return raw_pixels() ? pixel_rows : rows_; }
  void present(screen& s, bool urgent) override;
  int read_key(bool wait) override;
  bool read_line(std::string& line, line_echo& echo) override;
  void bell() override {
    if (curses_) beep();
  }
  void close() override;

 private:
  // One input event: a key, or nothing.
  enum class input { key, none, ended };
  input next_input(bool wait, key_event& e);
  // What the terminal sent, one item at a time, as curses reads it: a character or a
  // curses key code; those put back come first.
  struct raw_input {
    enum kind { nothing, character, curses_key } what = nothing;
    std::uint32_t value = 0;
  };
  raw_input read_raw();
  void put_back(const raw_input& r) { pending_.push_front(r); }
  // The key of the escape sequence whose Escape was just read, taken whole.
  key_event escape_key();
  // Draws the screen's changes and shows them: one frame.
  void show_frame(screen& s);
  void render(screen& s);
  void render_cells(const screen& s, int c0, int r0, int c1, int r1);
  void draw_cell(const screen& s, int col, int row);
  void update(const screen& s);
  void resized();
  void set_size(int cols, int rows);
  short pair_for(int fg, int bg) const;
  // The picture written past curses: pixels or symbols.
  bool raw() const { return way_ != picture_way::cells; }
  bool raw_pixels() const { return way_ == picture_way::sixel || way_ == picture_way::kitty; }
  void choose_way(bool utf8, int colours);
  void place_raw();
  // One frame of pixels or symbols: the rows of cells whose text changed and the
  // rectangle of pixels that changed since the last frame.
  void render_raw(const screen& s, const screen_changes::marks& changed);
  void write_out(const std::string& bytes);
  // After an Escape read while answers to the probe may still come: whether it began
  // such answers, which are then taken out of the input; else what followed it is put
  // back.
  bool late_answer();

  std::vector<std::function<void()>> undo_;
  SCREEN* curses_ = nullptr;
  bool closed_ = false;
  int cols_ = 0, rows_ = 0;
  int colours_ = 0;  // 16 or 8 in the colour modes
  cell_encoder encoder_{picture_mode::mono_cells, 0};
  frame_pacer pacer_{refresh_interval_ns, refresh_share, presents_per_clock_read};
  bool full_ = true;  // everything is to be drawn again
  key_reader keys_;
  std::int64_t quiet_until_ = 0;  // no key was waiting a moment ago: polls until then say so
  screen* shown_ = nullptr;
  // How each cell was last handed to curses: a cell that looks so still is not sent.
  std::vector<cell_look> looks_;

  picture_way way_ = picture_way::cells;
  terminal_caps caps_;
  picture_place place_;                               // pixels: where the picture lies
  symbol_encoder symbols_{16, block_set::quadrants};  // symbols
  std::vector<std::uint8_t> composed_;                // pixels: the composed screen as last made
  std::string out_;
  int cursor_shown_col_ = -1, cursor_shown_row_ = -1;  // -1: the cursor is hidden
  bool late_answers_ = false;  // the probe's wait ended before the terminal answered
  bool utf8_ = true;           // the locale's characters are UTF-8
  std::deque<raw_input> pending_;
};

void restore_at_exit() {
  if (open_backend != nullptr) open_backend->close();
}

bool terminal_backend::start() {
  // A way the program does not know is said before the screen is taken, and the
  // program then chooses as if none were named.
  if (const char* forced = std::getenv("POVVESK_PICTURE");
      forced != nullptr && *forced != '\0' && !known_forced_way(forced)) {
    std::string shown;  // control characters are not sent to the terminal
    for (const char* p = forced; *p != '\0' && shown.size() < 64; ++p) {
      shown += static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F ? '?' : *p;
    }
    std::fprintf(stderr,
                 "povvesk: POVVESK_PICTURE=%s is not one of sixel, kitty, symbols, sextants, "
                 "halfblocks, cells; the program chooses the way itself\n",
                 shown.c_str());
  }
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
  utf8_ = utf8;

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
  // A terminal that cannot place its cursor (a dumb one) cannot show the screen.
  const char* cursor_address = tigetstr("cup");
  if (cursor_address == nullptr || cursor_address == reinterpret_cast<const char*>(-1)) {
    return false;
  }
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
  choose_way(utf8, colours);
  const picture_mode mode = choose_mode(colours, pairs, utf8);
  if (mode == picture_mode::half_blocks || mode == picture_mode::colour_cells) {
    colours_ = colours >= 16 && pairs > 16 * 15 ? 16 : 8;
    for (int fg = 0; fg < colours_; ++fg) {
      for (int bg = 0; bg < colours_; ++bg) {
        if (fg != bg) init_pair(pair_for(fg, bg), static_cast<short>(fg), static_cast<short>(bg));
      }
    }
  }
  encoder_ = cell_encoder(mode, colours_);
  set_size(cols_, rows_);
  if (raw()) {
    // curses clears the screen at its first refresh, which a read of a key makes: that
    // is done now, before the first frame, and the screen of curses stays blank.
    wrefresh(stdscr);
    place_raw();
    undo_.push_back([this] {
      // The terminal's own cursor and colours as they were, and no picture left
      // behind: a multiplexer resized while its alternate screen was shown may copy
      // that screen's cells back onto the normal one.
      std::string restore = "\x1b[0m\x1b[H\x1b[2J\x1b[?25h";
      if (way_ == picture_way::kitty) restore += kitty_delete_all;
      write_out(restore);
    });
  } else {
    // The same for curses' cells, in any locale, in the terminal's own words: on a
    // terminal without a screen of its own for programs the last screen would stay,
    // and curses' own clear would paint it in its colour pair 0, white on black.
    const std::string restore = capability("sgr0") + capability("op") + capability("clear");
    undo_.push_back([this, restore] { write_out(restore); });
  }

  // The reset a fatal signal writes: attributes, colours, cursor, keypad, a cleared
  // screen, the terminal's own screen.
  fatal.reset_length = 0;
  for (const char* cap : {"sgr0", "op", "cnorm", "rmkx", "clear", "rmcup"}) {
    append_capability(cap);
  }
  if (way_ == picture_way::kitty) {
    for (const char* p = kitty_delete_all;
         *p != '\0' && fatal.reset_length + 1 < sizeof fatal.reset;) {
      fatal.reset[fatal.reset_length++] = *p++;
    }
  }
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

void terminal_backend::choose_way(bool utf8, int colours) {
  const picture_env env{std::getenv("TERM"), std::getenv("COLORTERM"),
                        std::getenv("POVVESK_PICTURE")};
  // A way named in the environment needs no probe: multiplexers and terminals that
  // answer wrongly are told so, and the start does not wait.
  if (!known_forced_way(env.forced)) {
    std::fflush(stdout);
    std::string typed;
    caps_ = probe_terminal(STDIN_FILENO, STDOUT_FILENO, probe_timeout_ms, typed);
    late_answers_ = !caps_.answered;
    // Keys typed while the answers came are read as if they came after.
    for (auto it = typed.rbegin(); it != typed.rend(); ++it)
      ungetch(static_cast<unsigned char>(*it));
  } else {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) {
      take_window_size(caps_, ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel);
    }
  }
#ifndef POVVESK_TERMINAL_PIXELS
  caps_.sixel = caps_.kitty = false;  // built without the glyphs the composed screen needs
#endif
  picture_choice choice = choose_picture(caps_, env, colours, utf8);
#ifndef POVVESK_TERMINAL_PIXELS
  if (choice.way == picture_way::sixel || choice.way == picture_way::kitty) {
    choice = choose_picture(caps_, {env.term, env.colorterm, "symbols"}, colours, utf8);
  }
#endif
  way_ = choice.way;
  if (way_ == picture_way::symbols) symbols_ = symbol_encoder(choice.colours, choice.blocks);
}

void terminal_backend::place_raw() {
  // The cell's size in pixels: from the terminal again (a resize may change it).
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel >= ws.ws_col &&
      ws.ws_ypixel >= ws.ws_row && ws.ws_col > 0 && ws.ws_row > 0) {
    caps_.cell_width = ws.ws_xpixel / ws.ws_col;
    caps_.cell_height = ws.ws_ypixel / ws.ws_row;
  }
  if (raw_pixels()) {
    place_ = place_picture(cols_, rows_, caps_.cell_width, caps_.cell_height);
  } else {
    symbols_.set_size(cols_, rows_, caps_.cell_width, caps_.cell_height);
  }
  cursor_shown_col_ = cursor_shown_row_ = -1;
  full_ = true;
}

void terminal_backend::write_out(const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = write(fatal.out_fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal has gone: the next read ends the program
    at += static_cast<std::size_t>(n);
  }
}

void terminal_backend::render_raw(const screen& s, const screen_changes::marks& changed) {
  out_.clear();
  if (raw_pixels()) {
    // The composed screen is made again where it changed; the terminal's rows that show
    // those pixels are sent again, each run of them as one band.
#ifdef POVVESK_TERMINAL_PIXELS
    std::vector<char> band(static_cast<std::size_t>(place_.band_rows), full_ ? 1 : 0);
    const auto mark = [&](int y0, int y1) {
      compose_indices(s, window_font, y0, y1, composed_);
      int r0 = 0, r1 = 0;
      rows_of(place_, y0, y1, r0, r1);
      for (int r = r0; r < r1; ++r) band[static_cast<std::size_t>(r)] = 1;
    };
    if (full_) {
      out_ += "\x1b[0m\x1b[2J";
      if (way_ == picture_way::kitty) out_ += kitty_delete_all;
      mark(0, screen_height);
    } else {
      if (!changed.pixels.empty()) mark(changed.pixels.y0, changed.pixels.y1);
      for (int row = 0; row < s.rows; ++row) {
        if (changed.row(row)) mark(row * glyph_height, (row + 1) * glyph_height);
      }
      // The line cursor's underline, where it was and where it is.
      const int cursor_row = s.line_cursor ? s.cursor_row : -1;
      if (cursor_row != cursor_shown_row_ || (s.line_cursor && s.cursor_col != cursor_shown_col_)) {
        for (int row : {cursor_shown_row_, cursor_row}) {
          if (row >= 0 && row < pixel_rows) mark(row * glyph_height, (row + 1) * glyph_height);
        }
      }
    }
    cursor_shown_row_ = s.line_cursor ? s.cursor_row : -1;
    cursor_shown_col_ = s.line_cursor ? s.cursor_col : -1;
    for (int r = 0; r < place_.band_rows;) {
      if (band[static_cast<std::size_t>(r)] == 0) {
        ++r;
        continue;
      }
      int end = r;
      while (end < place_.band_rows && band[static_cast<std::size_t>(end)] != 0) ++end;
      out_ += picture_rows(composed_, place_, way_ == picture_way::kitty, r, end);
      r = end;
    }
#else
    (void)s, (void)changed;
#endif
  } else {
    std::vector<char> dirty(static_cast<std::size_t>(rows_), full_ ? 1 : 0);
    if (full_) {
      out_ += "\x1b[0m\x1b[2J";
      symbols_.forget();
    } else {
      if (!changed.pixels.empty()) {
        int r0 = 0, r1 = 0;
        symbols_.rows_of(changed.pixels, r0, r1);
        for (int r = r0; r < r1; ++r) dirty[static_cast<std::size_t>(r)] = 1;
      }
      for (int row = 0; row < rows_; ++row) {
        if (changed.row(row)) dirty[static_cast<std::size_t>(row)] = 1;
      }
    }
    for (int row = 0; row < rows_; ++row) {
      if (dirty[static_cast<std::size_t>(row)] != 0) symbols_.write_row(s, row, out_);
    }
    out_ += "\x1b[0m";
    // While a line is typed the terminal's cursor shows where the next character goes.
    if (s.line_cursor) {
      char move[32];
      std::snprintf(move, sizeof move, "\x1b[%d;%dH\x1b[?25h",
                    std::min(s.cursor_row, rows_ - 1) + 1, std::min(s.cursor_col, cols_ - 1) + 1);
      out_ += move;
    } else {
      out_ += "\x1b[?25l";
    }
  }
  full_ = false;
  write_out(out_);
}

void terminal_backend::set_size(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  encoder_.set_size(cols, rows);
  looks_.assign(static_cast<std::size_t>(cols) * rows, unknown_look);
  full_ = true;
}

void terminal_backend::draw_cell(const screen& s, int col, int row) {
  const std::size_t i = static_cast<std::size_t>(row) * cols_ + col;
  // Settled on its own, not on its left neighbour as last sent: a cell's colours are
  // then its own look's whatever was drawn before, and a screen drawn again after a
  // resize is the one a fresh start draws, colour for colour.
  const cell_look look = encoder_.settled(encoder_.look(s, col, row), nullptr);
  // A cell that looks as it did needs no word to curses.
  if (looks_[i] == look) return;
  looks_[i] = look;
  const wchar_t text[2] = {static_cast<wchar_t>(look.ch), L'\0'};
  cchar_t cell;
  setcchar(&cell, text, A_NORMAL, colours_ > 0 ? pair_for(look.fg, look.bg) : 0, nullptr);
  mvwadd_wch(stdscr, row, col, &cell);
}

void terminal_backend::render_cells(const screen& s, int c0, int r0, int c1, int r1) {
  c1 = std::min(c1, s.cols);
  r1 = std::min(r1, s.rows);
  for (int row = std::max(r0, 0); row < r1; ++row) {
    for (int col = std::max(c0, 0); col < c1; ++col) draw_cell(s, col, row);
  }
}

void terminal_backend::render(screen& s) {
  const screen_changes::marks changed = s.changed.take();
  if (raw()) {
    if (!raw_pixels() && (s.cols != cols_ || s.rows != rows_)) full_ = true;
    render_raw(s, changed);
    return;
  }
  if (s.cols != cols_ || s.rows != rows_) set_size(s.cols, s.rows);
  if (full_) {
    render_cells(s, 0, 0, cols_, rows_);
    full_ = false;
    return;
  }
  if (!changed.pixels.empty()) {
    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    encoder_.cells_of(changed.pixels, c0, r0, c1, r1);
    render_cells(s, c0, r0, c1, r1);
  }
  for (int row = 0; row < rows_; ++row) {
    if (changed.row(row)) render_cells(s, 0, row, cols_, row + 1);
  }
}

void terminal_backend::update(const screen& s) {
  if (raw()) return;  // render_raw placed the cursor
  // While a line is typed the terminal's cursor shows where the next character goes.
  if (s.line_cursor) {
    leaveok(stdscr, FALSE);
    curs_set(1);
    wmove(stdscr, std::min(s.cursor_row, LINES - 1), std::min(s.cursor_col, COLS - 1));
  } else {
    leaveok(stdscr, TRUE);
    curs_set(0);
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void terminal_backend::present(screen& s, bool urgent) {
  shown_ = &s;
  if (closed_) return;
  if (!urgent) {
    if (!s.changed.any() && !full_) return;
    if (!pacer_.due()) return;
  }
  show_frame(s);
}

void terminal_backend::show_frame(screen& s) {
  const std::int64_t start = pacer_.now();
  render(s);
  update(s);
  pacer_.shown(start, pacer_.now());
}

void terminal_backend::resized() {
  // ncurses has fitted its screen to the new size; the core lays the screen out again
  // at it, and all of it is drawn again.
  if (COLS >= 1 && LINES >= 1 && (COLS != cols_ || LINES != rows_)) {
    // A terminal showing the composed screen keeps its text window, the window's.
    if (!raw_pixels()) text_window_resized(COLS, LINES);
    set_size(COLS, LINES);
  }
  if (raw()) {
    wrefresh(stdscr);  // the refresh of curses' resized screen, before the frame
    place_raw();
    if (shown_ != nullptr) present(*shown_, true);
    return;
  }
  full_ = true;
  std::fill(looks_.begin(), looks_.end(), unknown_look);
  clearok(curscr, TRUE);
  if (shown_ != nullptr) present(*shown_, true);
}

terminal_backend::raw_input terminal_backend::read_raw() {
  if (!pending_.empty()) {
    const raw_input r = pending_.front();
    pending_.pop_front();
    return r;
  }
  if (utf8_) {
    wint_t v = 0;
    const int got = wget_wch(stdscr, &v);
    if (got == OK) return {raw_input::character, static_cast<std::uint32_t>(v)};
    if (got == KEY_CODE_YES) return {raw_input::curses_key, static_cast<std::uint32_t>(v)};
    return {};
  }
  // Without UTF-8 every byte is a key of its own: one from 0x80 up is the locale's
  // character for it, or, where the locale has none (C), Latin-1's.
  const int got = wgetch(stdscr);
  if (got == ERR) return {};
  if (got >= KEY_MIN) return {raw_input::curses_key, static_cast<std::uint32_t>(got)};
  const wint_t wide = got < 0x80 ? static_cast<wint_t>(got) : btowc(got);
  return {raw_input::character, static_cast<std::uint32_t>(wide != WEOF ? wide : got)};
}

bool terminal_backend::late_answer() {
  // An answer comes whole, in one write of the terminal: what follows the Escape is
  // already there to read. The answers are read one after another; what follows the
  // last whole one, or what turns out to be no answer, is put back.
  probe_parser p;
  p.feed("\x1b");
  std::vector<raw_input> pending;  // read since the last whole answer
  bool any = false;
  for (raw_input r = read_raw(); r.what != raw_input::nothing; r = read_raw()) {
    pending.push_back(r);
    if (r.what == raw_input::curses_key) break;  // a function key or a resize
    const std::uint32_t v = r.value;
    if (p.idle() && v != 0x1B) break;  // after a whole answer, a key
    if (v > 0x7F) break;               // no answer holds it
    p.feed(std::string(1, static_cast<char>(v)));
    if (!p.typed.empty()) break;  // a key's sequence
    if (p.idle()) {
      any = true;
      pending.clear();
      if (p.done()) late_answers_ = false;  // after the device attributes no more come
    }
  }
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) put_back(*it);
  return any;
}

key_event terminal_backend::escape_key() {
  // curses has taken the sequences terminfo names; what it leaves is read here, so that
  // a sequence it does not know is one key too, and never the keys typed after it.
  escape_sequence seq;
  for (;;) {
    raw_input r = read_raw();
    if (r.what == raw_input::nothing) {
      // A terminal sends a key's sequence in one write, but a slow link may split it:
      // the rest is waited for a moment.
      pollfd in{fatal.in_fd, POLLIN, 0};
      if (poll(&in, 1, escape_delay_ms) > 0) r = read_raw();
      if (r.what == raw_input::nothing) return seq.key();
    }
    if (r.what == raw_input::curses_key) {
      put_back(r);
      return seq.key();
    }
    switch (seq.feed(static_cast<char32_t>(r.value))) {
      case escape_sequence::step::more:
        break;
      case escape_sequence::step::done:
        return seq.key();
      case escape_sequence::step::apart:
        put_back(r);
        return seq.key();
    }
  }
}

terminal_backend::input terminal_backend::next_input(bool wait, key_event& e) {
  bool readable_but_empty = false;
  for (;;) {
    if (stop_signal()) return input::ended;
    const raw_input r = read_raw();
    if (r.what != raw_input::nothing) readable_but_empty = false;
    if (r.what == raw_input::character) {
      if (r.value == 0x1B) {
        if (late_answers_ && late_answer()) continue;
        e = escape_key();
      } else {
        e = typed(static_cast<char32_t>(r.value));
      }
      return input::key;
    }
    if (r.what == raw_input::curses_key) {
      if (r.value == KEY_RESIZE) {
        resized();
        continue;
      }
      e = terminal::key_for_curses(static_cast<int>(r.value));
      if (e.key != named_key::none) return input::key;
      continue;  // not a key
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
    // Bytes waiting are no end, even when curses took some that made no character.
    if (int waiting = 0; ioctl(fatal.in_fd, FIONREAD, &waiting) == 0 && waiting > 0) continue;
    // Readable twice and nothing read: the input has reached its end.
    if (readable_but_empty) return input::ended;
    readable_but_empty = true;
  }
}

int terminal_backend::read_key(bool wait) {
  if (closed_) return povvesk::key_end;
  if (keys_.has_second()) return keys_.take_second();
  // The placement polls many times a millisecond; asking the terminal each time would
  // cost a system call a poll. A key typed is seen within a few milliseconds.
  if (!wait && coarse_ns() < quiet_until_) return key_none;
  for (;;) {
    key_event e;
    switch (next_input(wait, e)) {
      case input::ended:
        return povvesk::key_end;
      case input::none:
        quiet_until_ = coarse_ns() + poll_gap_ns;
        return key_none;
      case input::key:
        if (const int code = keys_.first_of(e); code >= 0) return code;
        break;
    }
  }
}

bool terminal_backend::read_line(std::string& line, line_echo& echo) {
  if (closed_) return false;
  // The line input takes the keyboard: the second code of a two-code key read
  // before it is not left to surprise the next poll.
  keys_.drop_second();
  line_editor editor(echo, erasechar(), killchar());
  if (shown_ != nullptr) {
    if (raw()) {
      present(*shown_, true);  // the cursor shows
    } else {
      update(*shown_);
    }
  }
  for (;;) {
    key_event e;
    if (next_input(true, e) != input::key) return false;
    if (bool read; editor.take_until_over(e, line, read)) return read;
  }
}

}  // namespace

std::unique_ptr<backend> open_terminal_backend() {
  if (open_backend != nullptr) return nullptr;
  auto b = std::make_unique<terminal_backend>();
  if (!b->start()) return nullptr;  // the destructor undoes what was done
  return b;
}

}  // namespace povvesk::display
