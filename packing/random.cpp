#include "packing/random.h"

#include <ctime>

#include "control/settings.h"

namespace povvesk {

namespace {
std::uint32_t state = 1;
}

void srand(std::uint16_t seed) {
  state = seed;
}

int rand() {
  state = state * 22695477u + 1u;
  return static_cast<int>((state >> 16) & 32767u);
}

void randomize() {
  srand(static_cast<std::uint16_t>(std::time(nullptr)));
}

double EvenDistribution() {
  return rand() / 32767.0;
}

double GaussDistribution(int n) {
  double r = 0.0;
  for (int i = 1; i <= n; ++i) r += rand();
  r = r / n;
  return r / 32767.0;
}

double DoDistribution() {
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
