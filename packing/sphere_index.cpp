#include "packing/sphere_index.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace povvesk {

namespace {

// The cells of a generation: 2^15, or as many as the spheres asked for rounded up to a
// power of two when that is more, so that a cell of a full packing lists a few spheres
// whatever their number.
constexpr std::size_t least_cells = std::size_t{1} << 15;
// A listing is the sphere's slot in the table: the table of a generation is small enough
// to stay near at hand, far more than copies of its records in every cell they reach.
using slot_number = std::uint32_t;
static_assert(MAX_BATCH_CIRCLES <= 0xFFFFFFFF, "a slot number fits a listing");
// Beyond this many cells along one axis cell numbers stop being exact doubles.
constexpr double max_axis_cells = 1125899906842624.0;  // 2^50
// Slack on a sphere's bounding box, in cells: far above the rounding of its ends.
constexpr double box_slack = 1e-9;
// Relative safety margin on the distance bound of the rings searched: `distance`
// rounds by a few parts in 10^16 of the distances involved.
constexpr double bound_margin = 1e-12;
constexpr double infinity = std::numeric_limits<double>::infinity();
// The maps of a flat region: cells of half a pixel or more, and at most 2 MiB of bits
// each.
constexpr double coverage_cell = 0.5;
// A sphere grown by min_radius to less than four of those cells covers a few of them,
// where few candidates fall; the query's own search rejects those for less than marking
// the cells costs.
constexpr double least_covering_reach = 4 * coverage_cell;
constexpr std::size_t max_coverage_bits = std::size_t{1} << 24;

// The largest whole number not above v, for |v| well below 2^63. The library's floor
// is a call on the processor's baseline, and the index takes several for every sphere;
// this one has no branch either, since the sign of v is often a toss-up.
inline std::int64_t floor_int(double v) {
  const auto t = static_cast<std::int64_t>(v);
  return t - static_cast<std::int64_t>(static_cast<double>(t) > v);
}

// One axis of the grid: cells first .. last cover the domain along it.
struct axis {
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::int64_t count() const { return last - first + 1; }
};

// A cell's list: the slots of the spheres that reach into it, in the order they were
// placed (the first spheres of a generation are the largest, and a candidate most often
// fails against one of them).
using cell_list = std::vector<slot_number>;

// One bit for each square cell of a flat region's domain, a row of cells after the
// other. Two such maps speed the radius rule up:
//  - the coverage map: the cells that lie wholly within r + min_radius of a placed
//    sphere. A candidate centre in such a cell is nearer than min_radius to that
//    sphere, and fails whatever the others are.
//  - the reach map: the cells that have a point within r + max_radius of a placed
//    sphere. A candidate centre in no such cell touches no sphere within the radius the
//    walls leave it (max_radius at most), and fails as the scan fails it, with 0.
struct cell_map {
  bool laid = false;    // laid out over this generation's domain
  bool on = false;      // laid out and worth a read
  double inv_cell = 1;  // 1 / cell size, exact
  double cell = 1;
  std::int64_t first_col = 0, first_row = 0, cols = 0, rows = 0;
  std::size_t words_per_row = 0;
  double slack = 0;  // far above the rounding of the coordinates, a few parts in 10^16
  std::vector<std::uint64_t> bits;
  std::int64_t clear = 0;  // bits not set, when counted

  // Sets the bits of columns col0 .. col1 - 1 of a row, counted from the map's first;
  // `counting`, takes those newly set off `clear`.
  template <bool counting>
  void set(std::int64_t row, std::int64_t col0, std::int64_t col1) {
    std::uint64_t* row_bits = &bits[static_cast<std::size_t>(row) * words_per_row];
    auto word = static_cast<std::size_t>(col0 >> 6);
    const auto last = static_cast<std::size_t>((col1 - 1) >> 6);
    const std::uint64_t head = ~std::uint64_t{0} << (col0 & 63);
    const std::uint64_t tail = ~std::uint64_t{0} >> (63 - ((col1 - 1) & 63));
    const auto put = [&](std::size_t w, std::uint64_t mask) {
      if constexpr (counting) clear -= std::popcount(mask & ~row_bits[w]);
      row_bits[w] |= mask;
    };
    if (word == last) {
      put(word, head & tail);
      return;
    }
    put(word, head);
    while (++word < last) put(word, ~std::uint64_t{0});
    put(last, tail);
  }

