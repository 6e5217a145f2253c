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

namespace povvesk {

// The next value, 0 to 32767, from a state the caller holds.
inline int next_value(std::uint32_t& state) {
  state = state * 22695477u + 1u;
  return static_cast<int>((state >> 16) & 32767u);
}

// One generator: its state and the draws from it. A packing and the texture colours
// written after it take their draws from the same generator, one after the other.
class generator {
 public:
  generator() = default;
  explicit generator(std::uint16_t seed) : rand_state(seed) {}

  // Sets the state to the 16-bit seed.
  void srand(std::uint16_t seed) { rand_state = seed; }
  // The next value, 0 to 32767.
  int rand() { return next_value(rand_state); }
  // One draw over 32767: a fraction in [0, 1], evenly distributed.
  double EvenDistribution() { return rand() / 32767.0; }
  // The mean of n draws, over 32767: a fraction in [0, 1] gathered about 0.5.
  double GaussDistribution(int n) {
    double r = 0.0;
    for (int i = 1; i <= n; ++i) r += rand();
    r = r / n;
    return r / 32767.0;
  }
  // A fraction under the distribution that distMethod selects (1 even, 2 and 3 the
  // mean of 5 and of 10 draws).
  double DoDistribution(int distMethod) {
    switch (distMethod) {
      case 2:
        return GaussDistribution(5);
      case 3:
        return GaussDistribution(10);
      default:
        return EvenDistribution();
    }
  }

  std::uint32_t rand_state = 1;  // the state; 1 before any seed
};

}  // namespace povvesk
