// One pass after the dialogue, as the main loop runs it up to its key: the cleared
// screen, the placement with its outlines and progress line, the sort, the redraw as
// filled discs, the bell and the prompt, and the frame.
#pragma once

#include "bench/cases.h"
#include "control/program.h"
#include "control/screen_placement.h"
#include "display/graphics.h"
#include "packing/placement.h"

namespace povvesk::bench {

// The packing and the generator of a benchmark's passes.
inline packing& the_packing() {
  static packing p(MAX_CIRCLES);
  return p;
}
inline generator& the_generator() {
  static generator g;
  return g;
}

// The case's settings on the benchmark's packing, and its seed on its generator.
inline void use_case(const packing_case& k, int spheres) {
  use_case(k, spheres, the_packing(), the_generator());
}
inline void use_case(const packing_case& k) {
  use_case(k, k.spheres);
}

// The placement as the screen shows it.
inline void place_on_screen() {
  screen_placement screen;
  place(the_packing(), the_generator(), screen);
}

inline void pass_to_the_prompt() {
  setbkcolor(0);
  cleardevice();
  place_on_screen();
  show_packing(the_packing());
}

}  // namespace povvesk::bench
