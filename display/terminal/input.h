// The terminal's keyboard: what curses reads, as key codes and typed lines. A key's
// escape sequence that curses does not know is taken whole as one key; late answers
// to the start's questions (terminal_probe.h) are taken out of the input; a resize
// is handed to the backend.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "display/backend.h"
#include "display/keys.h"

namespace povvesk::display {

class terminal_input {
 public:
  // `on_resize` is called when the terminal has changed size.
  explicit terminal_input(std::function<void()> on_resize) : on_resize_(std::move(on_resize)) {}
  // Whether the locale's characters are UTF-8 (else every byte is a key of its own).
  void use_utf8(bool utf8) { utf8_ = utf8; }
  // The start's questions were not all answered in time: their answers may still come.
  void expect_late_answers() { late_answers_ = true; }
  // As backend::read_key and backend::read_line.
  int read_key(bool wait);
  bool read_line(std::string& line, line_echo& echo);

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
  // After an Escape read while answers to the probe may still come: whether it began
  // such answers, which are then taken out of the input; else what followed it is put
  // back.
  bool late_answer();

  bool utf8_ = true;
  std::function<void()> on_resize_;
  key_reader keys_;
  std::int64_t quiet_until_ = 0;  // no key was waiting a moment ago: polls until then say so
  bool late_answers_ = false;
  std::deque<raw_input> pending_;
};

}  // namespace povvesk::display
