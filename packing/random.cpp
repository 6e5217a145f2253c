/*
 * Keeps one namespace-wide generator state, seeded from a preset seed or the clock, and remembers
 * the seed used.
 */
#include "packing/random.h"

#include <ctime>

namespace povvesk {

std::uint32_t rand_state = 1;

void srand(std::uint16_t seed) {
  rand_state = seed;
}

namespace {
bool seed_pending = false;
std::uint16_t pending_seed = 0;
std::uint16_t used_seed = 0;
}  // namespace

void randomize() {
  // A preset seed serves one call only; otherwise the clock's low 16 bits are taken, so second
  // 1767225600 gives 47360.
  used_seed = seed_pending ? pending_seed : static_cast<std::uint16_t>(std::time(nullptr));
  seed_pending = false;
  srand(used_seed);
}

void set_next_seed(std::uint16_t seed) {
  pending_seed = seed;
  seed_pending = true;
}

void forget_next_seed() {
  seed_pending = false;
}

std::uint16_t last_seed() {
  return used_seed;
}

double GaussDistribution(int n) {
  double r = 0.0;
  for (int i = 1; i <= n; ++i) r += rand();
  r = r / n;
  return r / 32767.0;
}

}  // namespace povvesk
