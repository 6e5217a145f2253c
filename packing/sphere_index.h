// An index over the placed spheres, so that the radius rule need not measure every
// one of them for every candidate centre.
//
// The region is cut into cubic cells of side s, a power of two (about an eighth of the
// largest radius in a flat region, a quarter in a deep one, half in a deep one asked
// for more spheres than the dialogue takes, and halved again while millions of them
// would list more than 8 a cell). Each sphere is listed (its
// slot in the table) in every cell that it reaches, as far as those cells lie in the
// domain where centres can fall: the region's box, and for the spherical bounds the
// box around the spherical region. A cell lists its spheres in the order they were
// placed, which puts the largest first. A query measures the candidate's own cell and then rings of
// cells around it, nearest first, skipping cells farther away than the nearest surface found so
// far. The nearest point of a sphere to the candidate lies on the segment from the candidate to the
// sphere's centre, so inside the domain and inside a cell that lists the sphere: once the rings
// searched reach farther from the candidate than the nearest surface found (less a margin far above
// the rounding of `distance`), no sphere left out can be nearer. The answer is the minimum of
// `distance` over the spheres measured, the very double the slot-order scan finds. The query stops
// as soon as one sphere is nearer than min_radius, since the candidate then fails whatever the
// others are. When a ring would hold more than a quarter as many cells as there are spheres (a
// sparse packing), the query measures every placed sphere instead.
//
// A flat region also keeps a coverage map: cells of half a pixel, one bit each, set
// when the whole cell lies within r + min_radius of a placed sphere, less a margin far
// above the rounding of `distance` and of the cells' bounds. Every point of such a
// cell is nearer than min_radius to that sphere, so a candidate there fails whatever
// the other spheres are; one read of the map rejects it. Most candidates of a full
// packing fall there. A sphere grown to less than four cells marks none: it covers a
// few cells where few candidates fall, and the query's search rejects those for less.
// And a reach map: cells of about a quarter of max_radius, one bit each, set when some
// point of the cell lies within r + max_radius of a placed sphere, plus that margin. A
// candidate in a cell left clear is farther than max_radius from every placed sphere,
// more than the walls ever leave it, and fails with the scan's 0 at one read; most
// candidates of a packing of small spheres fall there.
//
// Each cell keeps a plain list of its slots. With the cell size the index chooses,
// memory is bounded whatever the settings:
// at most 2^15 cells, or the number of spheres asked for rounded up to a power of two
// when that is more (2^20 for a million), so that a full packing's cells list a few
// spheres each (a deep region folds its layers of cells onto fewer, layer number
// modulo a power of two; a folded cell lists spheres from several depths, which costs
// measurements and never a wrong answer), and the two maps of at most 2 MiB each (153
// KiB for the screen). A sphere's radius is at most eight cells in a flat region and four
// in a deep one, so it is listed in under a thousand cells (four bytes each), and
// a flat region's spheres, which do not overlap, share out its cells among them. A
// region deeper than 2^50 cells is not indexed, and the radius rule scans.
#pragma once

#include <cstddef>
#include <memory>

#include "core/settings.h"
#include "packing/table.h"

namespace povvesk {

// What the index holds, for benchmarks and tests.
struct sphere_index_stats {
  double cell_size;
  std::size_t cells;           // cells laid out
  std::size_t entries;         // sphere listings
  std::size_t bytes;           // memory held (cells, their lists' room, coverage map)
  bool indexed;                // false when the region is too deep to index
  double coverage_cell;        // the coverage map's cell size; 0 without a map
  std::size_t coverage_bytes;  // the coverage map's memory
  long covered_rejections;     // candidates it rejected since the reset
  double reach_cell;           // the reach map's cell size; 0 without a map
  std::size_t reach_bytes;     // the reach map's memory
  long unreached_rejections;   // candidates it rejected since the reset
};

class sphere_index {
 public:
  sphere_index();
  ~sphere_index();
  sphere_index(sphere_index&&) noexcept;
  sphere_index& operator=(sphere_index&&) noexcept;

  // Empties the index and lays its cells over the region of `s` (xmax, ymax, zmax,
  // constrain, max_radius, num_circles) and the bounding record `bound`, for the
  // spheres of `table`. Called at the start of every generation, after the bounding
  // record is written.
  void reset(const settings& s, const circle_type* table, const circle_type& bound);

  // Lists the sphere in slot i of `table`, the next slot after those listed.
  void add(const circle_type* table, int i);

  // True when the index lists exactly slots 0 to n - 1 of `table`.
  bool holds(const circle_type* table, int n) const;

  // The radius rule's answer for a candidate centre once the walls have left `walls`
  // (at least min_radius) and the index holds the placed spheres: the smallest
  // `distance` to a placed sphere when it is at most `walls` and at least min_radius;
  // a value below min_radius when some placed sphere is nearer than min_radius; 0.0
  // when no placed sphere is within `walls`.
  double indexed_radius(double x, double y, double z, double walls);

  sphere_index_stats statistics() const;

  // Turns the index on or off from the next reset on (on at start). Off, the radius
  // rule scans every placed sphere, as the benchmarks' reference does.
  void enable(bool on);

  // Sets the cell size of the next reset (a power of two; 0 restores the automatic
  // choice; a region's width and height still get at most 2^15 cells). For tuning and
  // for tests of the fold. Cells much smaller than the largest radius list every large
  // sphere in many cells.
  void set_cell_size(double s);

  struct grid_state;

 private:
  std::unique_ptr<grid_state> g_;
};

}  // namespace povvesk