  // The bit of the cell of a point in the domain.
  bool at(double x, double y) const {
    // The domain starts at 0 or more, so truncation is the floor here.
    const std::int64_t col = static_cast<std::int64_t>(x * inv_cell) - first_col;
    const std::int64_t row = static_cast<std::int64_t>(y * inv_cell) - first_row;
    const std::uint64_t word =
        bits[static_cast<std::size_t>(row) * words_per_row + static_cast<std::size_t>(col >> 6)];
    return (word >> (col & 63)) & 1;
  }
};

}  // namespace

struct sphere_index::grid_state {
  bool indexed = false;
  const circle_type* table = nullptr;
  int listed = 0;       // slots 0 .. listed - 1 are in the index
  double cell = 1;      // s
  double inv_cell = 1;  // 1 / s, exact
  axis ax[3];
  std::int64_t layers = 1;  // cell layers kept; deeper layers fold onto them
  bool folded = false;
  std::int64_t row_stride = 1, layer_stride = 1, origin = 0;  // for cell_at
  double dmin[3] = {0, 0, 0};                                 // the domain
  double dmax[3] = {0, 0, 0};
  double rmax = 0;  // the largest radius listed
  std::vector<cell_list> cells;
  std::size_t entries = 0;
  cell_map cover;
  cell_map reach;
  long covered_rejections = 0;    // candidates the coverage map rejected
  long unreached_rejections = 0;  // candidates the reach map rejected
  // The settings of the generation, taken at its reset.
  double min_radius = 0.01;
  double max_radius = 75;
  std::size_t max_cells = least_cells;
  // The index's own settings, kept across resets.
  double requested_cell = 0;
  bool enabled = true;
};

