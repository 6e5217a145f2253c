#include "packing/pcg64.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace povvesk {
namespace {

// The first words of three seeds, as numpy's PCG64 gives them from the state the seed
// makes (pcg64_numpy_test.py derives that state on its own and checks these runs).
TEST(Pcg64, FirstWordsOfSeeds) {
  struct seeded {
    std::uint64_t seed;
    std::array<std::uint64_t, 3> words;
  };
  const seeded cases[] = {
      {0, {14645725078257245364u, 872640208744727529u, 15973102534033515988u}},
      {1, {6027986710923973334u, 7169523067235436098u, 2838895511073298496u}},
      {2, {5229571073148558886u, 13115875383830094704u, 14671161856465364663u}},
      {UINT64_MAX, {17338394274172469830u, 16962910954306395933u, 14324585534496994398u}},
  };
  for (const seeded& c : cases) {
    pcg64 generator(c.seed);
    for (std::uint64_t word : c.words) EXPECT_EQ(generator.next(), word) << "seed " << c.seed;
  }
}

TEST(Pcg64, SeedZeroStartsFromItsMixedState) {
  const pcg64 generator(0);
  EXPECT_EQ(generator.state(), make_uint128(0xeaecae570be95883u, 0x04c20265ecd6861au));
  EXPECT_EQ(generator.increment(), make_uint128(0x0d88ba3100128a9fu, 0xf1177150e49903d9u));
  EXPECT_EQ(generator.increment() & 1u, 1u);
}

// From the raw state 0 and increment 1 the first step gives the state 1, whose output
// is 1 itself (no rotation), so the first fraction is 0.0: the lower end is reached.
TEST(Pcg64, RawStateAndFractions) {
  pcg64 generator(0, 1);
  EXPECT_EQ(generator.fraction(), 0.0);
  EXPECT_EQ(generator.fraction(), 0x1.c4c1ca64c3001p-1);
  EXPECT_EQ(generator.fraction(), 0x1.a9fd69cb4979fp-1);
}

TEST(Pcg64, DistributionsOfSeedZero) {
  pcg64 even(0);
  EXPECT_EQ(even.distribution_fraction(1), 0x1.968022b97f1b3p-1);
  EXPECT_EQ(even.distribution_fraction(1), 0x1.8387b4af5e78p-5);
  pcg64 bell5(0);
  EXPECT_EQ(bell5.distribution_fraction(2), 0x1.43ee235b5c27ep-1);
  pcg64 bell10(0);
  EXPECT_EQ(bell10.distribution_fraction(3), 0x1.cb152a60d530ep-2);
  // A mean of 5 takes five words, no more: the second mean starts at the sixth word.
  pcg64 after5(0);
  for (int i = 0; i < 5; ++i) after5.next();
  EXPECT_EQ(bell5.bell_fraction(5), after5.bell_fraction(5));
}

// Many draws stay in [0, 1) and the means gather about 0.5, the narrower the more
// fractions they take (standard deviation 0.289 / sqrt(n)).
TEST(Pcg64, FractionsAndMeansKeepTheirRanges) {
  for (int method = 1; method <= 3; ++method) {
    pcg64 generator(42);
    const int n = method == 1 ? 1 : method == 2 ? 5 : 10;
    double sum = 0.0, squares = 0.0;
    const int draws = 200000;
    for (int i = 0; i < draws; ++i) {
      const double f = generator.distribution_fraction(method);
      ASSERT_GE(f, 0.0);
      ASSERT_LT(f, 1.0);
      sum += f;
      squares += (f - 0.5) * (f - 0.5);
    }
    EXPECT_NEAR(sum / draws, 0.5, 0.003) << "method " << method;
    EXPECT_NEAR(std::sqrt(squares / draws), 0.2887 / std::sqrt(n), 0.003) << "method " << method;
  }
}

}  // namespace
}  // namespace povvesk
