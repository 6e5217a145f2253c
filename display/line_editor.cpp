/*
 * Edits an answer line one key event at a time, keeping line_ and its echo in step. take handles
 * named keys first, then control characters, then text; each removal goes through take_back, which
 * drops one byte and erases one echoed character. read_edited_line feeds it events until the line
 * or the input is over.
 */
#include "display/line_editor.h"

namespace povvesk::display {

namespace {

constexpr char32_t ctrl_d = 4, ctrl_h = 8, ctrl_u = 21, ctrl_w = 23, del = 127;

}  // namespace

void line_editor::take_back() {
  if (line_.empty()) return;
  line_.pop_back();
  echo_.erase();
}

line_editor::state line_editor::take(const key_event& e) {
  switch (e.key) {
    case named_key::none:
      break;
    case named_key::enter:
      return state::done;
    case named_key::backspace:
      take_back();
      return state::typing;
    case named_key::left:
      if (e.mods == 0) take_back();  // Ctrl+Left and the like are no part of a line
      return state::typing;
    default:
      return state::typing;  // other keys without a character are no part of a line
  }
  const char32_t ch = e.ch;
  // An unset character is -1 and must match nothing, hence the test before the cast.
  const auto is = [ch](int c) { return c >= 0 && ch == static_cast<char32_t>(c); };
  if (ch == '\r' || ch == '\n') return state::done;
  if (ch == ctrl_d) return line_.empty() ? state::ended : state::typing;
  if (ch == ctrl_h || ch == del || is(erase_char_)) {
    take_back();
  } else if (ch == ctrl_u || is(kill_char_)) {
    while (!line_.empty()) take_back();
  } else if (ch == ctrl_w) {
    while (!line_.empty() && line_.back() == ' ') take_back();
    while (!line_.empty() && line_.back() != ' ') take_back();
  } else if (ch >= 32 && line_.size() < longest_line) {
    // One byte per character keeps take_back correct.
    const char typed_char = ch < del ? static_cast<char>(ch) : '?';
    line_.push_back(typed_char);
    echo_.put(static_cast<unsigned char>(typed_char));
  }
  return state::typing;
}

}  // namespace povvesk::display
