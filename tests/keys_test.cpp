// The key table: the codes each key gives, as a PC's console gives them; and the
// escape sequences a terminal sends, each taken whole as one key.
#include "display/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/terminal/escape_sequence.h"

namespace povvesk::display {
namespace {

// Flattens the codes into a list so that a test compares their number as well as their values: Up
// gives {0, 72}, Enter just {13}. A count of 1 or less never reads `second`, so what stands there
// doesn't matter.
std::vector<int> codes(const key_event& e) {
  const key_codes c = codes_of(e);
  std::vector<int> out;
  if (c.count >= 1) out.push_back(c.first);
  if (c.count == 2) out.push_back(c.second);
  return out;
}

// Keys that have a control character of their own, such as Enter (13) and Tab (9), give that one
// code with no zero before it. The function keys run on by one from F1 at 59, so F5 is 59 + 4 = 63
// and F10 is 68, but F11 doesn't follow on: it is 133.
TEST(KeyTable, KeysWithoutACharacterGiveZeroThenTheirCode) {
  struct {
    named_key key;
    std::vector<int> codes;
  } cases[] = {
      {named_key::up, {0, 72}},      {named_key::down, {0, 80}},
      {named_key::left, {0, 75}},    {named_key::right, {0, 77}},
      {named_key::home, {0, 71}},    {named_key::end, {0, 79}},
      {named_key::page_up, {0, 73}}, {named_key::page_down, {0, 81}},
      {named_key::centre, {0, 76}},  {named_key::insert, {0, 82}},
      {named_key::del, {0, 83}},     {named_key::back_tab, {0, 15}},
      {named_key::f1, {0, 59}},      {named_key::f5, {0, 63}},
      {named_key::f10, {0, 68}},     {named_key::f11, {0, 133}},
      {named_key::f12, {0, 134}},    {named_key::enter, {13}},
      {named_key::backspace, {8}},   {named_key::tab, {9}},
      {named_key::escape, {27}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codes(pressed(c.key)), c.codes) << static_cast<int>(c.key);
  }
}

// Each character gives exactly one code, and that includes 0: Ctrl+@ is {0}, which only the count
// tells from the {0, n} of a key without a character. Codes above 127 must come out as positive
// numbers, so e acute is 130 and not a negative char.
TEST(KeyTable, CharactersGiveTheirCodePage437Byte) {
  struct {
    char32_t ch;
    int code;
  } cases[] = {
      {'W', 'W'},     {'q', 'q'}, {' ', ' '}, {13, 13}, {3, 3}, {0, 0},  // Ctrl+C, Ctrl+@
      {127, 8},                                                          // DEL is Backspace
      {0xE9, 0x82},                                                      // e acute
      {0xA3, 0x9C},                                                      // pound sign
      {0x2591, 0xB0},                                                    // light shade
      {0x20AC, '?'},  // the euro sign: not in code page 437
      {0x1F600, '?'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codes(typed(c.ch)), std::vector<int>{c.code}) << static_cast<unsigned>(c.ch);
  }
}

// The reader holds state between calls: `first_of` keeps back the second code of a key that has
// one, and either `take_second` or `drop_second` clears it. A single-code key such as 'x' must
// leave nothing held.
TEST(KeyTable, TheReaderHandsOutASecondCodeAfterTheFirst) {
  key_reader r;
  EXPECT_FALSE(r.has_second());
  EXPECT_EQ(r.first_of(pressed(named_key::up)), 0);
  // Asserted, not just expected, because `take_second` is asked for a code only while one is held.
  ASSERT_TRUE(r.has_second());
  EXPECT_EQ(r.take_second(), 72);
  EXPECT_FALSE(r.has_second());
  EXPECT_EQ(r.first_of(typed('x')), 'x');
  EXPECT_FALSE(r.has_second());
  EXPECT_EQ(r.first_of(pressed(named_key::f1)), 0);
  r.drop_second();
  EXPECT_FALSE(r.has_second());
}

// With several modifiers one of them wins: Alt before Ctrl, as in Alt+Ctrl+Delete (163), and Ctrl
// before Shift, as in Ctrl+Shift+Left (115, the code of Ctrl+Left). Shifted function keys again go
// up by one, so Shift+F1 is 84 and Shift+F5 is 84 + 4 = 88. An unknown key gives two zeros, so it
// stays distinct from the single 0 of Ctrl+@.
TEST(KeyTable, ModifiersGiveThePCsCodesForThem) {
  struct {
    key_event key;
    std::vector<int> codes;
  } cases[] = {
      {pressed(named_key::right, mod_ctrl), {0, 116}},
      {pressed(named_key::left, mod_ctrl | mod_shift), {0, 115}},
      {pressed(named_key::up, mod_alt), {0, 152}},
      {pressed(named_key::up, mod_shift), {0, 72}},  // Shift with an arrow: the arrow
      {pressed(named_key::home, mod_ctrl), {0, 119}},
      {pressed(named_key::page_up, mod_ctrl), {0, 132}},
      {pressed(named_key::del, mod_alt | mod_ctrl), {0, 163}},  // Alt first
      {pressed(named_key::f1, mod_shift), {0, 84}},
      {pressed(named_key::f5, mod_shift), {0, 88}},
      {pressed(named_key::f10, mod_ctrl), {0, 103}},
      {pressed(named_key::f3, mod_alt), {0, 106}},
      {pressed(named_key::f12, mod_shift), {0, 136}},
      {pressed(named_key::back_tab, mod_ctrl), {0, 148}},
      {pressed(named_key::centre, mod_alt), {0, 76}},  // none with Alt: the plain code
      {pressed(named_key::enter, mod_ctrl), {13}},
      {pressed(named_key::other), {0, 0}},
      {pressed(named_key::other, mod_ctrl), {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codes(c.key), c.codes)
        << static_cast<int>(c.key.key) << " mods " << static_cast<int>(c.key.mods);
  }
}

// Feeds `after` (what follows the Escape) and then the next key: the sequence must end
// where it ends, with its key, and give back the next key untouched.
struct sequence_case {
  const char* name;
  std::u32string after;  // what follows the Escape, all of the sequence
  key_event key;
};

// What feeding `text` gives: the key of the sequence and the characters left over, in
// the order they came.
struct fed {
  key_event key;
  std::u32string rest;
};
// `text` begins after the Escape, which is never fed: a new `escape_sequence` already stands just
// behind it. Feeding stops at the first `done` or `apart`, or when the text runs out.
fed feed_all(const std::u32string& text) {
  escape_sequence seq;
  fed out;
  std::size_t i = 0;
  bool over = false;
  // The `++i` still runs after the step that sets `over`. After `done`, `i` is therefore just past
  // the last character of the sequence: in "[A5" the A at 1 ends it, `i` becomes 2 and "5" is left
  // over.
  for (; i < text.size() && !over; ++i) {
    switch (seq.feed(text[i])) {
      case escape_sequence::step::more:
        break;
      case escape_sequence::step::done:
        over = true;
        break;
      case escape_sequence::step::apart:
        over = true;
        // The loop's `++i` undoes this, so `i` stays on the refused character. When the very first
        // one is refused, `i` wraps from 0 to the largest size_t and back to 0, which is well
        // defined for an unsigned type.
        --i;  // given back
        break;
    }
  }
  // Asked however the loop ended, so text that runs out in mid-sequence has a key too: nothing at
  // all gives Escape, "[1;5" gives `other`.
  out.key = seq.key();
  out.rest = text.substr(i);
  return out;
}

// The modifier parameter is 1 plus a sum of Shift 1, Alt 2, Ctrl 4 and Meta 8. So 5 is Ctrl (1 +
// 4), 7 is Alt and Ctrl (1 + 2 + 4), and 9 is Meta, which counts as Alt here.
TEST(EscapeSequences, AreOneKeyAndLeaveTheNextKey) {
  const sequence_case cases[] = {
      {"Up", U"[A", pressed(named_key::up)},
      {"SS3 Up", U"OA", pressed(named_key::up)},
      {"Ctrl+Right", U"[1;5C", pressed(named_key::right, mod_ctrl)},
      {"Shift+Up", U"[1;2A", pressed(named_key::up, mod_shift)},
      {"Alt+Ctrl+Home", U"[1;7H", pressed(named_key::home, mod_alt | mod_ctrl)},
      {"Meta+Left", U"[1;9D", pressed(named_key::left, mod_alt)},
      {"Delete", U"[3~", pressed(named_key::del)},
      {"Ctrl+Page Down", U"[6;5~", pressed(named_key::page_down, mod_ctrl)},
      {"Home as 1 ~", U"[1~", pressed(named_key::home)},
      {"End as 4 ~", U"[4~", pressed(named_key::end)},
      {"F1 as SS3", U"OP", pressed(named_key::f1)},
      {"Shift+F1 as SS3 2 P", U"O2P", pressed(named_key::f1, mod_shift)},
      {"Shift+F1 as CSI", U"[1;2P", pressed(named_key::f1, mod_shift)},
      {"F5", U"[15~", pressed(named_key::f5)},
      {"Shift+F5", U"[15;2~", pressed(named_key::f5, mod_shift)},
      {"F6", U"[17~", pressed(named_key::f6)},
      {"F10", U"[21~", pressed(named_key::f10)},
      {"F12", U"[24~", pressed(named_key::f12)},
      {"Shift+Tab", U"[Z", pressed(named_key::back_tab)},
      {"Linux console F1", U"[[A", pressed(named_key::f1)},
      {"Linux console F5", U"[[E", pressed(named_key::f5)},
      {"keypad 5", U"[E", pressed(named_key::centre)},
      // Sequences of no key the program knows: one key each.
      {"unknown number", U"[99~", pressed(named_key::other)},
      {"paste start", U"[200~", pressed(named_key::other)},
      {"private marker", U"[?1;2c", pressed(named_key::other)},
      {"modifyOtherKeys", U"[27;5;13~", pressed(named_key::other)},
      {"sub-parameters", U"[1:5C", pressed(named_key::other)},
      {"intermediate", U"[1 q", pressed(named_key::other)},
      {"unknown SS3", U"Ox", pressed(named_key::other)},
      {"Alt+x", U"x", pressed(named_key::other)},
      {"Linux console, not a letter", U"[[z", pressed(named_key::other)},
  };
  for (const auto& c : cases) {
    // Each follower tempts the parser in another way: a digit could pass for one more parameter,
    // Enter is a control character, Escape opens a sequence of its own, and e acute lies beyond
    // ASCII.
    for (const std::u32string next : {U"5", U"\r", U"\x1b[A", U"\u00e9"}) {
      SCOPED_TRACE(c.name);
      const fed f = feed_all(c.after + next);
      EXPECT_EQ(f.key.key, c.key.key) << "next " << static_cast<unsigned>(next[0]);
      EXPECT_EQ(f.key.mods, c.key.mods);
      // No sequence carries a character, not even Alt+x, which is `other` with its x swallowed.
      EXPECT_EQ(f.key.ch, 0u);
      EXPECT_TRUE(f.rest == next) << "the key after the sequence was not left whole";
    }
  }
}

// A character that can't belong is refused and left for the next key. Refused right after the
// Escape, it makes the Escape a key by itself; once a "[" or "O" has been taken, the broken
// sequence is `other`. In "[1;\r5" the Enter at index 3 is refused, so "\r5" is left.
TEST(EscapeSequences, EndBeforeWhatCannotBeInThem) {
  struct {
    const char* name;
    std::u32string text;
    named_key key;
    std::u32string rest;
  } cases[] = {
      {"Escape, then Escape", U"\x1b[A", named_key::escape, U"\x1b[A"},
      {"Escape, then Enter", U"\r", named_key::escape, U"\r"},
      {"Escape, then a character", U"\u00e9x", named_key::escape, U"\u00e9x"},
      {"Escape alone", U"", named_key::escape, U""},
      {"CSI cut by Enter", U"[1;\r5", named_key::other, U"\r5"},
      {"CSI cut by Escape", U"[1\x1b[B", named_key::other, U"\x1b[B"},
      {"CSI cut by a character", U"[2\u00e9", named_key::other, U"\u00e9"},
      {"CSI with nothing more", U"[1;5", named_key::other, U""},
      {"SS3 with nothing more", U"O", named_key::other, U""},
      {"Alt+[ with nothing more", U"[", named_key::other, U""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fed f = feed_all(c.text);
    EXPECT_EQ(f.key.key, c.key);
    EXPECT_TRUE(f.rest == c.rest) << f.rest.size() << " left";
  }
  // Endless parameters are cut off at 32 characters, as one key.
  std::u32string endless = U"[";
  endless.append(200, U'1');
  const fed f = feed_all(endless);
  EXPECT_EQ(f.key.key, named_key::other);
  // The text has 201 characters with its "[", and 168 are left, so 33 were taken: the "[" and 32
  // digits.
  EXPECT_EQ(f.rest.size(), 200u - 32);
}

}  // namespace
}  // namespace povvesk::display
