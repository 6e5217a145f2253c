// The line editor: what each typed sequence leaves in the line and on the screen.
#include "display/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace povvesk::display {
namespace {

// The echo as the screen would show it: the characters put and not taken back.
class text_echo final : public line_echo {
 public:
  void put(unsigned char ch) override { shown += static_cast<char>(ch); }
  void erase() override {
    // On failure the ASSERT returns from `erase`, so `pop_back` never runs on an empty string,
    // which would be undefined.
    ASSERT_FALSE(shown.empty()) << "an erase with nothing echoed";
    shown.pop_back();
  }
  std::string shown;
};

// Holds for lower-case letters only: 'd' gives 4, 'u' 21 and 'w' 23.
constexpr char32_t ctrl(char c) {
  return static_cast<char32_t>(c - 'a' + 1);
}

// Keys as a test writes them: characters, and {named} keys between them.
std::vector<key_event> keys(const std::u32string& text, std::vector<named_key> named = {}) {
  std::vector<key_event> out;
  std::size_t next_named = 0;
  for (char32_t ch : text) {
    // `named` must hold at least one key for each U+001F in the text, as the index isn't checked;
    // they are used up in order.
    if (ch == U'\x1F') {  // stands for the next named key
      out.push_back(pressed(named[next_named++]));
    } else {
      out.push_back(typed(ch));
    }
  }
  return out;
}

TEST(LineEditor, EditsTheLineAsTyped) {
  using s = line_editor::state;
  // Some literals below are split because a hex escape takes in every hex digit after it: "\x7F3"
  // would be one character, not DEL and a 3.
  struct {
    const char* name;
    std::vector<key_event> typed;
    s ends;
    std::string line;
  } cases[] = {
      {"plain", keys(U"42\r"), s::done, "42"},
      {"line feed ends too", keys(U"7\n"), s::done, "7"},
      {"Enter key", keys(U"9\x1F", {named_key::enter}), s::done, "9"},
      {"empty line", keys(U"\r"), s::done, ""},
      {"Backspace", keys(U"12\b5\r"), s::done, "15"},
      {"DEL",
       keys(U"12\x7F\x7F"
            U"3\r"),
       s::done, "3"},
      {"Backspace key and Left", keys(U"123\x1F\x1F\r", {named_key::backspace, named_key::left}),
       s::done, "1"},
      {"Backspace on an empty line", keys(U"\b\b4\r"), s::done, "4"},
      {"Ctrl+U kills the line", keys(U"5" + std::u32string(1, ctrl('u')) + U"2\r"), s::done, "2"},
      {"Ctrl+W erases a word", keys(U"ab cd  " + std::u32string(1, ctrl('w')) + U"x\r"), s::done,
       "ab x"},
      {"Ctrl+W twice", keys(U"ab cd" + std::u32string(2, ctrl('w')) + U"\r"), s::done, ""},
      {"Ctrl+D on an empty line ends the input", keys(std::u32string(1, ctrl('d'))), s::ended, ""},
      {"Ctrl+D after typing is nothing", keys(U"6" + std::u32string(1, ctrl('d')) + U"\r"), s::done,
       "6"},
      {"Ctrl+D after erasing all", keys(U"6\b" + std::u32string(1, ctrl('d'))), s::ended, ""},
      {"other control characters are nothing",
       keys(U"1\t\x1B\x01"
            U"2\r"),
       s::done, "12"},
      {"keys without a character are nothing",
       keys(U"1\x1F\x1F\x1F"
            U"2\r",
            {named_key::up, named_key::f1, named_key::escape}),
       s::done, "12"},
      {"beyond ASCII is '?'", keys(U"a\u00E9\u20AC\r"), s::done, "a??"},
      {"keys with modifiers and unknown keys are nothing",
       [] {
         // `keys` makes only keys without modifiers, so these are added by hand. A plain Left
         // erases like Backspace, but with Ctrl or Shift it must do nothing.
         std::vector<key_event> k = keys(U"12");
         k.push_back(pressed(named_key::left, mod_ctrl));
         k.push_back(pressed(named_key::left, mod_shift));
         k.push_back(pressed(named_key::f5, mod_shift));
         k.push_back(pressed(named_key::other));
         k.push_back(typed('\r'));
         return k;
       }(),
       s::done, "12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    text_echo echo;
    line_editor editor(echo);
    s state = s::typing;
    for (const key_event& e : c.typed) {
      // Checked before each key, so a line that ends too early fails here instead of taking keys
      // after its end.
      ASSERT_EQ(state, s::typing) << "keys after the end";
      state = editor.take(e);
    }
    EXPECT_EQ(state, c.ends);
    EXPECT_EQ(editor.line(), c.line);
    // Every character taken out of the line needs its own erase. Ctrl+W on "ab cd  " takes the two
    // spaces and "cd", four erases, and leaves "ab " on both sides.
    EXPECT_EQ(echo.shown, c.line) << "the echo shows the line";
  }
}

TEST(LineEditor, TakesTheTerminalsOwnEraseAndKillCharacters) {
  text_echo echo;
  line_editor editor(echo, '#', '@');
  // '#' erases one character and '@' the whole line: "abc#d" is "abd", '@' empties it, and "xy#z"
  // leaves "xz". The loop also feeds the literal's closing zero, which the editor ignores like
  // other control characters.
  for (char32_t ch : U"abc#d@xy#z") editor.take(typed(ch));
  EXPECT_EQ(editor.line(), "xz");
  EXPECT_EQ(echo.shown, "xz");
}

TEST(LineEditor, TakesNoMoreThanTheLongestLine) {
  text_echo echo;
  line_editor editor(echo);
  // The ten characters too many are dropped, not held back: after one Backspace there is room for
  // exactly one more, the 8.
  for (std::size_t i = 0; i < line_editor::longest_line + 10; ++i) editor.take(typed('7'));
  EXPECT_EQ(editor.line(), std::string(line_editor::longest_line, '7'));
  editor.take(typed('\b'));
  editor.take(typed('8'));
  EXPECT_EQ(editor.line().back(), '8');
  EXPECT_EQ(editor.line().size(), line_editor::longest_line);
  // A full line must still take Enter, or it could never be finished.
  EXPECT_EQ(editor.take(typed('\r')), line_editor::state::done);
}

}  // namespace
}  // namespace povvesk::display
