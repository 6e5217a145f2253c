// The named settings that the benchmarks time and that the tests of the index's memory
// use: one table, so that a figure in docs/performance.md and a test speak of the same
// generation. Each case seeds the generator itself, so a case is the same packing on
// every screen and every run.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/settings.h"
#include "packing/packing.h"
#include "packing/random.h"

namespace povvesk::bench {

struct packing_case {
  const char* name;
  int spheres;
  double min_radius, max_radius;
  int bounds;    // type of bounds, 1 to 3
  double depth;  // zmax
  int distribution;
  std::uint16_t seed;
};

// (a) A full flat packing of small and large spheres: the coverage map rejects most
// candidates. (b) A smallest radius of 1: the region fills, and the last sphere gives
// up after bailout_max candidates. (c) A region 300 deep. (d) Spherical bounds 2000
// deep: most candidates fall outside the sphere. (e) Radii 0.3 to 2: about a million
// candidates, most of them farther than the largest radius from every sphere, which
// the reach map rejects (the slowest setting found before it). (f) A packing in a sphere: whole
// spheres in the ball of the region's height (479 deep), radii 0.5 to 40, 800 of them.
inline constexpr packing_case dense_flat{"a_dense_flat", 5000, 0.01, 75, 1, 0, 1, 1994};
inline constexpr packing_case give_up{"b_give_up", 5000, 1, 75, 1, 0, 1, 1994};
inline constexpr packing_case deep{"c_deep", 5000, 0.01, 75, 1, 300, 1, 1994};
inline constexpr packing_case spherical{"d_spherical", 5000, 0.01, 75, 3, 2000, 1, 1994};
inline constexpr packing_case small_radii{"e_small_radii", 5000, 0.3, 2, 1, 0, 1, 1994};
inline constexpr packing_case in_a_sphere{"f_sphere_800", 800, 0.5, 40, 3, 479, 1, 1994};

inline constexpr packing_case cases[] = {dense_flat, give_up,     deep,
                                         spherical,  small_radii, in_a_sphere};

// Past the dialogue's 5000, for a run without a screen: whole spheres in a box 639 x
// 479 x 100 with radii 0.1 to 12, a million of them without giving up (2.5 candidates
// a sphere). On this seed; seeds 1, 2 and 3 give up at the second or third sphere:
// their first sphere lies by a wall, with a radius of 0.25 to 1.24, and the few places
// that touch so small a packing and keep clear of the walls take more than 12000
// candidates to find. The bell-shaped distribution of 5 draws puts the first
// candidates in the middle of the box and places the million on every seed tried (1,
// 2, 3, 1994, 4711, 12345, 65535), at 3.5 candidates a sphere.
inline constexpr packing_case million{"m_million", 1000000, 0.1, 12, 2, 100, 1, 1994};
inline constexpr packing_case million_bell{"m_million_bell", 1000000, 0.1, 12, 2, 100, 2, 1994};

// Not a placement case: the screen whose frame the terminal's picture benchmark
// encodes, 400 whole spheres in the box.
inline constexpr packing_case picture_screen{"picture_screen", 400, 1, 40, 2, 0, 1, 1994};

// The case of that name; nullptr when there is none.
inline const packing_case* find_case(std::string_view name) {
  for (const packing_case& k : cases) {
    if (name == k.name) return &k;
  }
  return nullptr;
}

// The case's settings (every other setting at its default, the region the screen's,
// 639 x 479) with `spheres` to place.
inline settings case_settings(const packing_case& k, int spheres) {
  settings s;
  s.xmax = 639;
  s.ymax = 479;
  s.num_circles = static_cast<std::int32_t>(spheres);
  s.min_radius = k.min_radius;
  s.max_radius = k.max_radius;
  s.constrain = static_cast<std::int16_t>(k.bounds);
  s.zmax = k.depth;
  s.distMethod = static_cast<std::int16_t>(k.distribution);
  return s;
}

// Puts the packing at the case's settings with `spheres` to place, and seeds the
// generator.
inline void use_case(const packing_case& k, int spheres, packing& p, generator& gen) {
  p.config = case_settings(k, spheres);
  gen.srand(k.seed);
}

inline void use_case(const packing_case& k, packing& p, generator& gen) {
  use_case(k, k.spheres, p, gen);
}

}  // namespace povvesk::bench
