#include "display/terminal/curses_keys.h"

#include <cstring>
#include <string>

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace povvesk::display {

namespace terminal {

namespace {

// The modifiers of xterm's parameter m (1 + bits: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
unsigned char mods_of_parameter(int m) {
  const int bits = m - 1;
  unsigned char mods = 0;
  if (bits & 1) mods |= mod_shift;
  if (bits & (2 | 8)) mods |= mod_alt;
  if (bits & 4) mods |= mod_ctrl;
  return mods;
}

// A key with modifiers that terminfo names (xterm's "kRIT5": Ctrl+Right), which
// ncurses gives a code of its own at start; none for another name.
key_event key_of_extended_name(const char* name) {
  if (name == nullptr || name[0] != 'k') return pressed(named_key::none);
  static constexpr struct {
    const char* base;
    named_key key;
  } bases[] = {
      {"UP", named_key::up},         {"DN", named_key::down},     {"LFT", named_key::left},
      {"RIT", named_key::right},     {"HOM", named_key::home},    {"END", named_key::end},
      {"NXT", named_key::page_down}, {"PRV", named_key::page_up}, {"IC", named_key::insert},
      {"DC", named_key::del},
  };
  const std::string rest = name + 1;
  for (const auto& b : bases) {
    const std::size_t n = std::strlen(b.base);
    if (rest.compare(0, n, b.base) != 0) continue;
    const std::string m = rest.substr(n);
    if (m.empty()) return pressed(b.key, mod_shift);  // kUP, kDN: Shift
    if (m.size() == 1 && m[0] >= '2' && m[0] <= '8')
      return pressed(b.key, mods_of_parameter(m[0] - '0'));
  }
  return pressed(named_key::none);
}

}  // namespace

key_event key_for_curses(int key) {
  switch (key) {
    case KEY_RESIZE:
    case KEY_MOUSE:
      return pressed(named_key::none);  // not keys
    case KEY_ENTER:
      return pressed(named_key::enter);
    case KEY_BACKSPACE:
      return pressed(named_key::backspace);
    case KEY_UP:
      return pressed(named_key::up);
    case KEY_DOWN:
      return pressed(named_key::down);
    case KEY_LEFT:
      return pressed(named_key::left);
    case KEY_RIGHT:
      return pressed(named_key::right);
    case KEY_HOME:
    case KEY_A1:
      return pressed(named_key::home);
    case KEY_END:
    case KEY_C1:
      return pressed(named_key::end);
    case KEY_PPAGE:
    case KEY_A3:
      return pressed(named_key::page_up);
    case KEY_NPAGE:
    case KEY_C3:
      return pressed(named_key::page_down);
    case KEY_B2:
      return pressed(named_key::centre);
    case KEY_IC:
      return pressed(named_key::insert);
    case KEY_DC:
      return pressed(named_key::del);
    case KEY_BTAB:
      return pressed(named_key::back_tab);
    // The keys terminfo gives with Shift.
    case KEY_SR:
      return pressed(named_key::up, mod_shift);
    case KEY_SF:
      return pressed(named_key::down, mod_shift);
    case KEY_SLEFT:
      return pressed(named_key::left, mod_shift);
    case KEY_SRIGHT:
      return pressed(named_key::right, mod_shift);
    case KEY_SHOME:
      return pressed(named_key::home, mod_shift);
    case KEY_SEND:
      return pressed(named_key::end, mod_shift);
    case KEY_SPREVIOUS:
      return pressed(named_key::page_up, mod_shift);
    case KEY_SNEXT:
      return pressed(named_key::page_down, mod_shift);
    case KEY_SIC:
      return pressed(named_key::insert, mod_shift);
    case KEY_SDC:
      return pressed(named_key::del, mod_shift);
    default:
      break;
  }
  // terminfo's function keys beyond twelve are the twelve with modifiers, in xterm's
  // order: Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift.
  if (key >= KEY_F(1) && key <= KEY_F(63)) {
    static constexpr unsigned char mods[] = {
        0, mod_shift, mod_ctrl, mod_ctrl | mod_shift, mod_alt, mod_alt | mod_shift};
    const int n = key - KEY_F(1);
    return pressed(static_cast<named_key>(static_cast<int>(named_key::f1) + n % 12), mods[n / 12]);
  }
  if (const key_event e = key_of_extended_name(keyname(key)); e.key != named_key::none) return e;
  return pressed(named_key::other);  // a key DOS has no code for
}

}  // namespace terminal

}  // namespace povvesk::display
