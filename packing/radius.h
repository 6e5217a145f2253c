// The radius rule: the radius a new sphere at a candidate centre would have.
#pragma once

namespace povvesk {

// Starts from max_radius, cuts it down to the walls that the type of bounds asks
// for, then to the surface distance of each placed sphere (slots 0 to N - 1, in
// slot order) that it would reach, so the new sphere touches its nearest neighbour
// and overlaps none. Gives 0.0 when no placed sphere limits it (except for the first
// sphere) or when the centre is on or outside the spherical region; stops early with
// a value below min_radius as soon as the candidate must fail.
double new_radius(double x, double y, double z);

}  // namespace povvesk
