// The placement loop: one generation of the packing, and what it tells whoever
// watches it.
#pragma once

#include <cstdint>
#include <limits>

#include "packing/packing.h"
#include "packing/pcg64.h"
#include "packing/random.h"
#include "packing/stats.h"

namespace povvesk {

// What a placement did.
struct placement_outcome {
  std::int32_t asked = 0;   // spheres asked for
  std::int32_t placed = 0;  // spheres placed, slots 0 to placed - 1
  bool gave_up = false;     // a sphere found no room after bailout_max candidates
  std::int32_t tries = 0;   // then the candidates drawn for it
  bool filled = false;      // the spheres reached the fill target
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

// Where a placement's fractions come from: the DOS generator, each draw from its
// state (held by the placement in a register while it draws, written back at once, so
// that the generator's state is always that of the draws made) ...
class dos_fractions {
 public:
  dos_fractions(generator& gen, int distMethod)
      : gen_(gen), method_(distMethod), bell_(distMethod == 2 || distMethod == 3) {}
  // A fraction as DoDistribution draws it.
  double operator()() {
    if (bell_) return gen_.DoDistribution(method_);
    const double f = next_value(state_) / 32767.0;
    gen_.rand_state = state_;
    return f;
  }
  // Called before the candidates of each sphere.
  void load() { state_ = gen_.rand_state; }

 private:
  generator& gen_;
  int method_;
  bool bell_;
  std::uint32_t state_ = 0;
};

// ... or the 64-bit generator, whose fractions have 53 random bits.
class pcg64_fractions {
 public:
  pcg64_fractions(pcg64& gen, int distMethod) : gen_(gen), method_(distMethod) {}
  double operator()() { return gen_.distribution_fraction(method_); }
  void load() {}

 private:
  pcg64& gen_;
  int method_;
};

// Places p.config.num_circles spheres with the fractions `draw` gives: for each,
// candidate centres are drawn until the radius rule gives a radius within
// min_radius..max_radius, and the sphere is recorded in slot N. After bailout_max
// candidates without success it gives up and lowers p.config.num_circles to the number
// placed. With a fill target (p.config.fill above 0) it also stops, lowering
// num_circles the same way, once the spheres fill that fraction of the region's
// measure (its volume, or its area when flat: region_measure). The events are a
// template parameter so that the loop keeps them inline.
template <typename Events, typename Fractions>
placement_outcome place_with(packing& p, Fractions& draw, Events& events) {
  const settings& s = p.config;
  placement_outcome outcome;
  outcome.asked = s.num_circles;
  p.start();
  const bool flat = !(s.zmax > 0);
  // The measure at which the fill target is reached; never, without one.
  const double fill_at = s.fill > 0 ? s.fill * region_measure({s.xmax, s.ymax, s.zmax}, s.constrain)
                                    : std::numeric_limits<double>::infinity();
  double filled = 0.0;

  for (p.N = 0; p.N < s.num_circles; ++p.N) {
    std::int32_t bailout = 0;
    double x_pos, y_pos, z_pos, radius;
    bool acceptable;
    draw.load();
    do {
      x_pos = draw() * s.xmax;
      y_pos = draw() * s.ymax;
      z_pos = s.zmax > 0 ? draw() * s.zmax : 0.0;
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
    filled += sphere_measure(radius, flat);
    if (filled >= fill_at) {
      ++p.N;
      outcome.placed = p.N;
      outcome.filled = true;
      p.config.num_circles = p.N;
      return outcome;
    }
  }
  outcome.placed = p.N;
  return outcome;
}

// Places the packing from the DOS generator's current state.
template <typename Events>
placement_outcome place(packing& p, generator& gen, Events& events) {
  dos_fractions draw(gen, p.config.distMethod);
  return place_with(p, draw, events);
}

// Places the packing from the 64-bit generator's current state.
template <typename Events>
placement_outcome place(packing& p, pcg64& gen, Events& events) {
  pcg64_fractions draw(gen, p.config.distMethod);
  return place_with(p, draw, events);
}

// The same placement, watched by nobody.
template <typename Generator>
placement_outcome place(packing& p, Generator& gen) {
  quiet_placement quiet;
  return place(p, gen, quiet);
}

}  // namespace povvesk