namespace {

using grid_state = sphere_index::grid_state;

double power_of_two_at_least(double v) {
  double s = 1.0;
  while (s < v) s *= 2;
  while (s / 2 >= v) s /= 2;
  return s;
}

axis axis_for(double lo, double hi, double inv_s) {
  return {floor_int(lo * inv_s), floor_int(hi * inv_s)};
}

// Lays out empty cells of size s; false when the region is too deep to index.
bool lay_out(grid_state& g, double s) {
  g.cell = s;
  g.inv_cell = 1.0 / s;
  for (int a = 0; a < 3; ++a) {
    if (g.dmax[a] * g.inv_cell >= max_axis_cells) return false;
    g.ax[a] = axis_for(g.dmin[a], g.dmax[a], g.inv_cell);
  }
  const std::int64_t column = g.ax[0].count() * g.ax[1].count();
  const std::int64_t room = static_cast<std::int64_t>(g.max_cells) / column;
  if (g.ax[2].count() <= room) {
    g.layers = g.ax[2].count();
    g.folded = false;
  } else {
    g.layers = 1;
    while (g.layers * 2 <= room) g.layers *= 2;
    g.folded = true;
  }
  g.row_stride = g.ax[0].count();
  g.layer_stride = column;
  g.origin = g.ax[0].first + g.ax[1].first * g.row_stride;
  // Laid out afresh, so that the lists give back their memory rather than keep it, and
  // so do the cells of a larger generation before.
  const auto cells = static_cast<std::size_t>(column * g.layers);
  if (g.cells.capacity() > cells) {
    g.cells = std::vector<cell_list>(cells);
  } else {
    g.cells.clear();
    g.cells.resize(cells);
  }
  g.entries = 0;
  g.rmax = 0;
  return true;
}

// The cell size for a generation: cells about an eighth of the largest radius in a
// flat region and a quarter of it in a deep one, so that a query's rings stay few
// while the small spheres of a dense packing share a cell with few others; then as
// large as the limit on cells needs for the region's width and height. A deep region
// asked for more spheres than the dialogue takes gets cells of half the largest
// radius: its packing is mostly of spheres far smaller than that, and a query then
// ends in fewer cells (docs/performance.md, "What bounds each").
double choose_cell(const grid_state& g, const settings& set, bool deep) {
  const double per_cell = deep ? (set.num_circles > MAX_CIRCLES ? 2 : 4) : 8;
  double s = g.requested_cell > 0 ? g.requested_cell
                                  : power_of_two_at_least(std::max(set.max_radius / per_cell, 1.0));
  for (;; s *= 2) {
    const axis x = axis_for(g.dmin[0], g.dmax[0], 1.0 / s);
    const axis y = axis_for(g.dmin[1], g.dmax[1], 1.0 / s);
    if (static_cast<std::size_t>(x.count() * y.count()) <= g.max_cells) break;
  }
  // Millions of spheres in a deep region crowd cells of that size (ten million in 639 x
  // 479 x 1000 list 30 a cell), and past a few million the table outgrows the caches, so
  // each sphere measured is a fetch from memory: the cells are halved while one would
  // hold more than 8 spheres and the cells of half the size still fit unfolded. (Below
  // that the larger cells are faster: a million in 639 x 479 x 100, 16 a cell, place in
  // 0.7 to 1.0 s with cells of 8 against 1.1 to 1.3 s with cells of 4.)
  constexpr int crowded_from = 2000000;
  const auto cells_of = [&](double side) {
    double n = 1;
    for (int a = 0; a < 3; ++a) {
      n *= static_cast<double>(axis_for(g.dmin[a], g.dmax[a], 1.0 / side).count());
    }
    return n;
  };
  if (deep && g.requested_cell == 0 && set.num_circles > crowded_from) {
    while (static_cast<double>(set.num_circles) > 8 * cells_of(s) &&
           cells_of(s / 2) <= static_cast<double>(g.max_cells)) {
      s /= 2;
    }
  }
  return s;
}

// Lays out a map of a flat region over the domain, all bits clear, with cells of
// `least_cell` or larger, as the limit on bits needs.
void lay_out_map(const grid_state& g, cell_map& m, double least_cell) {
  m.laid = m.on = false;
  if (g.dmax[2] != 0) return;  // depth: candidates and spheres off the plane z = 0
  double h = least_cell;
  axis x, y;
  for (;; h *= 2) {
    x = axis_for(g.dmin[0], g.dmax[0], 1.0 / h);
    y = axis_for(g.dmin[1], g.dmax[1], 1.0 / h);
    if (static_cast<double>(x.count()) * static_cast<double>(y.count()) <= max_coverage_bits) break;
  }
  m.cell = h;
  m.inv_cell = 1.0 / h;
  m.first_col = x.first;
  m.first_row = y.first;
  m.cols = x.count();
  m.rows = y.count();
  m.words_per_row = static_cast<std::size_t>((m.cols + 63) / 64);
  const std::size_t words = m.words_per_row * static_cast<std::size_t>(m.rows);
  if (m.bits.capacity() > words) m.bits = {};  // a larger map before gives its memory back
  m.bits.assign(words, 0);
  // The coordinates' own rounding, a few parts in 10^16 of their size, is far below this.
  m.slack = 1e-12 * std::max({1.0, g.dmax[0], g.dmax[1]});
  m.clear = m.cols * m.rows;
  m.laid = m.on = true;
}

// Marks the cells that lie wholly within reach of the centre (cx, cy): every point of
// them is nearer than `reach` less a margin far above the rounding of `distance` and of
// the cells' own bounds, taken row by row.
void cover(cell_map& m, double cx, double cy, double reach) {
  const double r = reach - (reach * 1e-9 + m.slack);
  if (!(r > 0)) return;
  const std::int64_t row0 = std::max(floor_int((cy - r) * m.inv_cell), m.first_row);
  const std::int64_t row1 = std::min(floor_int((cy + r) * m.inv_cell), m.first_row + m.rows - 1);
  for (std::int64_t row = row0; row <= row1; ++row) {
    // The farthest the row's points lie from the centre across the rows.
    const double dy = std::max(std::fabs(static_cast<double>(row) * m.cell - cy),
                               std::fabs(static_cast<double>(row + 1) * m.cell - cy));
    if (dy >= r) continue;
    const double w = std::sqrt(r * r - dy * dy);
    // Cells col0 .. col1 - 1 lie wholly within cx - w .. cx + w.
    std::int64_t col0 = -floor_int((w - cx) * m.inv_cell);
    std::int64_t col1 = floor_int((cx + w) * m.inv_cell);
    col0 = std::max(col0, m.first_col) - m.first_col;
    col1 = std::min(col1, m.first_col + m.cols) - m.first_col;
    if (col0 < col1) m.set<false>(row - m.first_row, col0, col1);
  }
}

// Marks the cells that have a point within reach of the centre (cx, cy), with a margin
// far above the rounding of `distance` and of the cells' own bounds: every point of a
// cell left clear lies farther than `reach` from the centre. Row by row.
void reach_out(cell_map& m, double cx, double cy, double reach) {
  const double r = reach + (reach * 1e-9 + m.slack);
  const std::int64_t row0 = std::max(floor_int((cy - r) * m.inv_cell), m.first_row);
  const std::int64_t row1 = std::min(floor_int((cy + r) * m.inv_cell), m.first_row + m.rows - 1);
  for (std::int64_t row = row0; row <= row1; ++row) {
    // The nearest the row's points lie to the centre across the rows.
    const double lo = static_cast<double>(row) * m.cell;
    const double dy = std::max({0.0, lo - cy, cy - (lo + m.cell)});
    if (dy > r) continue;
    const double w = std::sqrt(r * r - dy * dy);
    // Cells col0 .. col1 - 1 hold the row's points from cx - w to cx + w.
    const std::int64_t col0 = std::max(floor_int((cx - w) * m.inv_cell), m.first_col) - m.first_col;
    const std::int64_t col1 =
        std::min(floor_int((cx + w) * m.inv_cell) + 1, m.first_col + m.cols) - m.first_col;
    if (col0 < col1) m.set<true>(row - m.first_row, col0, col1);
  }
}

inline std::size_t cell_at(const grid_state& g, std::int64_t ix, std::int64_t iy, std::int64_t iz) {
  std::int64_t layer = iz - g.ax[2].first;
  if (g.folded) layer &= g.layers - 1;
  return static_cast<std::size_t>(ix + iy * g.row_stride + layer * g.layer_stride - g.origin);
}

// How far cell `base + offset` lies from a point at `base + fraction` along one axis,
// in cells.
inline double cell_gap(std::int64_t offset, double fraction) {
  // offset - fraction for a cell after the point's own, fraction - (offset + 1) for one
  // before it, 0 for its own: without a branch.
  const auto d = static_cast<double>(offset);
  return std::max(0.0, std::max(d - fraction, fraction - (d + 1)));
}

// The cells of a box lo .. hi along each axis; for a sphere's box, its centre's cell
// (base) and the exact fraction of the centre within it, along each axis.
struct box {
  std::int64_t lo[3], hi[3];
  std::int64_t base[3];
  double fraction[3];
  std::size_t cells() const {
    std::size_t n = 1;
    for (int a = 0; a < 3; ++a)
      n *= static_cast<std::size_t>(std::max<std::int64_t>(hi[a] - lo[a] + 1, 0));
    return n;
  }
};

// The cells a sphere's bounding box reaches, clipped to the domain. Worked from the
// cell number and the exact fraction of the centre, so a far centre loses nothing to
// rounding.
box sphere_box(grid_state& g, const circle_type& s) {
  box b;
  const double centre[3] = {s.x, s.y, s.z};
  const double reach = s.r * g.inv_cell;
  for (int a = 0; a < 3; ++a) {
    const double scaled = centre[a] * g.inv_cell;
    b.base[a] = floor_int(scaled);
    b.fraction[a] = scaled - static_cast<double>(b.base[a]);
    b.lo[a] = std::max(b.base[a] + floor_int(b.fraction[a] - reach - box_slack), g.ax[a].first);
    b.hi[a] = std::min(b.base[a] + floor_int(b.fraction[a] + reach + box_slack), g.ax[a].last);
  }
  return b;
}

// Calls f(list) for every cell of the box that the sphere itself reaches (its bounding
// box's corner cells often lie beyond it), with a slack far above the rounding.
template <typename F>
void for_cells_reached(grid_state& g, const circle_type& s, const box& b, F f) {
  const std::int64_t* base = b.base;
  const double* fraction = b.fraction;
  const double reach = s.r * g.inv_cell + box_slack;
  const double reach_sq = reach * reach;
  if (b.lo[0] > b.hi[0]) return;
  for (std::int64_t iz = b.lo[2]; iz <= b.hi[2]; ++iz) {
    const double gz = cell_gap(iz - base[2], fraction[2]);
    for (std::int64_t iy = b.lo[1]; iy <= b.hi[1]; ++iy) {
      const double gy = cell_gap(iy - base[1], fraction[1]);
      const double gzy = gz * gz + gy * gy;
      if (gzy > reach_sq) continue;
      cell_list* row = &g.cells[cell_at(g, b.lo[0], iy, iz)];  // the cell of b.lo[0]
      for (std::int64_t ix = b.lo[0]; ix <= b.hi[0]; ++ix) {
        const double gx = cell_gap(ix - base[0], fraction[0]);
        if (gzy + gx * gx <= reach_sq) f(row[ix - b.lo[0]]);
      }
    }
  }
}

void list_sphere(grid_state& g, int i) {
  const circle_type& s = g.table[i];
  for_cells_reached(g, s, sphere_box(g, s), [&](cell_list& list) {
    list.push_back(static_cast<slot_number>(i));
    ++g.entries;
  });
  g.rmax = std::max(g.rmax, s.r);
}

// Measures one sphere of a list into best; true when it is nearer than min_radius.
// `fail_by` is min_radius: a centre within r + min_radius of the sphere's centre
// fails the candidate, whatever `distance` would say to the last bit.
inline bool measure_one(const circle_type& s, double x, double y, double z, double fail_by,
                        double& best) {
  const double xdist = x - s.x;
  const double ydist = y - s.y;
  const double zdist = z - s.z;
  const double distancesq = xdist * xdist + ydist * ydist + zdist * zdist;
  // A centre farther than best + r cannot measure below best: skip the square root. The
  // factor leaves a margin far above the rounding of both sides, so a sphere is skipped
  // only when `distance` would certainly give best or more. Most spheres of a list are
  // that far. (best is min_radius or more here, so a centre inside the sphere is not.)
  const double reach = best + s.r;
  if (distancesq > reach * reach * (1 + 1e-9)) return false;
  // Most candidates of a full packing fall inside a sphere or just beside it. Clearly
  // nearer than min_radius, they fail without the square root: the factor leaves a
  // margin far above the rounding of `distance`, and a rejected candidate's value
  // only has to lie below min_radius.
  const double fail_reach = s.r + fail_by;
  if (distancesq < fail_reach * fail_reach * (1 - 1e-9)) {
    best = fail_by - 1;
    return true;
  }
  const double d = distance(x, y, z, s);
  if (d < best) {
    best = d;
    if (best < fail_by) return true;
  }
  return false;
}

// The smallest distance over the spheres of one cell list, stopping below min_radius.
inline bool measure(const grid_state& g, const cell_list& list, double x, double y, double z,
                    double& best) {
  const double fail_by = g.min_radius;
  const circle_type* const table = g.table;
  for (const slot_number slot : list) {
    if (measure_one(table[slot], x, y, z, fail_by, best)) return true;
  }
  return false;
}

// True when every sphere not yet measured lies farther than `limit` from the
// candidate, given that the cells not yet searched are `reach` cells away or more
// (infinity when none is left). The margin covers the rounding of `distance` and of
// the reach, both a few parts in 10^16.
inline bool beyond(const grid_state& g, double reach, double limit) {
  return reach * g.cell * (1 - bound_margin) - bound_margin * g.rmax > limit + bound_margin * limit;
}

double answer(const grid_state& g, double best, double walls) {
  if (best < g.min_radius) return best;
  return best <= walls ? best : 0.0;
}

// Measures every placed sphere.
double measure_all(const grid_state& g, double x, double y, double z, double walls, double best) {
  const double fail_by = g.min_radius;
  for (int i = 0; i < g.listed; ++i) {
    if (measure_one(g.table[i], x, y, z, fail_by, best)) return best;
  }
  return answer(g, best, walls);
}

}  // namespace

