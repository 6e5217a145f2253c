#include <cmath>

#include "packing/placement.h"
#include "packing/random.h"
#include "packing/table.h"
#include "tests/fixture.h"

namespace povvesk {
namespace {

using testing::program_state;

class Generator : public program_state {};

TEST_F(Generator, FollowsTheLinearCongruentialSequence) {
  srand(1);
  EXPECT_EQ(rand(), 346);
  EXPECT_EQ(rand(), 130);
  srand(0);
  EXPECT_EQ(rand(), 0);
  EXPECT_EQ(rand(), 346);
  EXPECT_EQ(rand(), 130);
}

TEST_F(Generator, EvenDistributionCoversBothEnds) {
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

TEST_F(Generator, GaussIsTheMeanOfItsDraws) {
  // After srand(1) the draws are 346, 130, 10982, 1090, 11656 (24204 together), then
  // 7117, 17595, 6415, 22948, 31126 (109405 for all ten).
  srand(1);
  EXPECT_EQ(GaussDistribution(5), 24204 / 5.0 / 32767.0);
  srand(1);
  EXPECT_NEAR(GaussDistribution(5), 0.147734, 1e-6);
  srand(1);
  EXPECT_EQ(GaussDistribution(10), 109405 / 10.0 / 32767.0);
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
  // Every generation writes it, whatever the type of bounds.
  for (double depth : {0.0, 123.45}) {
    zmax = depth;
    start_generation();
    const circle_type& b = c[MAX_CIRCLES];
    EXPECT_EQ(b.x, 319.5);
    EXPECT_EQ(b.y, 239.5);
    EXPECT_EQ(b.z, depth == 0 ? 0 : 61.725);
    EXPECT_EQ(b.r, 239.5);
  }
  zmax = 0;
  start_generation();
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
    start_generation();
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

class Placement : public program_state {};

TEST_F(Placement, TheFirstSphereTakesTheFirstCandidate) {
  // Centres constrained to the region: the first candidate is the first sphere, with
  // the largest radius. Its centre is x, y and then z (when the region is deep), each
  // the region's size times one fraction; the draws of each seed are worked out by
  // hand from the generator's rule (see GaussIsTheMeanOfItsDraws for seed 1).
  struct {
    std::uint16_t seed;
    int method;
    double depth;
    circle_type want;
    int draws;  // the generator's values the candidate took
  } cases[] = {
      // 2405, 29071, 11885
      {1994, 1, 100, {46.9006927701651, 424.9705191198462, 36.27124851222266, 75}, 3},
      // means of 24204 / 5 and 85201 / 5
      {1, 2, 0, {94.4020264290292, 249.09988097781306, 0, 75}, 10},
      // means of 109405 / 10, 149507 / 10 and 229876 / 10
      {1, 3, 50, {213.35427411725212, 218.554805139317, 35.07736442152165, 75}, 30},
  };
  for (const auto& t : cases) {
    distMethod = static_cast<std::int16_t>(t.method);
    zmax = t.depth;
    num_circles = 1;
    srand(t.seed);
    place_circles();
    ASSERT_EQ(num_circles, 1);
    EXPECT_DOUBLE_EQ(c[0].x, t.want.x) << "seed " << t.seed;
    EXPECT_DOUBLE_EQ(c[0].y, t.want.y) << "seed " << t.seed;
    EXPECT_DOUBLE_EQ(c[0].z, t.want.z) << "seed " << t.seed;
    EXPECT_EQ(c[0].r, 75) << "seed " << t.seed;
    // The generation leaves the generator where its draws took it: the file's texture
    // colours go on from there.
    const int next = rand();
    srand(t.seed);
    for (int i = 0; i < t.draws; ++i) rand();
    EXPECT_EQ(next, rand()) << "seed " << t.seed;
  }
}

}  // namespace
}  // namespace povvesk
