// The key table: the codes each key gives, as a PC's console gives them.
#include "display/keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace povvesk::display {
namespace {

// Flattens a key's codes into a list so that one comparison checks both how many there are and
// their values: up gives {0, 72}, Enter gives {13}. The second code is read only at a count of 2,
// so a key of one code never drags in whatever that field holds.
std::vector<int> codes(const key_event& e) {
  const key_codes c = codes_of(e);
  std::vector<int> out;
  if (c.count >= 1) out.push_back(c.first);
  if (c.count == 2) out.push_back(c.second);
  return out;
}

TEST(KeyTable, KeysWithoutACharacterGiveZeroThenTheirCode) {
  // F1 to F10 fit 58 plus the key's number (F5 is 63), but F11 and F12 break the run: the sum
  // would give 69 for F11, where 133 is expected.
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

// Ctrl+@ must give {0} alone; only the count tells it from the leading 0 of a key such as up.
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
    // The braces make a list of one element; parentheses would make c.code zeros.
    EXPECT_EQ(codes(typed(c.ch)), std::vector<int>{c.code}) << static_cast<unsigned>(c.ch);
  }
}

// One reader serves all the steps, so their order matters: each step starts from what the last
// left pending.
TEST(KeyTable, TheReaderHandsOutASecondCodeAfterTheFirst) {
  key_reader r;
  EXPECT_FALSE(r.has_second());
  EXPECT_EQ(r.first_of(pressed(named_key::up)), 0);
  ASSERT_TRUE(r.has_second());
  EXPECT_EQ(r.take_second(), 72);
  EXPECT_FALSE(r.has_second());
  EXPECT_EQ(r.first_of(typed('x')), 'x');
  EXPECT_FALSE(r.has_second());
  EXPECT_EQ(r.first_of(pressed(named_key::f1)), 0);
  // Discards the pending 59 unread, where take_second would return it.
  r.drop_second();
  EXPECT_FALSE(r.has_second());
}

}  // namespace
}  // namespace povvesk::display
