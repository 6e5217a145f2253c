// The keyboard as the program reads it: one code a key, 0 to 255, as a PC's console
// gives it, and for a key without a character two codes, 0 and then the key's own.
// Each screen turns what its keyboard sends into key events; this table gives their
// codes, the same whichever screen reads them.
#pragma once

namespace povvesk {

// Returned by getch when no key can ever come (input closed, window closed, a signal).
inline constexpr int key_end = -1;

}  // namespace povvesk

namespace povvesk::display {

// The keys that are not a character typed.
enum class named_key : unsigned char {
  none,
  enter,
  backspace,
  tab,
  escape,
  up,
  down,
  left,
  right,
  home,
  end,
  page_up,
  page_down,
  centre,  // the keypad's 5 without Num Lock
  insert,
  del,
  back_tab,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  other,  // a key the keyboard sends that has no code of its own here
};

// Shift, Alt and Ctrl held with a named key, as bits.
inline constexpr unsigned char mod_shift = 1, mod_alt = 2, mod_ctrl = 4;

// One key typed: a character (control characters included) or a named key.
struct key_event {
  char32_t ch = 0;                  // when key is none
  named_key key = named_key::none;  // otherwise
  unsigned char mods = 0;           // with a named key: the modifiers held
};
inline key_event typed(char32_t ch) {
  return {ch, named_key::none};
}
inline key_event pressed(named_key k, unsigned char mods = 0) {
  return {0, k, mods};
}

// The codes of a key: none (count 0) for a key the program never sees, one, or two.
// With Shift, Ctrl or Alt a key gives the PC's code for that combination (Alt before
// Ctrl before Shift), or its plain code where the PC has none; any other key gives 0
// twice, as the PC's Ctrl+Break does, so that it is one key that is no other.
struct key_codes {
  int count = 0;
  int first = 0, second = 0;
};
key_codes codes_of(const key_event& e);

// The code of a character typed: DEL is Backspace (8), ASCII is itself, any other
// character its byte in code page 437, and '?' where that has none.
int code_of_character(char32_t ch);

// Hands out the codes of key events one at a time, keeping the second of two.
class key_reader {
 public:
  bool has_second() const { return second_ >= 0; }
  int take_second() {
    const int code = second_;
    second_ = -1;
    return code;
  }
  // The first code of `e`, keeping its second for the next take; -1 when it has none.
  int first_of(const key_event& e) {
    const key_codes c = codes_of(e);
    if (c.count == 0) return -1;
    if (c.count == 2) second_ = c.second;
    return c.first;
  }
  // Forgets a second code not yet taken (a line input takes the keyboard over).
  void drop_second() { second_ = -1; }

 private:
  int second_ = -1;
};

}  // namespace povvesk::display
