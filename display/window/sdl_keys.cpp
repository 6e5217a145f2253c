/*
 * Turns an SDL key code into the program's own key name through one stateless switch, which the
 * window's key-down handling calls once Ctrl with a letter is ruled out.
 */
#include "display/window/sdl_keys.h"

#include <SDL.h>

namespace povvesk::display {

// The key an SDL key stands for, where it is no character typed (those come as text).
named_key key_for_sdl(int sym) {
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return named_key::enter;
    case SDLK_BACKSPACE:
      return named_key::backspace;
    case SDLK_TAB:
      return named_key::tab;
    case SDLK_ESCAPE:
      return named_key::escape;
    case SDLK_UP:
      return named_key::up;
    case SDLK_DOWN:
      return named_key::down;
    case SDLK_LEFT:
      return named_key::left;
    case SDLK_RIGHT:
      return named_key::right;
    case SDLK_HOME:
      return named_key::home;
    case SDLK_END:
      return named_key::end;
    case SDLK_PAGEUP:
      return named_key::page_up;
    case SDLK_PAGEDOWN:
      return named_key::page_down;
    case SDLK_INSERT:
      return named_key::insert;
    case SDLK_DELETE:
      return named_key::del;
    case SDLK_F11:
      return named_key::f11;
    case SDLK_F12:
      return named_key::f12;
    default:
      // SDL numbers F1 to F10 in a row, so the offset carries over: F3 gives f1 + 2. The
      // enumerators f1 to f10 must stay consecutive and in order.
      if (sym >= SDLK_F1 && sym <= SDLK_F10) {
        return static_cast<named_key>(static_cast<int>(named_key::f1) + (sym - SDLK_F1));
      }
      // The caller queues nothing for none; a letter named here would come twice, as key and as
      // text.
      return named_key::none;
  }
}

}  // namespace povvesk::display
