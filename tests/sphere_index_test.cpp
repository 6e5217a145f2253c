// The sphere index against the literal scan: for every candidate the same accept or
// reject, and for every accepted candidate the same double; whole generations give
// the same table and tell their watcher the same.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench/cases.h"
#include "core/settings.h"
#include "packing/placement.h"
#include "packing/random.h"
#include "packing/sphere_index.h"
#include "packing/table.h"
#include "tests/fixture.h"

namespace povvesk {
namespace {

using testing::program_state;

struct settings_case {
  int bounds;
  int method;
  double depth;
  double min_r, max_r;
  int spheres = 2000;  // asked for; past 5000 the index lays out more and larger cells
};

std::string describe(const settings_case& k, int seed) {
  return std::to_string(k.spheres) + " spheres, bounds " + std::to_string(k.bounds) +
         ", distribution " + std::to_string(k.method) + ", depth " + std::to_string(k.depth) +
         ", radii " + std::to_string(k.min_r) + ".." + std::to_string(k.max_r) + ", seed " +
         std::to_string(seed);
}

bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class SphereIndex : public program_state {
 protected:
  void use(const settings_case& k, int spheres, int seed) {
    pk.config = settings{};
    xmax = 639;
    ymax = 479;
    constrain = static_cast<std::int16_t>(k.bounds);
    distMethod = static_cast<std::int16_t>(k.method);
    zmax = k.depth;
    min_radius = k.min_r;
    max_radius = k.max_r;
    num_circles = static_cast<std::int32_t>(spheres);
    srand(static_cast<std::uint16_t>(seed));
  }

  // The placement loop's own steps, asking both rules about every candidate and going
  // on with the index's answer; stops after `budget` candidates. Returns the number of
  // candidates that disagreed (and reports the first few).
  int compare_candidates(const settings_case& k, int seed, int spheres, long budget) {
    // Room for every sphere the budget can place.
    make_table(static_cast<int>(
        std::clamp<long>(std::min<long>(spheres, budget), MAX_CIRCLES, MAX_BATCH_CIRCLES)));
    use(k, spheres, seed);
    start_generation();
    int wrong = 0;
    long drawn = 0;
    for (N = 0; N < num_circles && drawn < budget; ++N) {
      bool acceptable = false;
      double x, y, z, r;
      for (int bailout = 0; !acceptable && bailout < bailout_max && drawn < budget; ++bailout) {
        x = DoDistribution() * xmax;
        y = DoDistribution() * ymax;
        z = zmax > 0 ? DoDistribution() * zmax : 0.0;
        ++drawn;
        r = new_radius(x, y, z);
        const double literal = new_radius_scan(x, y, z);
        acceptable = min_radius <= r && r <= max_radius;
        const bool literal_acceptable = min_radius <= literal && literal <= max_radius;
        if (acceptable != literal_acceptable || (acceptable && !same_bits(r, literal))) {
          if (++wrong <= 3) {
            ADD_FAILURE() << describe(k, seed) << ": sphere " << N << " candidate (" << x << ", "
                          << y << ", " << z << ") index " << r << " scan " << literal;
          }
        }
      }
      if (!acceptable) {
        gave_up_ += drawn < budget;  // the generation gives up here
        break;
      }
      c[N] = {x, y, z, r};
      add_to_sphere_index(N);
      if (sphere_index_statistics().indexed) {
        EXPECT_TRUE(sphere_index_holds(N + 1));
      }
    }
    return wrong;
  }

  // A whole generation: its table, and all that it told its watcher.
  struct generated {
    std::vector<circle_type> table;
    int placed;
    std::string said;
    long measured;
    std::vector<int> polls_at;
    std::uint32_t state_after;
  };

  generated generation(const settings_case& k, int seed, int spheres, bool indexed) {
    use(k, spheres, seed);
    bailout_max = 1000;  // gives up sooner, so give-ups come within the test's time
    enable_sphere_index(indexed);
    place_circles();
    enable_sphere_index(true);
    return {{c, c + num_circles}, num_circles,    watch.said,
            watch.measured_count, watch.polls_at, gen.rand_state};
  }

  int gave_up_ = 0;
};

const settings_case matrix[] = {
    // flat
    {1, 1, 0, 0.01, 75},
    {2, 2, 0, 0.01, 75},
    {3, 3, 0, 0.01, 75},
    {1, 3, 0, 1, 75},
    {2, 1, 0, 0.5, 3},
    {3, 2, 0, 5, 10},
    // deep
    {1, 2, 300, 0.01, 75},
    {2, 3, 300, 0.3, 20},
    {3, 1, 2000, 0.01, 75},
    {1, 1, 2000, 2, 75},
    {2, 2, 1e5, 0.01, 75},
    {3, 3, 1e5, 0.01, 40},
    // deep enough that a depth of twice the smallest radius still limits nothing
    {2, 1, 0.02, 0.01, 75},
    // more spheres asked for than the dialogue takes: the benchmarks' million-sphere
    // setting and its like, flat, deep and spherical
    {2, 1, 100, 0.1, 12, 1000000},
    {1, 2, 300, 0.05, 20, 200000},
    {3, 3, 479, 0.1, 12, 500000},
    {2, 1, 0, 0.05, 4, 100000},
    // small spheres in a flat region: most candidates touch nothing
    {1, 1, 0, 0.3, 2},
    {3, 2, 0, 0.01, 0.7},
};

TEST_F(SphereIndex, EveryCandidateGetsTheScansDecision) {
  long covered = 0, unreached = 0;
  for (const settings_case& k : matrix) {
    for (int seed : {1, 4711, 65535}) {
      EXPECT_EQ(compare_candidates(k, seed, k.spheres, 30000), 0) << describe(k, seed);
      covered += sphere_index_statistics().covered_rejections;
      unreached += sphere_index_statistics().unreached_rejections;
    }
  }
  EXPECT_GT(gave_up_, 0) << "no generation gave up: 12000 rejections in a row went untested";
  EXPECT_GT(covered, 0) << "the coverage map of the flat regions rejected nothing";
  EXPECT_GT(unreached, 0) << "the reach map of the flat regions rejected nothing";
}

// Candidates at the edges of what the maps of a flat region reject: on the circles
// where a sphere grown by min_radius (the coverage map's edge) and by max_radius (the
// reach map's) ends, a rounding or a little more inside and outside them, and where
// the lines between the map's cells cross them, a rounding to either side. The maps
// may reject only what the scan rejects, and an accepted candidate gets the scan's
// double.
TEST_F(SphereIndex, CandidatesAtTheEdgeOfTheMapsGetTheScansDecision) {
  struct layout {
    double min_r;
    std::vector<circle_type> spheres;
    double max_r = 75;
  };
  const layout layouts[] = {
      {0.01,
       {{100.25, 100.75, 0, 10},
        {300.1, 200.3, 0, 37.77},
        {50.5, 400, 0, 0.3},
        {639, 479, 0, 20},
        {0, 240, 0, 5.125}}},
      // Centres on the map's lines, a grown radius whose circle passes through corners
      // of its cells (3, 4, 5), and two spheres whose grown circles overlap.
      {1, {{100, 100, 0, 4}, {200, 200, 0, 4}, {209.5, 200, 0, 4.5}, {400.0625, 300.03125, 0, 74}}},
      {3.3, {{320.3, 240.7, 0, 1.1}, {10, 10, 0, 2}}},
      // Reaches of a few cells of the reach map, one through its cells' corners (2.5
      // + 1.5 = 4 of cells of 0.5), and spheres beside the region's edges.
      {0.3,
       {{100.25, 100.75, 0, 1.7}, {200, 200, 0, 2.5}, {204.2, 200, 0, 0.3}, {0.4, 0.4, 0, 0.4}},
       1.5},
      {0.01, {{320.125, 240.0625, 0, 0.01}, {638.9, 478.9, 0, 0.1}, {33.3, 444.4, 0, 0.69}}, 0.7},
  };
  int wrong = 0, rejected = 0, accepted = 0;
  long covered = 0, unreached = 0;
  for (const layout& l : layouts) {
    pk.config = settings{};
    xmax = 639;
    ymax = 479;
    zmax = 0;
    constrain = 1;
    min_radius = l.min_r;
    max_radius = l.max_r;
    place(l.spheres);
    const sphere_index_stats stats = sphere_index_statistics();
    ASSERT_GT(stats.coverage_cell, 0) << "a flat region has a coverage map";
    ASSERT_GT(stats.reach_cell, 0) << "a flat region has a reach map";
    const auto probe = [&](double x, double y) {
      if (!(x >= 0 && x <= xmax && y >= 0 && y <= ymax)) return;
      const double r = new_radius(x, y, 0);
      const double literal = new_radius_scan(x, y, 0);
      const bool ok = min_radius <= r && r <= max_radius;
      const bool literal_ok = min_radius <= literal && literal <= max_radius;
      (literal_ok ? accepted : rejected)++;
      if (ok != literal_ok || (ok && !same_bits(r, literal))) {
        if (++wrong <= 3) {
          ADD_FAILURE() << "min_radius " << l.min_r << ": candidate (" << x << ", " << y
                        << ") index " << r << " scan " << literal;
        }
      }
    };
    const auto near = [](double v, auto visit) {
      visit(std::nextafter(v, -1e300));
      visit(v);
      visit(std::nextafter(v, 1e300));
    };
    for (const auto& [s, reach, h] : [&] {
           std::vector<std::tuple<circle_type, double, double>> edges;
           for (const circle_type& s : l.spheres) {
             edges.emplace_back(s, s.r + min_radius, stats.coverage_cell);
             edges.emplace_back(s, s.r + max_radius, stats.reach_cell);
           }
           return edges;
         }()) {
      for (int k = 0; k < 720; ++k) {
        const double angle = k * (3.14159265358979323846 / 360);
        for (double f :
             {1 - 1e-6, 1 - 1e-9, 1 - 1e-13, 1.0, 1 + 1e-13, 1 + 1e-9, 1 + 1e-6, 1.5, 2.0}) {
          probe(s.x + reach * f * std::cos(angle), s.y + reach * f * std::sin(angle));
        }
      }
      // Where the cells' lines cross the circle, both ways round.
      for (double line = std::floor((s.x - reach) / h) * h; line <= s.x + reach + h; line += h) {
        near(line, [&](double x) {
          const double across = reach * reach - (x - s.x) * (x - s.x);
          if (across < 0) return;
          for (double y : {s.y - std::sqrt(across), s.y + std::sqrt(across)}) {
            near(y, [&](double yy) { probe(x, yy); });
          }
        });
      }
      for (double line = std::floor((s.y - reach) / h) * h; line <= s.y + reach + h; line += h) {
        near(line, [&](double y) {
          const double across = reach * reach - (y - s.y) * (y - s.y);
          if (across < 0) return;
          for (double x : {s.x - std::sqrt(across), s.x + std::sqrt(across)}) {
            near(x, [&](double xx) { probe(xx, y); });
          }
        });
      }
    }
    covered += sphere_index_statistics().covered_rejections;
    unreached += sphere_index_statistics().unreached_rejections;
  }
  EXPECT_EQ(wrong, 0);
  // Both sides of the edges were tested, and each map itself rejected some of them.
  EXPECT_GT(accepted, 1000);
  EXPECT_GT(rejected, 1000);
  EXPECT_GT(covered, 0);
  EXPECT_GT(unreached, 0);
}

TEST_F(SphereIndex, SmallCellsAndFoldedLayersChangeNothing) {
  // Cells of 8 in a region 300 deep: 80 x 60 columns of 38 layers would be more than
  // 2^15 cells, so the layers fold, and the large spheres reach many cells.
  const settings_case deep{1, 1, 300, 0.01, 75};
  set_sphere_index_cell_size(8);
  EXPECT_EQ(compare_candidates(deep, 77, 200, 5000), 0);
  const sphere_index_stats stats = sphere_index_statistics();
  EXPECT_TRUE(stats.indexed);
  EXPECT_EQ(stats.cell_size, 8);
  EXPECT_LT(stats.cells, std::size_t{80 * 60 * 38}) << "the layers did not fold";
}

TEST_F(SphereIndex, TooDeepARegionIsScanned) {
  const settings_case abyss{1, 1, 1e300, 0.01, 75};
  EXPECT_EQ(compare_candidates(abyss, 3, 50, 3000), 0);
  EXPECT_FALSE(sphere_index_statistics().indexed);
  EXPECT_FALSE(sphere_index_holds(N));
}

TEST_F(SphereIndex, MemoryStaysWithinItsBound) {
  // The benchmarks' cases, a region deep enough for 5000 large spheres, each of a
  // radius up to four cells (cells of 16 for radii up to 64), and 100 000 spheres of
  // the million-sphere setting, whose cells grow to 2^17.
  std::vector<bench::packing_case> cases(std::begin(bench::cases), std::end(bench::cases));
  cases.push_back({"deep_large", 5000, 30, 64, 1, 1e4, 1, 1994});
  bench::packing_case many = bench::million;
  many.spheres = 100000;
  cases.push_back(many);
  for (const bench::packing_case& k : cases) {
    make_table(std::max(k.spheres, MAX_CIRCLES));
    bench::use_case(k, pk, gen);
    place_circles();
    const sphere_index_stats stats = sphere_index_statistics();
    ASSERT_TRUE(stats.indexed) << k.name;
    // 2^15 cells, or the spheres asked for rounded up to a power of two.
    const std::size_t cells = std::max(std::size_t{1} << 15, std::bit_ceil(std::size_t(k.spheres)));
    EXPECT_LE(stats.cells, cells) << k.name;
    EXPECT_LE(stats.coverage_bytes, std::size_t{2} << 20) << k.name;
    EXPECT_LE(stats.reach_bytes, std::size_t{2} << 20) << k.name;
    // The cells that a ball of radius R meets lie within the ball widened by a cell
    // each way, so there are at most 8 + 24R + 6 pi R^2 + 4/3 pi R^3 of them: 673 for
    // R = 4, a deep region's largest radius in cells; a flat region's discs of R = 8
    // meet at most 4 + 8R + pi R^2 = 269.
    const std::size_t per_sphere = k.depth > 0 ? 673 : 269;
    EXPECT_LE(stats.entries, per_sphere * static_cast<std::size_t>(num_circles)) << k.name;
    // The cells, their lists' room (at most twice what they hold, four bytes a
    // listing) and the map.
    EXPECT_LE(stats.bytes, cells * sizeof(std::vector<std::uint32_t>) + 8 * stats.entries +
                               stats.coverage_bytes + stats.reach_bytes)
        << k.name;
  }
}

TEST_F(SphereIndex, PastSlot65535CandidatesGetTheScansDecision) {
  // 100 000 spheres of the million-sphere setting, placed without a screen, then
  // candidates drawn as the placement draws them, each asked of both rules: the
  // listings hold slots past what two bytes hold.
  bench::packing_case k = bench::million;
  k.spheres = 100000;
  make_table(k.spheres);
  bench::use_case(k, pk, gen);
  place_circles();
  ASSERT_EQ(num_circles, k.spheres);
  ASSERT_TRUE(sphere_index_holds(N));
  int wrong = 0, accepted = 0;
  for (int i = 0; i < 3000; ++i) {
    const double x = DoDistribution() * xmax;
    const double y = DoDistribution() * ymax;
    const double z = DoDistribution() * zmax;
    const double r = new_radius(x, y, z);
    const double literal = new_radius_scan(x, y, z);
    const bool ok = min_radius <= r && r <= max_radius;
    const bool literal_ok = min_radius <= literal && literal <= max_radius;
    accepted += literal_ok;
    if (ok != literal_ok || (ok && !same_bits(r, literal))) {
      if (++wrong <= 3) {
        ADD_FAILURE() << "candidate (" << x << ", " << y << ", " << z << ") index " << r << " scan "
                      << literal;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(accepted, 500) << "too few accepted candidates to compare their doubles";
}

TEST_F(SphereIndex, WholeGenerationsAreIdentical) {
  const settings_case cases[] = {
      {1, 1, 0, 0.01, 75}, {2, 2, 0, 0.01, 75},   {3, 3, 0, 0.01, 75},    {1, 1, 0, 1, 75},
      {3, 2, 0, 5, 10},    {1, 2, 300, 0.01, 75}, {3, 1, 2000, 0.01, 75}, {2, 3, 1e5, 0.5, 75},
  };
  bool gave_up = false;
  for (const settings_case& k : cases) {
    for (int seed : {2, 1994}) {
      const generated indexed = generation(k, seed, 1500, true);
      const generated literal = generation(k, seed, 1500, false);
      ASSERT_EQ(indexed.placed, literal.placed) << describe(k, seed);
      EXPECT_EQ(std::memcmp(indexed.table.data(), literal.table.data(),
                            indexed.table.size() * sizeof(circle_type)),
                0)
          << describe(k, seed);
      EXPECT_EQ(indexed.said, literal.said) << describe(k, seed);
      EXPECT_EQ(indexed.measured, literal.measured) << describe(k, seed);
      EXPECT_EQ(indexed.polls_at, literal.polls_at) << describe(k, seed);
      EXPECT_EQ(indexed.state_after, literal.state_after) << describe(k, seed);
      gave_up = gave_up || indexed.placed < 1500;
    }
  }
  EXPECT_TRUE(gave_up) << "no generation gave up: the give-up path went untested";
}

}  // namespace
}  // namespace povvesk
