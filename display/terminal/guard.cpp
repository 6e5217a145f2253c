#include "display/terminal/guard.h"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "display/terminal/tty.h"

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace povvesk::display {

namespace {

// What a fatal-signal handler needs, kept where it can read it without locks.
struct fatal_restore {
  volatile std::sig_atomic_t armed = 0;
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
    if (fatal.have_mode) tcsetattr(STDIN_FILENO, TCSANOW, &fatal.shell_mode);
    ssize_t written = ::write(STDOUT_FILENO, fatal.reset, fatal.reset_length);
    (void)written;
    fatal.armed = 0;
  }
  for (std::size_t i = 0; i < fatal_signals.size(); ++i) {
    if (fatal_signals[i] == sig) sigaction(sig, &saved_fatal_actions[i], nullptr);
  }
  raise(sig);
}

// Appends bytes to the reset sequence, as many as it holds.
void append_reset(std::string_view bytes) {
  for (char ch : bytes) {
    if (fatal.reset_length + 1 < sizeof fatal.reset) fatal.reset[fatal.reset_length++] = ch;
  }
}

terminal_guard* taken_guard = nullptr;  // the one terminal taken, for the exit hook

void restore_at_exit() {
  if (taken_guard != nullptr) taken_guard->restore();
}

}  // namespace

bool terminal_guard::any_taken() {
  return taken_guard != nullptr;
}

bool terminal_guard::take() {
  taken_guard = this;
  fatal.have_mode = tcgetattr(STDIN_FILENO, &fatal.shell_mode) == 0;

  // Only the character type follows the user's locale: numbers are still printed
  // with the C locale's decimal point.
  const char* old_ctype = std::setlocale(LC_CTYPE, nullptr);
  std::string saved_ctype = old_ctype ? old_ctype : "C";
  std::setlocale(LC_CTYPE, "");
  undo_.push_back([saved_ctype] { std::setlocale(LC_CTYPE, saved_ctype.c_str()); });
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  // ncurses takes over some signals when it starts; the stop signals stay ours (the
  // session catches them), the rest are given back on close.
  constexpr std::array<int, 5> taken = {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGWINCH};
  constexpr std::size_t stop_signal_count = 3;  // the first three
  auto saved = std::make_shared<std::array<struct sigaction, taken.size()>>();
  for (std::size_t i = 0; i < taken.size(); ++i) sigaction(taken[i], nullptr, &(*saved)[i]);
  undo_.push_back([saved, taken] {
    for (std::size_t i = 0; i < taken.size(); ++i) sigaction(taken[i], &(*saved)[i], nullptr);
  });

  SCREEN* curses = newterm(nullptr, stdout, stdin);
  if (curses == nullptr) return false;
  for (std::size_t i = 0; i < stop_signal_count; ++i) sigaction(taken[i], &(*saved)[i], nullptr);
  undo_.push_back([curses] {
    keypad(stdscr, FALSE);
    curs_set(1);
    if (!isendwin()) endwin();
    delscreen(curses);
  });
  set_term(curses);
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
  set_escdelay(tty::escape_delay_ms);
  // Until a screen has once been left and taken back, ncurses flushes its output at
  // every cursor movement: a full picture then costs thousands of small writes.
  // Leaving and taking it back once at the start makes it write each refresh whole.
  endwin();
  doupdate();
  return true;
}

void terminal_guard::arm(std::string_view extra) {
  // The reset a fatal signal writes: attributes, colours, cursor, keypad, a cleared
  // screen, the terminal's own screen.
  fatal.reset_length = 0;
  for (const char* cap : {"sgr0", "op", "cnorm", "rmkx", "clear", "rmcup"}) {
    append_reset(tty::capability(cap));
  }
  append_reset(extra);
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
}

void terminal_guard::restore() {
  if (restored_) return;
  restored_ = true;
  while (!undo_.empty()) {
    std::function<void()> step = std::move(undo_.back());
    undo_.pop_back();
    step();
  }
  if (taken_guard == this) taken_guard = nullptr;
}

}  // namespace povvesk::display
