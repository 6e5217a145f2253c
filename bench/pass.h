// One pass after the dialogue, as the main loop runs it up to its key: the cleared
// screen, the placement with its outlines and progress line, the sort, the redraw as
// filled discs, the bell and the prompt, and the frame.
#pragma once

#include "control/program.h"
#include "display/graphics.h"
#include "packing/placement.h"

namespace povvesk::bench {

inline void pass_to_the_prompt() {
  setbkcolor(0);
  cleardevice();
  place_circles();
  show_packing();
}

}  // namespace povvesk::bench
