// The editing of an answer line as it is typed, the same on every screen: Enter ends
// the line; Backspace (and Left) takes back the last character, Ctrl+U (or the
// terminal's kill character) the whole line, Ctrl+W the word before the cursor;
// Ctrl+D on an empty line ends the input. A character beyond ASCII is taken as '?',
// and nothing more is taken once the line is longest_line long.
#pragma once

#include <cstddef>
#include <string>

#include "display/backend.h"
#include "display/keys.h"

namespace povvesk::display {

class line_editor {
 public:
  static constexpr std::size_t longest_line = 4096;
  enum class state { typing, done, ended };

  // Echoes through `echo`. `erase_char` and `kill_char`, when not -1, are the
  // terminal's own characters for those, taken besides the usual ones.
  explicit line_editor(line_echo& echo, int erase_char = -1, int kill_char = -1)
      : echo_(echo), erase_char_(erase_char), kill_char_(kill_char) {}

  // Takes one key; done when it ended the line, ended when it ended the input.
  state take(const key_event& e);
  const std::string& line() const { return line_; }
  // Takes one key as a backend's read_line does: true when the line or the input is
  // over, with `read` false at the end of the input, else true and the line in `line`.
  bool take_until_over(const key_event& e, std::string& line, bool& read) {
    switch (take(e)) {
      case state::typing:
        return false;
      case state::done:
        line = line_;
        read = true;
        return true;
      case state::ended:
        read = false;
        return true;
    }
    return false;
  }

 private:
  void take_back();
  line_echo& echo_;
  int erase_char_, kill_char_;
  std::string line_;
};

// Reads a line as a backend's read_line does, echoing it through `echo`: the line input
// takes the keyboard, so the second code of a two-code key read before is dropped
// from `codes`; then key events come from `next(e)` (false when the input ended) until
// the line or the input is over. `erase_char` and `kill_char` as for line_editor.
template <typename Next>
bool read_edited_line(key_reader& codes, line_echo& echo, std::string& line, Next&& next,
                      int erase_char = -1, int kill_char = -1) {
  codes.drop_second();
  line_editor editor(echo, erase_char, kill_char);
  for (;;) {
    key_event e;
    if (!next(e)) return false;
    if (bool read; editor.take_until_over(e, line, read)) return read;
  }
}

}  // namespace povvesk::display