sphere_index::sphere_index() : g_(std::make_unique<grid_state>()) {}
sphere_index::~sphere_index() = default;
sphere_index::sphere_index(sphere_index&&) noexcept = default;
sphere_index& sphere_index::operator=(sphere_index&&) noexcept = default;

void sphere_index::reset(const settings& s, const circle_type* table, const circle_type& bound) {
  grid_state& g = *g_;
  g.table = table;
  g.listed = 0;
  g.min_radius = s.min_radius;
  g.max_cells = least_cells;
  while (g.max_cells < static_cast<std::size_t>(std::max(s.num_circles, 0))) g.max_cells *= 2;
  g.max_radius = s.max_radius;
  g.covered_rejections = 0;
  g.unreached_rejections = 0;
  g.indexed = false;
  g.cover.laid = g.cover.on = false;
  g.reach.laid = g.reach.on = false;
  if (!g.enabled) return;
  const double region_max[3] = {s.xmax, s.ymax, s.zmax};
  const double bound_centre[3] = {bound.x, bound.y, bound.z};
  for (int a = 0; a < 3; ++a) {
    g.dmin[a] = 0;
    g.dmax[a] = region_max[a];
    if (s.constrain == 3) {
      // Centres that pass the walls lie inside the spherical region; the slack covers
      // the rounding of the walls' test.
      const double slack = 1e-9 * (std::fabs(bound_centre[a]) + bound.r) + 1e-9;
      g.dmin[a] = std::max(g.dmin[a], bound_centre[a] - bound.r - slack);
      g.dmax[a] = std::min(g.dmax[a], bound_centre[a] + bound.r + slack);
    }
    if (!(g.dmin[a] <= g.dmax[a]) || !std::isfinite(g.dmax[a])) return;
  }
  g.indexed = lay_out(g, choose_cell(g, s, g.dmax[2] > g.dmin[2]));
  if (!g.indexed) return;
  lay_out_map(g, g.cover, coverage_cell);
  // Cells of about a quarter of max_radius: a sphere's reach then marks a few rows of a
  // word or two, and a clear cell lies at most a third of max_radius beyond it.
  lay_out_map(g, g.reach, power_of_two_at_least(std::max(s.max_radius / 4, coverage_cell)));
}

