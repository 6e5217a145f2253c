// What every generation promises, checked on whole generations of the placement loop
// over a table of settings, against the geometry of the region worked out here:
//  - every centre lies in the region 0..639 x 0..479 x 0..zmax;
//  - bounds 2 keep the whole sphere in the box (in depth only when the region is
//    deeper than two smallest radii), bounds 3 in the sphere inscribed in the region;
//  - every radius lies within min_radius..max_radius;
//  - no two spheres overlap, and every sphere after the first touches one placed
//    before it (both within rounding);
//  - a generation that gives up says so and keeps the spheres it placed;
//  - after the main loop's sort the table is farthest first, then larger radius
//    first, then x and y ascending, and holds the same spheres.
// And the shape of the candidate centres of each distribution: the placement's own
// candidates have the mean and spread of the mean of 1, 5 or 10 even draws. And the
// same promises kept by 100 000 spheres placed as a run without a screen places them.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "bench/cases.h"
#include "core/settings.h"
#include "packing/placement.h"
#include "packing/random.h"
#include "packing/sort.h"
#include "packing/table.h"
#include "tests/fixture.h"

namespace povvesk {
namespace {

// The region of the screen the tests run on, and the sphere inscribed in it.
constexpr double width = 639, height = 479;
constexpr double inscribed_x = 319.5, inscribed_y = 239.5, inscribed_r = 239.5;

struct packing_case {
  std::uint16_t seed;
  int bounds, method;
  double depth, min_r, max_r;
  int spheres;
};

std::string describe(const packing_case& k) {
  std::ostringstream s;
  s << "seed " << k.seed << ", bounds " << k.bounds << ", distribution " << k.method << ", depth "
    << k.depth << ", radii " << k.min_r << ".." << k.max_r << ", " << k.spheres << " spheres";
  return s.str();
}

double centre_distance(const circle_type& a, const circle_type& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

// Rounding allowance for values of magnitude `m`.
double slack(double m) {
  return 1e-9 * std::max(1.0, std::fabs(m));
}

// The first few broken promises of one generation.
class findings {
 public:
  explicit findings(std::string what) : what_(std::move(what)) {}
  ~findings() {
    if (count_ > 0) ADD_FAILURE() << what_ << ": " << count_ << " broken\n" << text_.str();
  }
  std::ostream& add() {
    if (++count_ <= 5) return text_ << "  ";
    return sink_;
  }
  bool any() const { return count_ > 0; }

 private:
  std::string what_;
  int count_ = 0;
  std::ostringstream text_, sink_;
};

std::ostream& operator<<(std::ostream& out, const circle_type& s) {
  return out << "(" << s.x << ", " << s.y << ", " << s.z << " r " << s.r << ")";
}

class Generation : public testing::program_state {
 protected:
  // One generation on the case's seed, in the screen's region as the main loop runs it.
  void generate(const packing_case& k) {
    pk.config = settings{};
    xmax = width;
    ymax = height;
    constrain = static_cast<std::int16_t>(k.bounds);
    distMethod = static_cast<std::int16_t>(k.method);
    zmax = k.depth;
    min_radius = k.min_r;
    max_radius = k.max_r;
    num_circles = static_cast<std::int32_t>(k.spheres);
    std::fill(table_.begin(), table_.end(), circle_type{});
    srand(k.seed);
    place_circles();
  }

  // Checks every promise of the generation just run.
  void check(const packing_case& k) {
    ASSERT_EQ(xmax, width);
    ASSERT_EQ(ymax, height);
    const std::string what = describe(k);
    findings broken(what);
    const int placed = num_circles;
    EXPECT_EQ(N, placed) << what;

    // All or some: a generation that stops short says so, with the number placed.
    const std::string give_up = "ERROR! couldn't place circle #" + std::to_string(placed) +
                                " after 12000 tries... giving up.";
    if (placed < k.spheres) {
      EXPECT_EQ(watch.said, give_up) << what << ": no give-up message for " << placed;
      EXPECT_TRUE(outcome.gave_up) << what;
      EXPECT_EQ(outcome.placed, placed) << what;
      EXPECT_EQ(outcome.tries, 12000) << what;
      EXPECT_EQ(c[placed].r, 0) << what << ": a sphere recorded past the count";
    } else {
      EXPECT_EQ(placed, k.spheres) << what;
      EXPECT_EQ(watch.said, "") << what;
      EXPECT_FALSE(outcome.gave_up) << what;
      EXPECT_EQ(outcome.placed, placed) << what;
    }

    const bool depth_walls = 2 * k.min_r < k.depth;
    for (int i = 0; i < placed; ++i) {
      const circle_type& s = c[i];
      if (!(k.min_r <= s.r && s.r <= k.max_r)) broken.add() << i << s << ": radius out of range\n";
      if (!(0 <= s.x && s.x <= width && 0 <= s.y && s.y <= height && 0 <= s.z && s.z <= k.depth)) {
        broken.add() << i << s << ": centre outside the region\n";
      }
      if (k.bounds == 2) {
        const double e = slack(width);
        bool inside =
            s.x - s.r >= -e && s.x + s.r <= width + e && s.y - s.r >= -e && s.y + s.r <= height + e;
        if (depth_walls) inside = inside && s.z - s.r >= -e && s.z + s.r <= k.depth + e;
        if (!inside) broken.add() << i << s << ": not wholly in the box\n";
      }
      if (k.bounds == 3) {
        const circle_type middle{inscribed_x, inscribed_y, k.depth / 2, 0};
        if (centre_distance(s, middle) + s.r > inscribed_r + slack(inscribed_r)) {
          broken.add() << i << s << ": not wholly in the inscribed sphere\n";
        }
      }
      if (i == 0 && k.bounds == 1 && s.r != k.max_r) {
        broken.add() << "the first sphere " << s << " is not of the largest radius\n";
      }
      // Gap to the spheres placed before: none negative, the nearest zero.
      double nearest_gap = HUGE_VAL;
      for (int j = 0; j < i; ++j) {
        const double d = centre_distance(s, c[j]);
        const double gap = d - s.r - c[j].r;
        if (gap < -slack(d)) broken.add() << i << s << " overlaps " << j << c[j] << "\n";
        if (std::fabs(gap) < std::fabs(nearest_gap)) nearest_gap = gap;
      }
      if (i > 0 && std::fabs(nearest_gap) > slack(width)) {
        broken.add() << i << s << " touches none placed before it (nearest gap " << nearest_gap
                     << ")\n";
      }
    }
    if (broken.any()) return;

    // The sort step of the main loop, then the order it promises.
    std::vector<circle_type> before(c, c + placed);
    sort_packing(pk);
    const auto key = [](const circle_type& s) { return std::tuple{-s.z, -s.r, s.x, s.y}; };
    for (int i = 1; i < placed; ++i) {
      if (key(c[i]) < key(c[i - 1])) {
        broken.add() << "sorted " << i - 1 << c[i - 1] << " before " << i << c[i] << "\n";
      }
    }
    std::vector<circle_type> after(c, c + placed);
    const auto by_key = [&](const circle_type& a, const circle_type& b) { return key(a) < key(b); };
    std::sort(before.begin(), before.end(), by_key);
    std::sort(after.begin(), after.end(), by_key);
    const auto same = [&](const circle_type& a, const circle_type& b) {
      return key(a) == key(b) && a.r == b.r;
    };
    if (!std::equal(before.begin(), before.end(), after.begin(), same)) {
      broken.add() << "the sort changed the spheres\n";
    }
  }
};

TEST_F(Generation, EveryGenerationKeepsItsPromises) {
  // Narrow radii 8..16 need no wall at depth 12 (16 is not less than 12); the wide
  // ones do.
  for (std::uint16_t seed : {1994, 47360, 65535}) {
    for (int bounds : {1, 2, 3}) {
      for (int method : {1, 2, 3}) {
        for (double depth : {0.0, 12.0, 150.0}) {
          for (auto [min_r, max_r] : {std::pair{0.01, 75.0}, {8.0, 16.0}}) {
            const packing_case k{seed, bounds, method, depth, min_r, max_r, 150};
            generate(k);
            check(k);
            EXPECT_EQ(num_circles, 150) << describe(k) << ": gave up";
          }
        }
      }
    }
  }
}

TEST_F(Generation, AGenerationThatGivesUpKeepsWhatItPlaced) {
  // Far more spheres of a large smallest radius than the region holds.
  const packing_case cases[] = {
      {1994, 1, 1, 0, 10, 75, 5000}, {1994, 2, 2, 0, 10, 75, 5000}, {1994, 3, 3, 0, 10, 75, 5000},
      {7, 1, 3, 40, 10, 20, 5000},   {7, 2, 1, 40, 10, 20, 5000},   {7, 3, 2, 40, 10, 20, 5000},
      {7, 2, 1, 15, 10, 12, 5000},    // too thin for walls in depth
      {1, 2, 1, 150, 0.01, 75, 100},  // the first sphere small, in a corner
  };
  for (const packing_case& k : cases) {
    generate(k);
    check(k);
    EXPECT_LT(num_circles, k.spheres) << describe(k) << ": did not give up";
    EXPECT_GT(num_circles, 1) << describe(k);
  }
}

// Mean and standard deviation of a sample.
struct spread {
  double mean, sd;
};
spread spread_of(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  const double mean = sum / v.size();
  double sq = 0;
  for (double x : v) sq += (x - mean) * (x - mean);
  return {mean, std::sqrt(sq / (v.size() - 1))};
}

TEST_F(Generation, CandidateCentresHaveTheShapeOfTheirDistribution) {
  // With centres constrained to the region, the first sphere of a generation takes
  // its first candidate; one-sphere generations one after another, on a generator
  // that runs on, show the placement's candidates in order. A fraction that is the
  // mean of n even draws has mean 1/2 and standard deviation sqrt(1 / (12 n)).
  constexpr int samples = 6000;
  for (auto [method, draws] : {std::pair{1, 1}, {2, 5}, {3, 10}}) {
    const packing_case k{12345, 1, method, 100, 0.01, 75, 1};
    generate(k);
    std::vector<double> x, y, z;
    for (int i = 0; i < samples; ++i) {
      place_circles();
      ASSERT_EQ(num_circles, 1);
      x.push_back(c[0].x / width);
      y.push_back(c[0].y / height);
      z.push_back(c[0].z / k.depth);
    }
    const double sd = std::sqrt(1.0 / (12.0 * draws));
    for (auto [axis, values] : {std::pair{"x", &x}, {"y", &y}, {"z", &z}}) {
      const spread s = spread_of(*values);
      // Four standard errors for the mean; the spread to 5 % (the distributions'
      // spreads are 41 % and more apart).
      EXPECT_NEAR(s.mean, 0.5, 4 * sd / std::sqrt(samples)) << axis << ", distribution " << method;
      EXPECT_NEAR(s.sd, sd, 0.05 * sd) << axis << ", distribution " << method;
    }
  }
}

// The spheres placed before each one, near it: the packing's centres bucketed in cubes
// of side `cell` over the box 0..639 x 0..479 x 0..depth, a plain sort by cube.
class centre_grid {
 public:
  centre_grid(const circle_type* spheres, int n, double depth, double cell)
      : s_(spheres), cell_(cell) {
    dims_[0] = cells_along(width);
    dims_[1] = cells_along(height);
    dims_[2] = cells_along(depth);
    start_.assign(static_cast<std::size_t>(dims_[0] * dims_[1] * dims_[2]) + 1, 0);
    for (int i = 0; i < n; ++i) ++start_[cube_of(s_[i]) + 1];
    for (std::size_t k = 1; k < start_.size(); ++k) start_[k] += start_[k - 1];
    members_.resize(static_cast<std::size_t>(n));
    std::vector<int> fill(start_.begin(), start_.end() - 1);
    for (int i = 0; i < n; ++i) members_[static_cast<std::size_t>(fill[cube_of(s_[i])]++)] = i;
  }
  // Calls f(j) for every sphere whose centre lies within `reach` of the point along
  // each axis (and for some a little farther).
  template <typename F>
  void near(const circle_type& p, double reach, F f) const {
    int lo[3], hi[3];
    const double at[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::clamp(static_cast<int>(std::floor((at[a] - reach) / cell_)), 0, dims_[a] - 1);
      hi[a] = std::clamp(static_cast<int>(std::floor((at[a] + reach) / cell_)), 0, dims_[a] - 1);
    }
    for (int z = lo[2]; z <= hi[2]; ++z) {
      for (int y = lo[1]; y <= hi[1]; ++y) {
        for (int x = lo[0]; x <= hi[0]; ++x) {
          const std::size_t k = index(x, y, z);
          for (int m = start_[k]; m < start_[k + 1]; ++m) f(members_[static_cast<std::size_t>(m)]);
        }
      }
    }
  }

 private:
  int cells_along(double length) const { return static_cast<int>(length / cell_) + 1; }
  std::size_t index(int x, int y, int z) const {
    return static_cast<std::size_t>((z * dims_[1] + y) * dims_[0] + x);
  }
  std::size_t cube_of(const circle_type& p) const {
    const double at[3] = {p.x, p.y, p.z};
    int k[3];
    for (int a = 0; a < 3; ++a) {
      k[a] = std::clamp(static_cast<int>(std::floor(at[a] / cell_)), 0, dims_[a] - 1);
    }
    return index(k[0], k[1], k[2]);
  }
  const circle_type* s_;
  double cell_;
  int dims_[3];
  std::vector<int> start_, members_;
};

// Packings past the dialogue's 5000, as a run without a screen places them: the
// benchmarks' million-sphere setting, a tenth of it (whole spheres in the box 639 x
// 479 x 100, radii 0.1 to 12); and whole spheres in the ball (bounds 3) 400 deep,
// radii 0.5 to 6, from the bell-shaped distribution.
struct screenless_case {
  const char* name;
  bench::packing_case k;
  int spheres;
};

void PrintTo(const screenless_case& s, std::ostream* os) {
  *os << s.name;
}

class ScreenlessGenerationOf : public ::testing::TestWithParam<screenless_case> {};

TEST_P(ScreenlessGenerationOf, KeepsTheirPromises) {
  const bench::packing_case& k = GetParam().k;
  const int spheres = GetParam().spheres;
  packing big(spheres);
  generator gen;
  bench::use_case(k, spheres, big, gen);
  ASSERT_EQ(big.config.xmax, width);
  ASSERT_EQ(big.config.ymax, height);
  const placement_outcome done = povvesk::place(big, gen);
  ASSERT_EQ(done.placed, spheres) << "gave up";
  ASSERT_EQ(big.config.num_circles, spheres);
  const std::int32_t N = big.N;
  const circle_type* const c = big.c.data();
  const int table_slots = big.table_slots;
  ASSERT_EQ(N, spheres);
  // The ball: centred in the region, as wide as the screen's smaller side, recorded
  // past the last slot.
  const circle_type ball{width / 2, height / 2, k.depth / 2, height / 2};
  if (k.bounds == 3) {
    const circle_type& b = c[table_slots];
    EXPECT_TRUE(b.x == ball.x && b.y == ball.y && b.z == ball.z && b.r == ball.r)
        << b.x << " " << b.y << " " << b.z << " " << b.r;
  }

  findings broken(GetParam().name);
  double largest = 0;
  for (int i = 0; i < spheres; ++i) largest = std::max(largest, c[i].r);
  const centre_grid grid(c, spheres, k.depth, 4);
  int touching = 0;
  for (int i = 0; i < spheres; ++i) {
    const circle_type& s = c[i];
    if (!(k.min_radius <= s.r && s.r <= k.max_radius)) {
      broken.add() << i << s << ": radius out of range\n";
    }
    const double e = slack(width);
    if (k.bounds == 3) {
      if (!(centre_distance(s, ball) + s.r <= ball.r + e)) {
        broken.add() << i << s << ": not wholly in the ball\n";
      }
    } else if (!(s.x - s.r >= -e && s.x + s.r <= width + e && s.y - s.r >= -e &&
                 s.y + s.r <= height + e && s.z - s.r >= -e && s.z + s.r <= k.depth + e)) {
      broken.add() << i << s << ": not wholly in the box\n";
    }
    // Every sphere placed before this one that it could reach or touch.
    double nearest_gap = HUGE_VAL;
    grid.near(s, s.r + largest + 1, [&](int j) {
      if (j >= i) return;
      const double d = centre_distance(s, c[j]);
      const double gap = d - s.r - c[j].r;
      if (gap < -slack(d)) broken.add() << i << s << " overlaps " << j << c[j] << "\n";
      if (std::fabs(gap) < std::fabs(nearest_gap)) nearest_gap = gap;
    });
    if (i > 0 && !(std::fabs(nearest_gap) <= slack(width))) {
      broken.add() << i << s << " touches none placed before it (nearest gap " << nearest_gap
                   << ")\n";
    } else {
      ++touching;
    }
  }
  EXPECT_EQ(touching, spheres);
}

INSTANTIATE_TEST_SUITE_P(PastTheDialogues5000, ScreenlessGenerationOf,
                         ::testing::Values(screenless_case{"AHundredThousandInTheBox",
                                                           bench::million, 100000},
                                           screenless_case{"TwentyThousandInTheBall",
                                                           {"ball", 20000, 0.5, 6, 3, 400, 2, 1994},
                                                           20000}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace povvesk
