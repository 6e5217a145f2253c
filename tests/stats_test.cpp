/*
 * Checks the packing statistics against answers obtained another way: contact counts against a
 * plain test of every pair, and the other figures against hand-worked sums, closed formulas and
 * stored quantiles. Small literal packings go through figures_of, and its result is then read as
 * fields, as JSON and as text. Large packings are grown from a fixed seed and only their contact
 * counts are compared. The tests share no mutable state, so they can run in any order.
 */
#include "packing/stats.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace povvesk {
namespace {

// The test's own rule for touching, pair by pair.
bool touch(const circle_type& a, const circle_type& b) {
  // The tolerance scales with the sum of the radii: radii 1 and 3 touch at distances within 4e-9
  // of 4. The difference is taken in absolute value, so an overlap deeper than that is no contact
  // either.
  const double d = std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
  return std::fabs(d - (a.r + b.r)) <= 1e-9 * (a.r + b.r);
}
std::vector<std::int32_t> brute_force_contacts(const std::vector<circle_type>& spheres) {
  std::vector<std::int32_t> contacts(spheres.size(), 0);
  for (std::size_t i = 0; i < spheres.size(); ++i) {
    // Starting at i + 1 visits each pair once and keeps a sphere from meeting itself. Both ends
    // are then counted, so the counts add up to twice the number of touching pairs.
    for (std::size_t j = i + 1; j < spheres.size(); ++j) {
      if (touch(spheres[i], spheres[j])) {
        ++contacts[i];
        ++contacts[j];
      }
    }
  }
  return contacts;
}

// Six discs in the flat region 100 x 100: A-B, B-C and A-F touch (F 1e-8 away, within
// the tolerance of 2e-8), E is 1e-7 from A (outside it), D is alone; G overlaps D.
const std::vector<circle_type> small_packing = {
    {20, 50, 0, 10},         // A
    {40, 50, 0, 10},         // B
    {40, 75, 0, 15},         // C: 25 from B
    {80, 80, 0, 5},          // D
    {20, 30 - 1e-7, 0, 10},  // E
    {20, 70 + 1e-8, 0, 10},  // F
};

TEST(PackingFigures, SmallFlatPacking) {
  const std::vector<std::int32_t> expected = {2, 2, 1, 0, 0, 1};
  EXPECT_EQ(brute_force_contacts(small_packing), expected);
  EXPECT_EQ(contacts_of(small_packing), expected);

  // Ten spheres asked for and 1234 candidates in half a second, hence 2468 a second below.
  const packing_figures f = figures_of(small_packing, {100, 100, 0}, 2, {10, 1234, 0.5});
  EXPECT_EQ(f.asked, 10);
  EXPECT_EQ(f.placed, 6);
  EXPECT_TRUE(f.flat);
  EXPECT_EQ(f.region_measure, 10000.0);
  // The squared radii add up to 650. C and F overlap, being about 20.6 apart with radii adding up
  // to 25, and their shared area is counted twice; for the same reason they are no contact.
  EXPECT_NEAR(f.fraction, 0.20420352248333656, 1e-15);  // 650 pi / 10000
  EXPECT_EQ(f.radius_least, 5.0);
  EXPECT_EQ(f.radius_largest, 15.0);
  EXPECT_EQ(f.radius_mean, 10.0);
  // Sorted, the radii are 5, 10, 10, 10, 10, 15. The quartiles fall at positions 1.25 and 3.75,
  // both between tens.
  EXPECT_EQ(f.radius_q1, 10.0);
  EXPECT_EQ(f.radius_median, 10.0);
  EXPECT_EQ(f.radius_q3, 10.0);
  EXPECT_EQ(f.touching_pairs, 3);
  EXPECT_EQ(f.contacts_per_sphere, 1.0);
  // Entry k is the number of spheres with k contacts: D and E have none, C and F one, A and B two.
  // That makes six ends, so three pairs and an average of one contact a sphere.
  EXPECT_EQ(f.contact_histogram, (std::vector<std::int64_t>{2, 2, 2}));
  EXPECT_EQ(f.candidates, 1234);
  EXPECT_EQ(f.candidates_per_second, 2468.0);

  // The JSON reads back as the same figures, the doubles to the bit.
  const nlohmann::json json = nlohmann::json::parse(figures_json(f));
  EXPECT_EQ(json["spheres"]["placed"], 6);
  EXPECT_EQ(json["region"]["measure"], "area");
  EXPECT_EQ(json["region"]["bounds"], 2);
  EXPECT_EQ(json["fraction"].get<double>(), f.fraction);
  EXPECT_EQ(json["radius"]["least"], 5.0);
  EXPECT_EQ(json["contacts"]["pairs"], 3);
  EXPECT_EQ(json["contacts"]["histogram"], nlohmann::json::parse("[2, 2, 2]"));
  EXPECT_EQ(json["candidates"]["per_second"], 2468.0);
}

TEST(PackingFigures, OverlapAndNearMissAreNoContact) {
  // The radii add up to 2 in each of these, so the tolerance is 2e-9, and the gaps of 1.9e-9 and
  // 2.1e-9 lie just either side of it. The offset moves from axis to axis so that each coordinate
  // counts.
  EXPECT_TRUE(spheres_touch({0, 0, 0, 1}, {2, 0, 0, 1}));
  EXPECT_TRUE(spheres_touch({0, 0, 0, 1}, {0, 2 + 1.9e-9, 0, 1}));
  EXPECT_FALSE(spheres_touch({0, 0, 0, 1}, {0, 0, 2 + 2.1e-9, 1}));
  EXPECT_FALSE(spheres_touch({0, 0, 0, 1}, {2 - 2.1e-9, 0, 0, 1}));  // overlaps
  EXPECT_FALSE(spheres_touch({0, 0, 0, 1}, {0.5, 0, 0, 1}));
}

// With bounds 3 the region is a ball as wide as the shorter side, radius 239.5, cut to a slab
// about its centre when the depth is below 479. Greater depths add nothing, so 479 and 600 give
// the same volume, and depth 0 gives a disc's area.
TEST(PackingFigures, RegionMeasures) {
  const struct {
    region_extent region;
    int constrain;
    double measure;
  } cases[] = {
      {{639, 479, 0}, 1, 306081.0},
      {{639, 479, 0}, 2, 306081.0},
      {{639, 479, 100}, 1, 30608100.0},
      {{639, 479, 0}, 3, 180202.54000807393},   // pi 239.5^2
      {{639, 479, 479}, 3, 57544677.77591161},  // the whole ball, 4/3 pi 239.5^3
      {{639, 479, 600}, 3, 57544677.77591161},
      {{639, 479, 100}, 3, 17758454.613008246},  // pi (239.5^2 100 - 100^3 / 12)
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(region_measure(c.region, c.constrain), c.measure, c.measure * 1e-15)
        << c.region.width << " x " << c.region.height << " x " << c.region.depth << ", bounds "
        << c.constrain;
  }
}

// numpy.quantile's values for the same lists (numpy 1.24, method "linear").
TEST(PackingFigures, QuartilesAsNumpyHasThem) {
  // The quantile lies at position q(n - 1) of the sorted values: for 1, 2, 3, 4 and q = 0.25 that
  // is 0.75, giving 1.75. Unsorted lists show that the caller need not sort. The comparison is
  // exact, so the order of the arithmetic matters in the last digit.
  const struct {
    std::vector<double> values;
    double q, expected;
  } cases[] = {
      {{1, 2, 3, 4}, 0.25, 1.75},
      {{4, 3, 2, 1}, 0.5, 2.5},
      {{1, 2, 3, 4}, 0.75, 3.25},
      {{3, 1, 2}, 0.25, 1.5},
      {{0.1, 0.7, 0.2}, 0.25, 0.15000000000000002},
      {{0.1, 0.7, 0.2}, 0.75, 0.44999999999999996},
      {{0.1, 0.7, 0.2}, 0.9, 0.6},
      {{7}, 0.5, 7},
      {{5, 9, 1}, 0.0, 1},
      {{5, 9, 1}, 1.0, 9},
  };
  for (auto c : cases) EXPECT_EQ(linear_quantile(c.values, c.q), c.expected) << c.q;
}

TEST(PackingFigures, NoSphereAndOneSphere) {
  const packing_figures none = figures_of({}, {639, 479, 0}, 1, {5, 12000, 0.0});
  EXPECT_EQ(none.placed, 0);
  EXPECT_EQ(none.fraction, 0.0);
  // NaN marks a radius figure that has no value, and the JSON writes it as null. Ratios with a
  // zero divisor, such as candidates over 0 seconds, are 0 instead.
  EXPECT_TRUE(std::isnan(none.radius_median));
  EXPECT_EQ(none.contacts_per_sphere, 0.0);
  EXPECT_TRUE(none.contact_histogram.empty());
  EXPECT_EQ(none.candidates_per_second, 0.0);
  // Comparing the whole string also pins the order of the keys, the spacing and the final newline.
  EXPECT_EQ(figures_json(none),
            "{\"spheres\": {\"asked\": 5, \"placed\": 0}, \"region\": {\"width\": 639, "
            "\"height\": 479, \"depth\": 0, \"bounds\": 1, \"measure\": \"area\", \"size\": "
            "306081}, \"filled\": 0, \"fraction\": 0, \"radius\": {\"least\": null, \"q1\": null, "
            "\"median\": null, \"q3\": null, \"largest\": null, \"mean\": null}, \"contacts\": "
            "{\"pairs\": 0, \"per_sphere\": 0, \"histogram\": []}, \"candidates\": {\"drawn\": "
            "12000, \"seconds\": 0, \"per_second\": 0}}\n");

  const std::vector<circle_type> one = {{10, 10, 10, 2}};
  const packing_figures f = figures_of(one, {20, 20, 20}, 3, {1, 1, 0.25});
  EXPECT_FALSE(f.flat);
  EXPECT_NEAR(f.fraction, (4.0 / 3.0 * 8.0) / (4.0 / 3.0 * 1000.0), 1e-16);  // radius 2 in 10
  // One sphere without contacts gives a single entry, unlike the empty histogram of an empty
  // packing.
  EXPECT_EQ(f.contact_histogram, (std::vector<std::int64_t>{1}));
  EXPECT_EQ(figures_text(f),
            "spheres: 1 placed of 1 asked\n"
            "volume fraction: 0.008 (33.5103 of the region's 4188.79)\n"
            "radii: least 2, mean 2, largest 2; quartiles 2, 2, 2\n"
            "contacts per sphere: 0 (0 touching pairs); spheres by contacts: 0:1\n"
            "candidates: 1 drawn in 0.25 s (4 a second)\n");
}

// A packing grown as the program grows one: each sphere at a random centre with the
// largest radius (up to max_radius) that overlaps none before it, kept when that is
// at least min_radius, so every sphere after the first touches one before it.
std::vector<circle_type> grown_packing(int n, double depth, double min_radius, double max_radius,
                                       unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> fraction(0.0, 1.0);
  std::vector<circle_type> spheres;
  // Returns only once n spheres are kept, so the region and min_radius must leave room for them.
  while (static_cast<int>(spheres.size()) < n) {
    const double x = 300 * fraction(random), y = 200 * fraction(random);
    const double z = depth > 0 ? depth * fraction(random) : 0.0;
    double radius = max_radius;
    bool touched = spheres.empty();
    for (const circle_type& s : spheres) {
      const double gap =
          std::sqrt((x - s.x) * (x - s.x) + (y - s.y) * (y - s.y) + (z - s.z) * (z - s.z)) - s.r;
      // The radius shrinks to the smallest gap met: from 20, gaps of 12 and 7 leave 7. A centre
      // inside a sphere has a negative gap, which the test against min_radius then drops.
      if (gap <= radius) {
        radius = gap;
        touched = true;
      }
    }
    if (touched && radius >= min_radius) spheres.push_back({x, y, z, radius});
  }
  return spheres;
}

TEST(PackingFigures, GridCountsWhatEveryPairCountsIn2000Spheres) {
  const struct {
    double depth, min_radius, max_radius;
  } cases[] = {{0, 0.5, 20}, {150, 0.5, 30}, {0, 0.01, 75}, {0, 1, 1.5}};
  for (const auto& c : cases) {
    const std::vector<circle_type> packing =
        grown_packing(2000, c.depth, c.min_radius, c.max_radius, 7);
    const std::vector<std::int32_t> expected = brute_force_contacts(packing);
    std::int64_t ends = 0;
    for (std::int32_t k : expected) ends += k;
    // Guards against an empty comparison: 2000 spheres must yield at least 1999 touching pairs, so
    // two lists of zeros cannot pass.
    EXPECT_GE(ends / 2, 1999) << "every sphere after the first touches one before it";
    EXPECT_EQ(contacts_of(packing), expected)
        << "depth " << c.depth << ", radii " << c.min_radius << " to " << c.max_radius;
  }
}

}  // namespace
}  // namespace povvesk
