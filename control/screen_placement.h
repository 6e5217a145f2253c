// What the screen shows of a placement as it goes: each candidate measured blanks the
// start of text row 3, each sphere placed is outlined and counted on row 1, giving up
// is said, and a key pressed during a sphere that needs 31 or more candidates stops it.
#pragma once

#include "display/console.h"
#include "display/graphics.h"
#include "packing/placement.h"

namespace povvesk {

struct screen_placement {
  // The screen after one such write is the same as after many, so a candidate after
  // one that wrote them writes nothing until something else may have touched the
  // screen: a sphere placed (its count moves the cursor), the give-up, or a look at the
  // keyboard (where a backend may lay the screen out again). Without a screen there is
  // no row 3, and the blanks would only litter standard output.
  void measured() {
    if (row3_blank_ || !console_on_screen()) return;
    gotoxy(1, 3);
    con_puts("       \r");
    row3_blank_ = true;
  }
  void placed(const circle_type& s, int n) {
    row3_blank_ = false;
    circle(static_cast<int>(s.x), static_cast<int>(s.y), static_cast<int>(s.r));
    // Without a screen the progress line would go to standard output, one line and one
    // flush for every sphere.
    if (console_on_screen()) {
      gotoxy(1, 1);
      con_printf("%4d Units\r", n);
    }
  }
  void gave_up(int n, int tries) {
    row3_blank_ = false;
    con_printf("\nERROR! couldn't place circle #%d after %d tries... giving up.\n", n, tries);
  }
  // A key waiting is taken.
  bool stop_requested() {
    row3_blank_ = false;
    if (!kbhit()) return false;
    getch();
    return true;
  }

 private:
  bool row3_blank_ = false;  // row 3 blanked and the cursor left at its start
};

}  // namespace povvesk
