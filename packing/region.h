// The extent of the region a packing fills, as plain values.
#pragma once

namespace povvesk {

// The region the spheres are placed in: x from 0 to width, y from 0 to height, z from
// 0 to depth (0 for a flat region).
struct region_extent {
  double width, height, depth;
};

}  // namespace povvesk
