// The radius rule: the radius a new sphere at a candidate centre would have.
#pragma once

namespace povvesk {

// Starts from max_radius, cuts it down to the walls that the type of bounds asks
// for, then to the surface distance of the nearest placed sphere (slots 0 to N - 1)
// that it would reach, so the new sphere touches its nearest neighbour and overlaps
// none. Gives 0.0 when no placed sphere limits it (except for the first sphere) or
// when the centre is on or outside the spherical region, and a value below
// min_radius when the candidate must fail. Uses the sphere index when it holds the N
// placed spheres; the answer is then the scan's own for every usable radius.
double new_radius(double x, double y, double z);

// The same rule by the literal scan: the placed spheres are measured in slot order
// until one is nearer than min_radius. The reference the index is held to.
double new_radius_scan(double x, double y, double z);

}  // namespace povvesk
