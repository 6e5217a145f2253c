/*
 * Turns a key event into the one or two codes the program reads. codes_of first tries the code for
 * a named key held with modifiers and falls back to the key's plain code; a typed character goes
 * through code_of_character whatever its modifiers. key_reader::first_of calls codes_of and stores
 * the second code. No state is kept here, so equal events give equal codes.
 */
#include "display/keys.h"

#include "display/cp437.h"

namespace povvesk::display {

int code_of_character(char32_t ch) {
  if (ch == 127) return 8;
  if (ch < 128) return static_cast<int>(ch);
  const int b = cp437_byte(ch);
  // Byte 0 counts as no match too: a 0 from here would read like the first half of a two-code key.
  return b > 0 ? b : '?';
}

namespace {

// The PC's second code of a key held with Alt, Ctrl or Shift; 0 where it has none.
int modified_code(named_key k, unsigned char mods) {
  const bool alt = (mods & mod_alt) != 0, ctrl = (mods & mod_ctrl) != 0;
  const bool shift = (mods & mod_shift) != 0;
  if (k >= named_key::f1 && k <= named_key::f10) {
    // Needs f1 to f10 to stay consecutive in named_key: Ctrl+F3 has n = 2 and gives 94 + 2 = 96.
    const int n = static_cast<int>(k) - static_cast<int>(named_key::f1);
    if (alt) return 104 + n;
    if (ctrl) return 94 + n;
    if (shift) return 84 + n;
    return 0;
  }
  struct row {
    named_key key;
    int alt, ctrl, shift;
  };
  static constexpr row rows[] = {
      {named_key::f11, 139, 137, 135},     {named_key::f12, 140, 138, 136},
      {named_key::home, 151, 119, 0},      {named_key::up, 152, 141, 0},
      {named_key::page_up, 153, 132, 0},   {named_key::left, 155, 115, 0},
      {named_key::centre, 0, 143, 0},      {named_key::right, 157, 116, 0},
      {named_key::end, 159, 117, 0},       {named_key::down, 160, 145, 0},
      {named_key::page_down, 161, 118, 0}, {named_key::insert, 162, 146, 0},
      {named_key::del, 163, 147, 0},       {named_key::back_tab, 165, 148, 0},
  };
  for (const row& r : rows) {
    if (r.key != k) continue;
    // A 0 entry passes on to the next modifier held: Alt+Ctrl+centre gives 143, while Alt+centre
    // gives 0 and codes_of then uses the plain 76.
    if (alt && r.alt != 0) return r.alt;
    if (ctrl && r.ctrl != 0) return r.ctrl;
    if (shift) return r.shift;
    return 0;
  }
  return 0;
}

}  // namespace

key_codes codes_of(const key_event& e) {
  const auto two = [](int second) { return key_codes{2, 0, second}; };
  const auto one = [](int code) { return key_codes{1, code, 0}; };
  if (e.key != named_key::none && e.mods != 0) {
    if (const int code = modified_code(e.key, e.mods); code != 0) return two(code);
  }
  switch (e.key) {
    case named_key::none:
      return one(code_of_character(e.ch));
    case named_key::enter:
      return one(13);
    case named_key::backspace:
      return one(8);
    case named_key::tab:
      return one(9);
    case named_key::escape:
      return one(27);
    case named_key::up:
      return two(72);
    case named_key::down:
      return two(80);
    case named_key::left:
      return two(75);
    case named_key::right:
      return two(77);
    case named_key::home:
      return two(71);
    case named_key::end:
      return two(79);
    case named_key::page_up:
      return two(73);
    case named_key::page_down:
      return two(81);
    case named_key::centre:
      return two(76);
    case named_key::insert:
      return two(82);
    case named_key::del:
      return two(83);
    case named_key::back_tab:
      return two(15);
    case named_key::f11:
      return two(133);
    case named_key::f12:
      return two(134);
    case named_key::other:
      return two(0);
    default:
      break;
  }
  if (e.key >= named_key::f1 && e.key <= named_key::f10) {
    // F5 lies 4 after f1 and gives 59 + 4 = 63.
    return two(59 + (static_cast<int>(e.key) - static_cast<int>(named_key::f1)));
  }
  // Count 0 makes key_reader::first_of return -1.
  return {};
}

}  // namespace povvesk::display
