// The sphere table's record, and the surface distance that every candidate centre is
// measured with.
#pragma once

#include <cmath>
#include <cstdint>

namespace povvesk {

struct circle_type {
  double x, y, z;  // centre: screen pixels for x and y, the same unit for z
  double r;        // radius
};

// The largest number of spheres the dialogue takes, and the size of the table of an
// interactive run.
inline constexpr int MAX_CIRCLES = 5000;
// The largest number of spheres of a run without a screen.
inline constexpr int MAX_BATCH_CIRCLES = 10000000;

// Distance from the point to the surface of the sphere s: positive outside it, 0 on
// it, negative inside (-r at its centre). It is the largest radius a sphere at the
// point may have without overlapping that one. Inline, since the radius rule
// measures many spheres for every candidate.
inline double distance(double x, double y, double z, const circle_type& s) {
  const double xdist = x - s.x;
  const double ydist = y - s.y;
  const double zdist = z - s.z;
  const double distancesq = xdist * xdist + ydist * ydist + zdist * zdist;
  return std::sqrt(distancesq) - s.r;
}

// The smaller and the larger of two values; value2 when they are equal.
inline double min(double value1, double value2) {
  return value1 < value2 ? value1 : value2;
}
inline double max(double value1, double value2) {
  return value1 > value2 ? value1 : value2;
}

}  // namespace povvesk
