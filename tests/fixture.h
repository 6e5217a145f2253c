// A packing for each test, with default settings and an empty sphere table, and the
// settings, the table and the generator under the names the placement gives them, so
// that a test reads as the placement does.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings.h"
#include "packing/packing.h"
#include "packing/placement.h"
#include "packing/random.h"
#include "packing/sphere_index.h"
#include "packing/table.h"

namespace povvesk::testing {

// What a placement told its watcher: the give-up as the screen says it, how many
// candidates were measured, and how often and after which candidate the keyboard
// would have been polled. `stop_after` polls ask it to stop at the last of them.
struct recorded_placement {
  std::string said;
  long measured_count = 0;
  int placed_count = 0;
  std::vector<int> polls_at;  // the number placed at each poll
  int stop_after = 0;         // 0: never stop
  int current = 0;

  void measured() { ++measured_count; }
  void placed(const circle_type&, int n) {
    placed_count = n + 1;
    current = n + 1;
  }
  void gave_up(int n, int tries) {
    said += "ERROR! couldn't place circle #" + std::to_string(n) + " after " +
            std::to_string(tries) + " tries... giving up.";
  }
  bool stop_requested() {
    polls_at.push_back(current);
    return stop_after > 0 && static_cast<int>(polls_at.size()) >= stop_after;
  }
};

class program_state : public ::testing::Test {
 protected:
  void SetUp() override {
    pk.config = settings{};
    xmax = 639;
    ymax = 479;
  }

  // The generator's draws.
  void srand(std::uint16_t seed) { gen.srand(seed); }
  int rand() { return gen.rand(); }
  double EvenDistribution() { return gen.EvenDistribution(); }
  double GaussDistribution(int n) { return gen.GaussDistribution(n); }
  double DoDistribution() { return gen.DoDistribution(distMethod); }

  // A generation from the generator's current state, recorded in `watch`.
  placement_outcome place_circles() {
    watch = {};
    outcome = povvesk::place(pk, gen, watch);
    c = pk.c.data();  // a table too small for the spheres asked has grown
    return outcome;
  }
  // Writes the bounding record for the current settings and empties the sphere
  // index, as a generation starts: a generation of no spheres. N is then 0.
  void start_generation() {
    const std::int32_t wanted = num_circles;
    num_circles = 0;
    pk.start();
    num_circles = wanted;
    c = pk.c.data();
  }
  // Puts spheres into slots 0 to n - 1, lists them in the sphere index as a
  // generation would (bounding record first, for the current settings) and sets N to
  // their count.
  void place(const std::vector<circle_type>& spheres) {
    start_generation();
    for (std::size_t i = 0; i < spheres.size(); ++i) {
      c[i] = spheres[i];
      add_to_sphere_index(static_cast<int>(i));
    }
    N = static_cast<std::int32_t>(spheres.size());
  }

  // A table of `slots` sphere slots and the bounding record, all empty.
  void make_table(int slots) {
    pk.table_slots = slots;
    pk.c.assign(static_cast<std::size_t>(slots) + 1, circle_type{});
    c = pk.c.data();
  }

  // The radius rule and the index of the packing.
  double new_radius(double x, double y, double z) { return pk.new_radius(x, y, z); }
  double new_radius_scan(double x, double y, double z) { return pk.new_radius_scan(x, y, z); }
  double distance(double x, double y, double z, int i) const { return pk.distance(x, y, z, i); }
  void add_to_sphere_index(int i) { pk.index.add(c, i); }
  bool sphere_index_holds(int n) const { return pk.index.holds(c, n); }
  double indexed_radius(double x, double y, double z, double walls) {
    return pk.index.indexed_radius(x, y, z, walls);
  }
  sphere_index_stats sphere_index_statistics() const { return pk.index.statistics(); }
  void enable_sphere_index(bool on) { pk.index.enable(on); }
  void set_sphere_index_cell_size(double s) { pk.index.set_cell_size(s); }

  packing pk{MAX_CIRCLES};
  generator gen;
  recorded_placement watch;
  placement_outcome outcome;
  // The settings, the counter and the table by the placement's names.
  std::int32_t& num_circles = pk.config.num_circles;
  double& min_radius = pk.config.min_radius;
  double& max_radius = pk.config.max_radius;
  std::int32_t& bailout_max = pk.config.bailout_max;
  std::int16_t& num_textures = pk.config.num_textures;
  std::int16_t& raytracer_kind = pk.config.raytracer_kind;
  std::int16_t& distMethod = pk.config.distMethod;
  double& zmax = pk.config.zmax;
  std::int16_t& constrain = pk.config.constrain;
  double& xmax = pk.config.xmax;
  double& ymax = pk.config.ymax;
  std::int32_t& N = pk.N;
  std::vector<circle_type>& table_ = pk.c;
  circle_type* c = pk.c.data();
};

}  // namespace povvesk::testing
