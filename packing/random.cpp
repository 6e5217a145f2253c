/*
 * Holds and seeds the state every draw advances, and averages successive draws into one fraction.
 */
#include "packing/random.h"

#include <ctime>

namespace povvesk {

std::uint32_t rand_state = 1;

void srand(std::uint16_t seed) {
  rand_state = seed;
}

void randomize() {
  srand(static_cast<std::uint16_t>(std::time(nullptr)));
}

double GaussDistribution(int n) {
  double r = 0.0;
  for (int i = 1; i <= n; ++i) r += rand();
  // n must be at least 1: 0 gives 0.0 / 0, a NaN.
  r = r / n;
  return r / 32767.0;
}

}  // namespace povvesk
