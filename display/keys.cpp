/*
 * Translates a key event into the one or two codes the program reads. Typed characters go through
 * code_of_character, and named keys get fixed codes from a switch, except F1 to F10, whose codes
 * are computed from their enum order.
 */
#include "display/keys.h"

#include "display/cp437.h"

namespace povvesk::display {

int code_of_character(char32_t ch) {
  // Tested before the ASCII range, which would otherwise pass DEL through as 127.
  if (ch == 127) return 8;
  if (ch < 128) return static_cast<int>(ch);
  const int b = cp437_byte(ch);
  // A result of 0 or below counts as no byte, so the code is never negative.
  return b > 0 ? b : '?';
}

key_codes codes_of(const key_event& e) {
  const auto two = [](int second) { return key_codes{2, 0, second}; };
  const auto one = [](int code) { return key_codes{1, code, 0}; };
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
    default:
      break;
  }
  // Relies on f1 to f10 standing in sequence in named_key: f1 gives 59 and f10 gives 68.
  if (e.key >= named_key::f1 && e.key <= named_key::f10) {
    return two(59 + (static_cast<int>(e.key) - static_cast<int>(named_key::f1)));
  }
  return {};
}

}  // namespace povvesk::display
