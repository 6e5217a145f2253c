// The pseudo-random generator and the distributions of candidate centres.
//
// The generator is linear congruential on a 32-bit state s: each draw sets
// s = s * 22695477 + 1 (mod 2^32) and yields bits 16 to 30 of s, 0 to 32767.
// A fraction is one draw divided by 32767 (so 0 and 1 both occur), or for the
// bell-shaped distributions the mean of 5 or 10 draws, divided by 32767.
//
// The draws are inline: every candidate centre takes two or three of them.
#pragma once

#include <cstdint>

#include "core/settings.h"

namespace povvesk {

// The generator's state.
extern std::uint32_t rand_state;

// Sets the state to the 16-bit seed.
void srand(std::uint16_t seed);
// The next value, 0 to 32767, from a state the caller holds (rand_state or a copy
// of it that is written back).
inline int next_value(std::uint32_t& state) {
  state = state * 22695477u + 1u;
  return static_cast<int>((state >> 16) & 32767u);
}
// The next value, 0 to 32767.
inline int rand() {
  return next_value(rand_state);
}
// Seeds from the calendar clock: the low 16 bits of the seconds since 1970; or, once,
// from the seed that set_next_seed gave.
void randomize();
// The next randomize takes `seed` in place of the clock's second; those after it
// draw from the clock again.
void set_next_seed(std::uint16_t seed);
// The next randomize draws from the clock (a seed given before is forgotten).
void forget_next_seed();
// The seed that the last randomize used (0 before any).
std::uint16_t last_seed();

// One draw over 32767: a fraction in [0, 1], evenly distributed.
inline double EvenDistribution() {
  return rand() / 32767.0;
}
// The mean of n draws, over 32767: a fraction in [0, 1] gathered about 0.5.
double GaussDistribution(int n);
// A fraction under the distribution that distMethod selects (1 even, 2 and 3 the
// mean of 5 and of 10 draws).
inline double DoDistribution() {
  switch (distMethod) {
    case 2:
      return GaussDistribution(5);
    case 3:
      return GaussDistribution(10);
    default:
      return EvenDistribution();
  }
}

}  // namespace povvesk
