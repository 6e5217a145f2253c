// The sphere index against the literal scan: for every candidate the same accept or
// reject, and for every accepted candidate the same double; whole generations give
// the same table and the same screen.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "control/settings.h"
#include "display/backend.h"
#include "display/graphics.h"
#include "display/scripted_backend.h"
#include "packing/placement.h"
#include "packing/radius.h"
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
};

std::string describe(const settings_case& k, int seed) {
  return "bounds " + std::to_string(k.bounds) + ", distribution " + std::to_string(k.method) +
         ", depth " + std::to_string(k.depth) + ", radii " + std::to_string(k.min_r) + ".." +
         std::to_string(k.max_r) + ", seed " + std::to_string(seed);
}

bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class SphereIndex : public program_state {
 protected:
  void SetUp() override {
    program_state::SetUp();
    display::use_backend(
        std::make_unique<display::scripted_backend>(std::make_shared<display::script>()));
    int driver = 0, mode = 0;
    registerbgidriver(&EGAVGA_driver);
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), 0);
  }
  void TearDown() override {
    set_sphere_index_cell_size(0);
    enable_sphere_index(true);
    program_state::TearDown();
  }

  void use(const settings_case& k, int spheres, int seed) {
    reset_settings();
    xmax = getmaxx();
    ymax = getmaxy();
    constrain = static_cast<std::int16_t>(k.bounds);
    distMethod = static_cast<std::int16_t>(k.method);
    zmax = k.depth;
    min_radius = k.min_r;
    max_radius = k.max_r;
    num_circles = static_cast<std::int16_t>(spheres);
    srand(static_cast<std::uint16_t>(seed));
  }

  // The placement loop's own steps, asking both rules about every candidate and going
  // on with the index's answer; stops after `budget` candidates. Returns the number of
  // candidates that disagreed (and reports the first few).
  int compare_candidates(const settings_case& k, int seed, int spheres, long budget) {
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

  struct outcome {
    std::vector<circle_type> table;
    int placed;
    std::vector<std::uint8_t> pixels;
    std::vector<std::string> rows;
  };

  outcome generation(const settings_case& k, int seed, int spheres, bool indexed) {
    use(k, spheres, seed);
    bailout_max = 1000;  // gives up sooner, so give-ups come within the test's time
    cleardevice();
    enable_sphere_index(indexed);
    place_circles();
    enable_sphere_index(true);
    outcome o{{c, c + num_circles}, num_circles, active_screen()->pixels, {}};
    for (int row = 0; row < active_screen()->rows; ++row) {
      o.rows.push_back(active_screen()->row_text(row));
    }
    return o;
  }

  static display::screen* active_screen() { return display::active_screen(); }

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
};

TEST_F(SphereIndex, EveryCandidateGetsTheScansDecision) {
  for (const settings_case& k : matrix) {
    for (int seed : {1, 4711, 65535}) {
      EXPECT_EQ(compare_candidates(k, seed, 2000, 30000), 0) << describe(k, seed);
    }
  }
  EXPECT_GT(gave_up_, 0) << "no generation gave up: 12000 rejections in a row went untested";
}

TEST_F(SphereIndex, SmallCellsFoldedLayersAndRebuildsChangeNothing) {
  // Cells of 2 in a deep region: layers fold, and the large spheres overflow the
  // listings so the cells double at least once.
  const settings_case deep{1, 1, 300, 0.01, 75};
  set_sphere_index_cell_size(2);
  EXPECT_EQ(compare_candidates(deep, 77, 200, 5000), 0);
  const sphere_index_stats stats = sphere_index_statistics();
  EXPECT_TRUE(stats.indexed);
  EXPECT_GT(stats.rebuilds, 0);
  EXPECT_GT(stats.cell_size, 2);
}

TEST_F(SphereIndex, TooDeepARegionIsScanned) {
  const settings_case abyss{1, 1, 1e300, 0.01, 75};
  EXPECT_EQ(compare_candidates(abyss, 3, 50, 3000), 0);
  EXPECT_FALSE(sphere_index_statistics().indexed);
  EXPECT_FALSE(sphere_index_holds(N));
}

TEST_F(SphereIndex, MemoryStaysWithinItsBound) {
  const settings_case cases[] = {
      {1, 1, 0, 0.01, 75}, {1, 1, 300, 0.01, 75}, {3, 1, 2000, 0.01, 75}};
  for (const settings_case& k : cases) {
    generation(k, 1994, 5000, true);
    const sphere_index_stats stats = sphere_index_statistics();
    // At most 2^15 cells of 56 bytes and 4 MiB of listings.
    EXPECT_LE(stats.cells, std::size_t{1} << 15) << describe(k, 1994);
    EXPECT_LE(stats.bytes, (std::size_t{1} << 15) * 56 + (std::size_t{4} << 20))
        << describe(k, 1994);
  }
}

TEST_F(SphereIndex, WholeGenerationsAreIdentical) {
  const settings_case cases[] = {
      {1, 1, 0, 0.01, 75}, {2, 2, 0, 0.01, 75},   {3, 3, 0, 0.01, 75},    {1, 1, 0, 1, 75},
      {3, 2, 0, 5, 10},    {1, 2, 300, 0.01, 75}, {3, 1, 2000, 0.01, 75}, {2, 3, 1e5, 0.5, 75},
  };
  bool gave_up = false;
  for (const settings_case& k : cases) {
    for (int seed : {2, 1994}) {
      const outcome indexed = generation(k, seed, 1500, true);
      const outcome literal = generation(k, seed, 1500, false);
      ASSERT_EQ(indexed.placed, literal.placed) << describe(k, seed);
      EXPECT_EQ(std::memcmp(indexed.table.data(), literal.table.data(),
                            indexed.table.size() * sizeof(circle_type)),
                0)
          << describe(k, seed);
      EXPECT_TRUE(indexed.pixels == literal.pixels) << describe(k, seed);
      EXPECT_EQ(indexed.rows, literal.rows) << describe(k, seed);
      gave_up = gave_up || indexed.placed < 1500;
    }
  }
  EXPECT_TRUE(gave_up) << "no generation gave up: the give-up path went untested";
}

}  // namespace
}  // namespace povvesk