void sphere_index::add(const circle_type* table, int i) {
  grid_state& g = *g_;
  const circle_type& s = table[i];
  const bool inside = g.dmin[0] <= s.x && s.x <= g.dmax[0] && g.dmin[1] <= s.y &&
                      s.y <= g.dmax[1] && g.dmin[2] <= s.z && s.z <= g.dmax[2];
  if (!g.indexed || i != g.listed || table != g.table || !inside) {
    // Out of step, or a centre where no candidate falls (the rings would miss it): the
    // radius rule scans until the next reset.
    g.listed = -1;
    return;
  }
  list_sphere(g, i);
  if (g.cover.on && s.r + g.min_radius >= least_covering_reach) {
    cover(g.cover, s.x, s.y, s.r + g.min_radius);
  }
  if (g.reach.on) {
    reach_out(g.reach, s.x, s.y, s.r + g.max_radius);
    // Once under a sixteenth of the region is out of reach, the read costs the other
    // candidates more than it saves the few that fall there: the search rejects those.
    if (g.reach.clear * 16 < g.reach.cols * g.reach.rows) g.reach.on = false;
  }
  g.listed = i + 1;
}

bool sphere_index::holds(const circle_type* table, int n) const {
  const grid_state& g = *g_;
  return g.indexed && g.table == table && g.listed == n;
}

