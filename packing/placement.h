// The placement loop: one generation of the packing, and what it tells whoever
// watches it.
#pragma once

#include <cstdint>

#include "packing/packing.h"
#include "packing/random.h"

namespace povvesk {

// What a placement did.
struct placement_outcome {
  std::int32_t asked = 0;   // spheres asked for
  std::int32_t placed = 0;  // spheres placed, slots 0 to placed - 1
  bool gave_up = false;     // a sphere found no room after bailout_max candidates
  int tries = 0;            // then the candidates drawn for it
  bool stopped = false;     // the watcher asked to stop (a key on the screen)
};

// A placement that nobody watches; also what a watcher may derive from, giving only
// the events it wants. The placement calls them where they happen:
//  - measured(): a candidate centre was measured against the placed spheres;
//  - placed(s, n): the sphere s was recorded in slot n (n + 1 are placed);
//  - gave_up(n, tries): sphere n found no room after `tries` candidates;
//  - stop_requested(): after the 31st candidate of a sphere and every 32nd after it;
//    true ends the placement at once.
struct quiet_placement {
  void measured() {}
  void placed(const circle_type&, int) {}
  void gave_up(int, int) {}
  bool stop_requested() { return false; }
};

// Places p.config.num_circles spheres from the generator's current state: for each,
// candidate centres are drawn until the radius rule gives a radius within
// min_radius..max_radius, and the sphere is recorded in slot N. After bailout_max
// candidates without success it gives up and lowers p.config.num_circles to the number
// placed. The events are a template parameter so that the loop keeps them inline.
template <typename Events>
placement_outcome place(packing& p, generator& gen, Events& events) {
  const settings& s = p.config;
  placement_outcome outcome;
  outcome.asked = s.num_circles;
  p.start();
  const bool bell = s.distMethod == 2 || s.distMethod == 3;
  // Draws a fraction as DoDistribution does; the even distribution's draws come from a
  // copy of the state held in a register, written back at once, so that the
  // generator's state is always that of the draws made.
  auto draw_fraction = [&](std::uint32_t& state) {
    if (bell) {
      const double f = gen.DoDistribution(s.distMethod);
      state = gen.rand_state;
      return f;
    }
    const double f = next_value(state) / 32767.0;
    gen.rand_state = state;
    return f;
  };

  for (p.N = 0; p.N < s.num_circles; ++p.N) {
    int bailout = 0;
    double x_pos, y_pos, z_pos, radius;
    bool acceptable;
    std::uint32_t state = gen.rand_state;
    do {
      x_pos = draw_fraction(state) * s.xmax;
      y_pos = draw_fraction(state) * s.ymax;
      z_pos = s.zmax > 0 ? draw_fraction(state) * s.zmax : 0.0;
      const radius_answer answer = p.judge(x_pos, y_pos, z_pos);
      if (answer.measured) events.measured();
      radius = answer.radius;
      ++bailout;
      ++p.candidates;
      if ((bailout & 31) == 31 && events.stop_requested()) {
        outcome.placed = p.N;
        outcome.stopped = true;
        return outcome;
      }
      acceptable = s.min_radius <= radius && radius <= s.max_radius;
    } while (!acceptable && bailout < s.bailout_max);

    if (!acceptable) {
      events.gave_up(p.N, bailout);
      outcome.placed = p.N;
      outcome.gave_up = true;
      outcome.tries = bailout;
      p.config.num_circles = p.N;
      return outcome;
    }
    // Recorded and listed first, then shown: nothing looks at the screen in between, and
    // the outline's writes to the picture then go on while the next candidates are judged.
    const circle_type sphere{x_pos, y_pos, z_pos, radius};
    p.record(sphere);
    events.placed(sphere, p.N);
  }
  outcome.placed = p.N;
  return outcome;
}

// The same placement, watched by nobody.
inline placement_outcome place(packing& p, generator& gen) {
  quiet_placement quiet;
  return place(p, gen, quiet);
}

}  // namespace povvesk
