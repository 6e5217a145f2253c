// What the terminal backend changes in the terminal at the start, put back on every
// way out: on close, at exit, and at a fatal signal. Undone in reverse order: the
// character-type locale, the signal dispositions ncurses takes over, the curses
// screen (mode, cursor, colours, alternate screen), the painter's farewell and the
// fatal-signal handlers. A fatal signal restores the terminal with one write() of a
// reset sequence taken from the terminal's description at the start, and is raised
// again.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace povvesk::display {

class terminal_guard {
 public:
  terminal_guard() = default;
  ~terminal_guard() { restore(); }
  terminal_guard(const terminal_guard&) = delete;
  terminal_guard& operator=(const terminal_guard&) = delete;

  // Whether a terminal is taken now (by any guard).
  static bool any_taken();
  // Takes the terminal on standard input and output: the locale's character type,
  // curses on it, keys one at a time without echo. False when it cannot show the
  // screen (unknown terminal type, one that cannot place its cursor); what was done
  // is undone by restore().
  bool take();
  // Whether the locale's characters are UTF-8 (after take).
  bool utf8() const { return utf8_; }
  // Runs `step` on restoring, before what was done until now is undone.
  void on_restore(std::function<void()> step) { undo_.push_back(std::move(step)); }
  // Arms the fatal-signal handlers, with `extra` after the terminal's own reset, and
  // the exit hook.
  void arm(std::string_view extra);
  // Gives the terminal back as it was; once.
  void restore();
  bool restored() const { return restored_; }

 private:
  std::vector<std::function<void()>> undo_;
  bool utf8_ = true;
  bool restored_ = false;
};

}  // namespace povvesk::display