namespace {

// True when the point lies in the domain, where the rings and the coverage map hold.
inline bool in_domain(grid_state& g, double x, double y, double z) {
  return g.dmin[0] <= x && x <= g.dmax[0] && g.dmin[1] <= y && y <= g.dmax[1] && g.dmin[2] <= z &&
         z <= g.dmax[2];
}

// The query's search of the cells, for a candidate in the domain.
// Kept out of the placement loop, which most candidates leave at the coverage map.
[[gnu::noinline]] double search_cells(grid_state& g, double x, double y, double z, double walls) {
  double best = infinity;
  const double p[3] = {x, y, z};
  std::int64_t home[3];
  double scaled[3];
  for (int a = 0; a < 3; ++a) {
    // The domain starts at 0 or more, so truncation is the floor here.
    scaled[a] = p[a] * g.inv_cell;
    home[a] = static_cast<std::int64_t>(scaled[a]);
  }
  // The candidate's own cell first: most queries end there, inside a sphere of its
  // list or with every cell around farther away than the nearest surface found.
  if (measure(g, g.cells[cell_at(g, home[0], home[1], home[2])], x, y, z, best)) return best;
  double fraction[3];
  for (int a = 0; a < 3; ++a) fraction[a] = scaled[a] - static_cast<double>(home[a]);
  double reach = infinity;
  for (int a = 0; a < 3; ++a) {
    if (home[a] > g.ax[a].first) reach = std::min(reach, fraction[a]);
    if (home[a] < g.ax[a].last) reach = std::min(reach, 1 - fraction[a]);
  }
  if (beyond(g, reach, std::min(best, walls))) return answer(g, best, walls);

  // A cell farther from the candidate than the nearest surface found, or than the
  // walls, holds the nearest points of no sphere that could matter: it is skipped, and
  // so are whole rows and layers of the ring that lie that far. The test is beyond()'s
  // on squares, with a margin.
  const auto far_sq = [&] {
    const double limit = std::min(best, walls);
    const double cells_away =
        (limit + bound_margin * limit + bound_margin * g.rmax) / (g.cell * (1 - bound_margin));
    return cells_away * cells_away * (1 + 1e-9);
  };
  // Worked out again only when a nearer surface is found.
  double far = far_sq();
  const auto visit = [&](const cell_list* row, std::int64_t ix, double gzy) {
    const cell_list& list = row[ix - g.ax[0].first];
    if (list.empty()) return false;
    const double gx = cell_gap(ix - home[0], fraction[0]);
    if (gzy + gx * gx > far) return false;
    const double before = best;
    if (measure(g, list, x, y, z, best)) return true;
    if (best != before) far = far_sq();
    return false;
  };
  const std::size_t n = static_cast<std::size_t>(g.listed);
  std::size_t visited = 1;
  for (std::int64_t k = 1;; ++k) {
    box ring;
    for (int a = 0; a < 3; ++a) {
      ring.lo[a] = std::max(home[a] - k, g.ax[a].first);
      ring.hi[a] = std::min(home[a] + k, g.ax[a].last);
    }
    // Measuring every sphere is cheaper than a ring of cells when the ring has more than
    // a quarter as many cells as there are spheres (a cell costs about as much as a few
    // measurements).
    const std::size_t cells = ring.cells();
    if ((cells - visited) * 4 > n) return measure_all(g, x, y, z, walls, best);
    visited = cells;
    for (std::int64_t iz = ring.lo[2]; iz <= ring.hi[2]; ++iz) {
      const double gz = cell_gap(iz - home[2], fraction[2]);
      if (gz * gz > far) continue;
      const bool z_face = iz == home[2] - k || iz == home[2] + k;
      for (std::int64_t iy = ring.lo[1]; iy <= ring.hi[1]; ++iy) {
        const double gy = cell_gap(iy - home[1], fraction[1]);
        const double gzy = gz * gz + gy * gy;
        if (gzy > far) continue;
        const cell_list* row = &g.cells[cell_at(g, g.ax[0].first, iy, iz)];  // its first cell
        if (z_face || iy == home[1] - k || iy == home[1] + k) {
          for (std::int64_t ix = ring.lo[0]; ix <= ring.hi[0]; ++ix) {
            if (visit(row, ix, gzy)) return best;
          }
        } else {
          if (home[0] - k >= ring.lo[0] && visit(row, home[0] - k, gzy)) return best;
          if (home[0] + k <= ring.hi[0] && visit(row, home[0] + k, gzy)) return best;
        }
      }
    }
    // How near the candidate an unsearched cell of the domain can be, in cells.
    reach = infinity;
    for (int a = 0; a < 3; ++a) {
      if (ring.lo[a] > g.ax[a].first) reach = std::min(reach, fraction[a] + static_cast<double>(k));
      if (ring.hi[a] < g.ax[a].last)
        reach = std::min(reach, static_cast<double>(k + 1) - fraction[a]);
    }
    if (beyond(g, reach, std::min(best, walls))) break;
  }
  return answer(g, best, walls);
}

}  // namespace

