#include <optional>

#include "packing/packing.h"

namespace povvesk {

namespace {

// The largest radius the walls leave a sphere centred at the point; nothing when the
// centre lies on or outside the spherical region. `quick` lets a centre clearly
// outside the spherical region go without the square root (the decision is the same).
std::optional<double> wall_radius(const settings& s, const circle_type& bound, double x, double y,
                                  double z, bool quick) {
  double radius = s.max_radius;
  if (s.constrain == 2) {
    if (radius > x) radius = x;
    if (s.xmax - x < radius) radius = s.xmax - x;
    if (radius > y) radius = y;
    if (s.ymax - y < radius) radius = s.ymax - y;
    // A region no deeper than two smallest radii does not limit the depth.
    if (s.min_radius * 2 < s.zmax) {
      if (radius > z) radius = z;
      if (s.zmax - z < radius) radius = s.zmax - z;
    }
  } else if (s.constrain == 3) {
    if (quick) {
      // Most centres drawn in the box around the spherical region fall outside it. The
      // factor leaves a margin far above the rounding of `distance`, which would then
      // give at least 0.
      const double xdist = x - bound.x;
      const double ydist = y - bound.y;
      const double zdist = z - bound.z;
      const double distancesq = xdist * xdist + ydist * ydist + zdist * zdist;
      if (distancesq > bound.r * bound.r * (1 + 1e-9)) return std::nullopt;
    }
    const double dist_circle = distance(x, y, z, bound);
    if (dist_circle >= 0) return std::nullopt;
    radius = min(radius, -dist_circle);
  }
  return radius;
}

// Measures the placed spheres in slot order, from the radius the walls leave.
double scan_placed(const packing& p, double x, double y, double z, double radius) {
  int touched = 0;
  const double min_radius = p.config.min_radius;
  for (int i = 0; i < p.N; ++i) {
    const double dist_circle = p.distance(x, y, z, i);
    if (dist_circle <= radius) {
      radius = dist_circle;
      touched = 1;
    }
    if (radius < min_radius) return radius;
  }
  return touched ? radius : 0.0;
}

}  // namespace

// Every test against the placed spheres is a measurement the screen marks; the first
// sphere touches nothing and need not be measured.
radius_answer packing::judge(double x, double y, double z) {
  const std::optional<double> walls = wall_radius(config, bound(), x, y, z, true);
  if (!walls) return {0.0, false};
  if (N == 0) return {*walls, false};
  // Walls closer than min_radius fail the candidate whatever the spheres are.
  if (*walls < config.min_radius) return {*walls, true};
  if (index.holds(c.data(), N)) return {index.indexed_radius(x, y, z, *walls), true};
  return {scan_placed(*this, x, y, z, *walls), true};
}

double packing::new_radius_scan(double x, double y, double z) {
  const std::optional<double> walls = wall_radius(config, bound(), x, y, z, false);
  if (!walls) return 0.0;
  if (N == 0) return *walls;
  return scan_placed(*this, x, y, z, *walls);
}

}  // namespace povvesk
