#include "packing/radius.h"

#include <optional>

#include "core/settings.h"
#include "display/console.h"
#include "packing/sphere_index.h"
#include "packing/table.h"

namespace povvesk {

namespace {

// The largest radius the walls leave a sphere centred at the point; nothing when the
// centre lies on or outside the spherical region. `quick` lets a centre clearly
// outside the spherical region go without the square root (the decision is the same).
std::optional<double> wall_radius(double x, double y, double z, bool quick) {
  double radius = max_radius;
  if (constrain == 2) {
    if (radius > x) radius = x;
    if (xmax - x < radius) radius = xmax - x;
    if (radius > y) radius = y;
    if (ymax - y < radius) radius = ymax - y;
    // A region no deeper than two smallest radii does not limit the depth.
    if (min_radius * 2 < zmax) {
      if (radius > z) radius = z;
      if (zmax - z < radius) radius = zmax - z;
    }
  } else if (constrain == 3) {
    if (quick) {
      // Most centres drawn in the box around the spherical region fall outside it. The
      // factor leaves a margin far above the rounding of `distance`, which would then
      // give at least 0.
      const circle_type& bound = c[table_slots];
      const double xdist = x - bound.x;
      const double ydist = y - bound.y;
      const double zdist = z - bound.z;
      const double distancesq = xdist * xdist + ydist * ydist + zdist * zdist;
      if (distancesq > bound.r * bound.r * (1 + 1e-9)) return std::nullopt;
    }
    const double dist_circle = distance(x, y, z, table_slots);
    if (dist_circle >= 0) return std::nullopt;
    radius = min(radius, -dist_circle);
  }
  return radius;
}

// Every test of a placed sphere blanks the start of text row 3 and returns the
// cursor to column 1; the screen after one such write is the same as after many. The
// text has no conversions, so it is written as it stands. Without a screen (a run
// that draws nothing) there is no row 3, and the blanks would only litter standard
// output, once for every candidate.
void blank_row_3() {
  if (!console_on_screen()) return;
  gotoxy(1, 3);
  con_puts("       \r");
}

// Measures the placed spheres in slot order, from the radius the walls leave.
double scan_placed(double x, double y, double z, double radius) {
  int touched = 0;
  for (int i = 0; i < N; ++i) {
    const double dist_circle = distance(x, y, z, i);
    if (dist_circle <= radius) {
      radius = dist_circle;
      touched = 1;
    }
    if (radius < min_radius) return radius;
  }
  return touched ? radius : 0.0;
}

}  // namespace

double new_radius(double x, double y, double z) {
  const std::optional<double> walls = wall_radius(x, y, z, true);
  if (!walls) return 0.0;
  if (N == 0) return *walls;  // the first sphere touches nothing and need not
  blank_row_3();
  // Walls closer than min_radius fail the candidate whatever the spheres are.
  if (*walls < min_radius) return *walls;
  if (sphere_index_holds(N)) return indexed_radius(x, y, z, *walls);
  return scan_placed(x, y, z, *walls);
}

double new_radius_scan(double x, double y, double z) {
  const std::optional<double> walls = wall_radius(x, y, z, false);
  if (!walls) return 0.0;
  if (N == 0) return *walls;
  blank_row_3();
  return scan_placed(x, y, z, *walls);
}

}  // namespace povvesk