double sphere_index::indexed_radius(double x, double y, double z, double walls) {
  grid_state& g = *g_;
  // Outside the domain the rings prove nothing: measure everything.
  if (!in_domain(g, x, y, z)) return measure_all(g, x, y, z, walls, infinity);
  // Most candidates of a full flat packing fall where no sphere can go, and most of a
  // sparse one where no sphere is near enough to touch.
  if (g.cover.on && g.cover.at(x, y)) {
    ++g.covered_rejections;
    return g.min_radius - 1;
  }
  if (g.reach.on && !g.reach.at(x, y)) {
    ++g.unreached_rejections;
    return 0.0;
  }
  return search_cells(g, x, y, z, walls);
}

sphere_index_stats sphere_index::statistics() const {
  const grid_state& g = *g_;
  const std::size_t coverage_bytes = g.cover.bits.capacity() * sizeof(std::uint64_t);
  const std::size_t reach_bytes = g.reach.bits.capacity() * sizeof(std::uint64_t);
  std::size_t list_bytes = 0;
  for (const cell_list& list : g.cells) list_bytes += list.capacity() * sizeof(slot_number);
  sphere_index_stats stats;
  stats.cell_size = g.cell;
  stats.cells = g.cells.size();
  stats.entries = g.entries;
  stats.bytes = g.cells.capacity() * sizeof(cell_list) + list_bytes + coverage_bytes + reach_bytes;
  stats.indexed = g.indexed;
  stats.coverage_cell = g.cover.laid ? g.cover.cell : 0.0;
  stats.coverage_bytes = coverage_bytes;
  stats.covered_rejections = g.covered_rejections;
  stats.reach_cell = g.reach.laid ? g.reach.cell : 0.0;
  stats.reach_bytes = reach_bytes;
  stats.unreached_rejections = g.unreached_rejections;
  return stats;
}

void sphere_index::set_cell_size(double s) {
  g_->requested_cell = s;
}

void sphere_index::enable(bool on) {
  g_->enabled = on;
}

}  // namespace povvesk
