#include <cmath>

#include "packing/radius.h"
#include "packing/random.h"
#include "packing/table.h"
#include "tests/fixture.h"

namespace povvesk {
namespace {

using testing::program_state;

TEST(Generator, FollowsTheLinearCongruentialSequence) {
  srand(1);
  EXPECT_EQ(rand(), 346);
  EXPECT_EQ(rand(), 130);
  srand(0);
  EXPECT_EQ(rand(), 0);
  EXPECT_EQ(rand(), 346);
  EXPECT_EQ(rand(), 130);
}

TEST(Generator, EvenDistributionCoversBothEnds) {
  srand(0);
  EXPECT_EQ(EvenDistribution(), 0.0);
  // Find a seed whose first value is 32767: the fraction is then exactly 1.
  bool seen_one = false;
  for (int seed = 0; seed < 65536 && !seen_one; ++seed) {
    srand(static_cast<std::uint16_t>(seed));
    if (rand() == 32767) {
      srand(static_cast<std::uint16_t>(seed));
      EXPECT_EQ(EvenDistribution(), 1.0);
      seen_one = true;
    }
  }
  EXPECT_TRUE(seen_one);
}

TEST(Generator, GaussIsTheMeanOfItsDraws) {
  srand(1);
  int sum = 0;
  for (int i = 0; i < 5; ++i) sum += rand();
  srand(1);
  EXPECT_EQ(GaussDistribution(5), (sum / 5.0) / 32767.0);
  EXPECT_NEAR((sum / 5.0) / 32767.0, 0.147734, 1e-6);
}

class Distribution : public program_state {};

TEST_F(Distribution, DrawsAsManyValuesAsTheMethodSays) {
  for (auto [method, draws] : {std::pair{1, 1}, {2, 5}, {3, 10}}) {
    distMethod = static_cast<std::int16_t>(method);
    srand(7);
    DoDistribution();
    const int next = rand();
    srand(7);
    for (int i = 0; i < draws; ++i) rand();
    EXPECT_EQ(rand(), next) << "method " << method;
  }
}

class Table : public program_state {};

TEST_F(Table, DistanceIsToTheSurface) {
  place({{100, 100, 0, 10}});
  EXPECT_EQ(distance(100, 100, 0, 0), -10);
  EXPECT_EQ(distance(110, 100, 0, 0), 0);
  EXPECT_EQ(distance(100, 130, 40, 0), 40);
}

TEST_F(Table, BoundingRecordOfTheScreen) {
  c[MAX_CIRCLES] = {xmax / 2, ymax / 2, 0, min(xmax, ymax) * 0.5};
  EXPECT_EQ(c[MAX_CIRCLES].x, 319.5);
  EXPECT_EQ(c[MAX_CIRCLES].r, 239.5);
  EXPECT_EQ(distance(319.5, 239.5, 0, MAX_CIRCLES), -239.5);
}

TEST(MinMax, EqualArgumentsGiveTheSecond) {
  EXPECT_TRUE(std::signbit(min(0.0, -0.0)));
  EXPECT_FALSE(std::signbit(max(-0.0, 0.0)));
  EXPECT_EQ(min(1, 2), 1);
  EXPECT_EQ(max(1, 2), 2);
}

class RadiusRule : public program_state {};

TEST_F(RadiusRule, FirstSphereByTypeOfBounds) {
  struct {
    int bounds;
    double x, y, z, want;
  } cases[] = {
      {1, 0, 0, 0, 75},      {1, 639, 479, 0, 75},      {2, 10, 200, 0, 10},
      {2, 320, 240, 0, 75},  {2, 0.005, 200, 0, 0.005}, {3, 319.5, 239.5, 0, 75},
      {3, 319.5, 0, 0, 0.0},  // on the spherical surface
  };
  for (const auto& t : cases) {
    constrain = static_cast<std::int16_t>(t.bounds);
    c[MAX_CIRCLES] = {xmax / 2, ymax / 2, zmax / 2, min(xmax, ymax) * 0.5};
    N = 0;
    EXPECT_EQ(new_radius(t.x, t.y, t.z), t.want) << t.bounds << " at " << t.x << "," << t.y;
  }
}

TEST_F(RadiusRule, DepthLimitsOnlyARegionDeeperThanTwoSmallestRadii) {
  constrain = 2;
  N = 0;
  zmax = 0.02;
  EXPECT_EQ(new_radius(320, 240, 0.01), 75);
  zmax = 100;
  EXPECT_EQ(new_radius(320, 240, 10), 10);
  EXPECT_EQ(new_radius(320, 240, 95), 5);
}

TEST_F(RadiusRule, TouchesTheNearestPlacedSphere) {
  place({{100, 100, 0, 10}, {200, 100, 0, 10}});
  EXPECT_EQ(new_radius(130, 100, 0), 20);  // nearest is slot 0, 20 from its surface
  EXPECT_EQ(new_radius(150, 100, 0), 40);  // both at 40: touching counts on equality
}

TEST_F(RadiusRule, RejectsWhatTouchesNothing) {
  max_radius = 5;
  place({{100, 100, 0, 10}});
  EXPECT_EQ(new_radius(400, 400, 0), 0.0);
}

TEST_F(RadiusRule, InsideAPlacedSphereGivesItsNegativeDistance) {
  place({{100, 100, 0, 10}, {103, 100, 0, 1}});
  EXPECT_EQ(new_radius_scan(104, 100, 0), -6);     // the scan stops at slot 0
  EXPECT_LT(new_radius(104, 100, 0), min_radius);  // the index: some value that fails
}

TEST_F(RadiusRule, EqualToTheRunningRadiusCountsAsTouching) {
  max_radius = 20;
  place({{100, 100, 0, 10}});
  EXPECT_EQ(new_radius(130, 100, 0), 20);
}

}  // namespace
}  // namespace povvesk
