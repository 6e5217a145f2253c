// The terminal backend's own table: the curses key codes and the keys they stand for.
#include "display/terminal_backend.h"

#include <gtest/gtest.h>

#define NCURSES_NOMACROS 1
#include <curses.h>

namespace povvesk::display::terminal {
namespace {

TEST(CursesKeys, StandForTheirKeys) {
  struct {
    int key;
    named_key named;
  } cases[] = {
      {KEY_UP, named_key::up},
      {KEY_DOWN, named_key::down},
      {KEY_LEFT, named_key::left},
      {KEY_RIGHT, named_key::right},
      {KEY_HOME, named_key::home},
      {KEY_A1, named_key::home},  // the keypad's corners
      {KEY_END, named_key::end},
      {KEY_C1, named_key::end},
      {KEY_PPAGE, named_key::page_up},
      {KEY_A3, named_key::page_up},
      {KEY_NPAGE, named_key::page_down},
      {KEY_C3, named_key::page_down},
      {KEY_B2, named_key::centre},
      {KEY_IC, named_key::insert},
      {KEY_DC, named_key::del},
      {KEY_BTAB, named_key::back_tab},
      {KEY_F(1), named_key::f1},
      {KEY_F(10), named_key::f10},
      {KEY_F(12), named_key::f12},
      {KEY_ENTER, named_key::enter},
      {KEY_BACKSPACE, named_key::backspace},
      // Not keys: the program never sees them.
      {KEY_RESIZE, named_key::none},
      {KEY_MOUSE, named_key::none},
      {KEY_F(13), named_key::none},
  };
  for (const auto& c : cases) EXPECT_EQ(key_for_curses(c.key), c.named) << c.key;
}

}  // namespace
}  // namespace povvesk::display::terminal
