// One packing: the settings it is placed with, the sphere table with its bounding
// record, the count of spheres placed (N), the sphere index over them, and the radius
// rule that measures a candidate centre against them. Nothing here is shared: two
// packings can be placed at once, each with its own generator.
#pragma once

#include <cstdint>
#include <vector>

#include "core/settings.h"
#include "packing/sphere_index.h"
#include "packing/table.h"

namespace povvesk {

// The radius rule's answer for a candidate, and whether it measured the candidate
// against the placed spheres (the screen marks each such measurement).
struct radius_answer {
  double radius;
  bool measured;
};

class packing {
 public:
  // A table of `slots` sphere slots and the bounding record after them.
  explicit packing(int slots = MAX_CIRCLES);

  // Writes the bounding record for the settings (centre of the region, radius half the
  // smaller of its width and height), empties the sphere index and lays it over the
  // region, and sets N and the candidate count to 0: a generation of no spheres.
  void start();

  // Records a sphere in slot N and lists it in the index; N is left as it was.
  void record(const circle_type& s);

  // The radius a new sphere at a candidate centre would have. Starts from max_radius,
  // cuts it down to the walls that the type of bounds asks for, then to the surface
  // distance of the nearest placed sphere (slots 0 to N - 1) that it would reach, so
  // the new sphere touches its nearest neighbour and overlaps none. Gives 0.0 when no
  // placed sphere limits it (except for the first sphere) or when the centre is on or
  // outside the spherical region, and a value below min_radius when the candidate must
  // fail. Uses the sphere index when it holds the N placed spheres; the answer is then
  // the scan's own for every usable radius.
  radius_answer judge(double x, double y, double z);
  double new_radius(double x, double y, double z) { return judge(x, y, z).radius; }
  // The same rule by the literal scan: the placed spheres are measured in slot order
  // until one is nearer than min_radius. The reference the index is held to.
  double new_radius_scan(double x, double y, double z);

  // Distance from the point to the surface of the sphere in slot i.
  double distance(double x, double y, double z, int i) const {
    return povvesk::distance(x, y, z, c[static_cast<std::size_t>(i)]);
  }
  // The bounding record, after the sphere slots.
  const circle_type& bound() const { return c[static_cast<std::size_t>(table_slots)]; }

  settings config;             // what this packing is placed with
  int table_slots;             // sphere slots; the bounding record is slot table_slots
  std::vector<circle_type> c;  // the table: table_slots + 1 records
  std::int32_t N = 0;          // the spheres placed (the slot of the next)
  long candidates = 0;         // candidates drawn by the last generation
  sphere_index index;
};

}  // namespace povvesk
