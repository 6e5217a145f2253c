// The figures of a finished packing: how many spheres, how full the region is, the
// spread of the radii and how many neighbours each sphere touches, beside the
// placement's own counts (candidates drawn, time), which the spheres cannot tell.
//
// How full: the spheres' whole volumes over the region's volume; for a flat region
// (depth 0, every centre at z = 0) the discs' areas, pi r^2, over the region's area.
// Whole spheres count even where they reach past the region (the centres-only bounds
// 1, or a region too thin for the walls in depth), so the fraction can pass 1 there.
// The region of bounds 1 and 2 is the box width x height x depth; that of bounds 3 is
// the spherical region (centre in the middle of the box, radius half the smaller of
// width and height) cut to the slab 0 <= z <= depth where centres are drawn: the whole
// ball once depth reaches its diameter, a disc when flat.
//
// Quartiles are numpy's default ("linear"): of the n radii in order, the quartile q
// lies at the place q (n - 1), between the two radii about it in proportion.
//
// Two spheres touch when the gap between their surfaces is within 1e-9 of the sum of
// their radii: |d - (ri + rj)| <= 1e-9 (ri + rj), d the distance of their centres. The
// pairs are found with a grid (below), so a million spheres take a fraction of a
// second.
#pragma once

#include <cstdint>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "packing/region.h"
#include "packing/table.h"

namespace povvesk {

// What the placement counted while it ran.
struct placement_counts {
  std::int64_t asked = 0;       // spheres asked for
  std::int64_t candidates = 0;  // candidate centres drawn, for all spheres
  double seconds = 0.0;         // time the placement took
};

struct packing_figures {
  std::int64_t asked = 0;
  std::int64_t placed = 0;
  region_extent region{};
  int constrain = 1;            // the type of bounds
  bool flat = false;            // the fraction is of areas
  double region_measure = 0.0;  // the region's volume, or its area when flat
  double filled = 0.0;          // the spheres' volumes (areas) added up
  double fraction = 0.0;        // filled / region_measure
  // The radii; NaN when there is no sphere.
  double radius_least = 0.0, radius_q1 = 0.0, radius_median = 0.0, radius_q3 = 0.0,
         radius_largest = 0.0, radius_mean = 0.0;
  std::int64_t touching_pairs = 0;
  double contacts_per_sphere = 0.0;  // 2 touching_pairs / placed (0 when none placed)
  // contact_histogram[k]: the spheres that touch k others (empty when none placed).
  std::vector<std::int64_t> contact_histogram;
  std::int64_t candidates = 0;
  double seconds = 0.0;
  double candidates_per_second = 0.0;  // 0 when no time was measured
};

// True when the two spheres touch, as above.
bool spheres_touch(const circle_type& a, const circle_type& b);

// For each sphere, the number of others it touches.
//
// The spheres are sorted into classes of radii (the smallest radius up to twice it,
// up to four times, and so on), and each class into a dense grid of its centres whose
// cells are at least as wide as its largest diameter, and no more than twice as many
// as its spheres (wider when the centres spread further). A sphere looks for touching
// neighbours among the later spheres of its own class and among all spheres of the
// classes of larger radii, in the cells whose centres lie within its radius plus the
// class's largest radius (grown by 1e-8, more than the touching tolerance): a few
// cells of a few spheres each, for each class. So each pair is measured once, and a
// million spheres of radii 0.1 to 12 take about 0.4 s.
std::vector<std::int32_t> contacts_of(std::span<const circle_type> spheres);

// A sphere's volume, or its disc's area when the region is flat.
inline double sphere_measure(double r, bool flat) {
  const double pi = std::numbers::pi;
  return flat ? pi * r * r : 4.0 / 3.0 * pi * r * r * r;
}

// The region's volume (area when flat) for the type of bounds (1 to 3), as above.
double region_measure(const region_extent& region, int constrain);

// The quantile q (0 to 1) of the values, as numpy.quantile computes it by default.
// Reorders the values; they must not be empty.
double linear_quantile(std::vector<double>& values, double q);

packing_figures figures_of(std::span<const circle_type> spheres, const region_extent& region,
                           int constrain, const placement_counts& counts);

// The figures as a few lines of text for standard error, each ending in a line end.
std::string figures_text(const packing_figures& figures);
// The figures as one JSON object (with a line end); a figure that has no value (the
// radii of no sphere) is null.
std::string figures_json(const packing_figures& figures);

}  // namespace povvesk
