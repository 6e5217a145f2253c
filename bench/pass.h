// One pass after the dialogue, as the main loop runs it up to its key: the cleared
// screen, the placement with its outlines and progress line, the sort, the redraw as
// filled discs, the bell and the prompt, and the frame.
#pragma once

#include <cstdlib>

#include "control/program.h"
#include "core/settings.h"
#include "display/console.h"
#include "display/graphics.h"
#include "packing/placement.h"
#include "packing/table.h"

namespace povvesk::bench {

inline void pass_to_the_prompt() {
  setbkcolor(0);
  cleardevice();
  place_circles();
  std::qsort(c, static_cast<std::size_t>(num_circles), sizeof(circle_type), sort_function);
  redraw();
  gotoxy(1, 3);
  con_printf("\a");
  con_printf("<W>rite <Q>uit <R>edo");
  rectangle(0, 0, getmaxx(), getmaxy());
}

}  // namespace povvesk::bench
