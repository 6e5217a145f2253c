#include "packing/sphere_index.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "control/settings.h"
#include "packing/table.h"

namespace povvesk {

namespace {

constexpr std::size_t max_cells = std::size_t{1} << 15;
constexpr std::size_t max_listing_bytes = std::size_t{4} << 20;
// Beyond this many cells along one axis cell numbers stop being exact doubles.
constexpr double max_axis_cells = 1125899906842624.0;  // 2^50
// Slack on a sphere's bounding box, in cells: far above the rounding of its ends.
constexpr double box_slack = 1e-9;
// Relative safety margin on the distance bound of the rings searched: `distance`
// rounds by a few parts in 10^16 of the distances involved.
constexpr double bound_margin = 1e-12;
constexpr double infinity = std::numeric_limits<double>::infinity();
// Room a cell's list gets at its first sphere: most lists hold a few, and so grow less.
constexpr std::size_t first_room = 4;

// One axis of the grid: cells first .. last cover the domain along it.
struct axis {
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::int64_t count() const { return last - first + 1; }
};

// A cell lists copies of the records of the spheres that reach into it, largest first.
// The largest is kept in the cell itself: a candidate most often fails against it, and
// then the query reads one place in memory, not two.
struct cell_list {
  circle_type largest{0, 0, 0, -1};  // radius -1: no sphere yet
  std::vector<circle_type> rest;
  bool empty() const { return largest.r < 0; }
};
static_assert(sizeof(cell_list) <= 56, "the memory bound counts 56 bytes a cell");

struct grid_state {
  bool indexed = false;
  const circle_type* table = nullptr;
  int listed = 0;  // slots 0 .. listed - 1 are in the index
  int rebuilds = 0;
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
  std::size_t listing_bytes = 0;  // capacity of all cell lists
};

grid_state g;
double requested_cell = 0;
bool enabled = true;

double power_of_two_at_least(double v) {
  double s = 1.0;
  while (s < v) s *= 2;
  while (s / 2 >= v) s /= 2;
  return s;
}

axis axis_for(double lo, double hi, double inv_s) {
  return {static_cast<std::int64_t>(std::floor(lo * inv_s)),
          static_cast<std::int64_t>(std::floor(hi * inv_s))};
}

// Lays out empty cells of size s; false when the region is too deep to index.
bool lay_out(double s) {
  g.cell = s;
  g.inv_cell = 1.0 / s;
  for (int a = 0; a < 3; ++a) {
    if (g.dmax[a] * g.inv_cell >= max_axis_cells) return false;
    g.ax[a] = axis_for(g.dmin[a], g.dmax[a], g.inv_cell);
  }
  const std::int64_t column = g.ax[0].count() * g.ax[1].count();
  const std::int64_t room = static_cast<std::int64_t>(max_cells) / column;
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
  g.cells.clear();
  g.cells.shrink_to_fit();
  g.cells.resize(static_cast<std::size_t>(column * g.layers));
  g.entries = 0;
  g.listing_bytes = 0;
  g.rmax = 0;
  return true;
}

// The cell size for a generation: cells about an eighth of the largest radius in a
// flat region and a quarter of it in a deep one, so that a query's rings stay few
// while the small spheres of a dense packing share a cell with few others; then as
// large as the limit on cells needs for the region's width and height.
double choose_cell(bool deep) {
  double s = requested_cell > 0 ? requested_cell
                                : power_of_two_at_least(std::max(max_radius / (deep ? 4 : 8), 1.0));
  for (;; s *= 2) {
    const axis x = axis_for(g.dmin[0], g.dmax[0], 1.0 / s);
    const axis y = axis_for(g.dmin[1], g.dmax[1], 1.0 / s);
    if (static_cast<std::size_t>(x.count() * y.count()) <= max_cells) return s;
  }
}

inline std::size_t cell_at(std::int64_t ix, std::int64_t iy, std::int64_t iz) {
  std::int64_t layer = iz - g.ax[2].first;
  if (g.folded) layer &= g.layers - 1;
  return static_cast<std::size_t>(ix + iy * g.row_stride + layer * g.layer_stride - g.origin);
}

// The cells a sphere's bounding box reaches along axis a, clipped to the domain.
// Worked from the cell number and the exact fraction of the centre, so a far centre
// loses nothing to rounding.
void box_cells(double centre, double r, int a, std::int64_t& lo, std::int64_t& hi) {
  const double scaled = centre * g.inv_cell;
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;
  const double reach = r * g.inv_cell;
  const auto base = static_cast<std::int64_t>(whole);
  lo = std::max(base + static_cast<std::int64_t>(std::floor(fraction - reach - box_slack)),
                g.ax[a].first);
  hi = std::min(base + static_cast<std::int64_t>(std::floor(fraction + reach + box_slack)),
                g.ax[a].last);
}

// How far cell `base + offset` lies from a point at `base + fraction` along one axis,
// in cells.
inline double cell_gap(std::int64_t offset, double fraction) {
  if (offset > 0) return static_cast<double>(offset) - fraction;
  if (offset < 0) return fraction - static_cast<double>(offset + 1);
  return 0;
}

struct box {
  std::int64_t lo[3], hi[3];
  std::size_t cells() const {
    std::size_t n = 1;
    for (int a = 0; a < 3; ++a)
      n *= static_cast<std::size_t>(std::max<std::int64_t>(hi[a] - lo[a] + 1, 0));
    return n;
  }
};

box sphere_box(const circle_type& s) {
  box b;
  const double centre[3] = {s.x, s.y, s.z};
  for (int a = 0; a < 3; ++a) box_cells(centre[a], s.r, a, b.lo[a], b.hi[a]);
  return b;
}

// Calls f(list) for every cell of the box that the sphere itself reaches (its bounding
// box's corner cells often lie beyond it), with a slack far above the rounding.
template <typename F>
void for_cells_reached(const circle_type& s, const box& b, F f) {
  const double centre[3] = {s.x, s.y, s.z};
  std::int64_t base[3];
  double fraction[3];
  for (int a = 0; a < 3; ++a) {
    const double scaled = centre[a] * g.inv_cell;
    const double whole = std::floor(scaled);
    fraction[a] = scaled - whole;
    base[a] = static_cast<std::int64_t>(whole);
  }
  const double reach = s.r * g.inv_cell + box_slack;
  const double reach_sq = reach * reach;
  for (std::int64_t iz = b.lo[2]; iz <= b.hi[2]; ++iz) {
    const double gz = cell_gap(iz - base[2], fraction[2]);
    for (std::int64_t iy = b.lo[1]; iy <= b.hi[1]; ++iy) {
      const double gy = cell_gap(iy - base[1], fraction[1]);
      const double gzy = gz * gz + gy * gy;
      if (gzy > reach_sq) continue;
      for (std::int64_t ix = b.lo[0]; ix <= b.hi[0]; ++ix) {
        const double gx = cell_gap(ix - base[0], fraction[0]);
        if (gzy + gx * gx <= reach_sq) f(g.cells[cell_at(ix, iy, iz)]);
      }
    }
  }
}

// The bytes the cell lists would hold after listing the sphere: a list that is full
// grows to twice its size.
std::size_t listing_bytes_with(const circle_type& s, const box& b) {
  std::size_t bytes = g.listing_bytes;
  for_cells_reached(s, b, [&](const cell_list& list) {
    const std::vector<circle_type>& rest = list.rest;
    if (!list.empty() && rest.size() == rest.capacity()) {
      bytes += (rest.capacity() == 0 ? first_room : rest.capacity()) * sizeof(circle_type);
    }
  });
  return bytes;
}

void list_sphere(const circle_type& s, const box& b) {
  for_cells_reached(s, b, [&](cell_list& list) {
    ++g.entries;
    if (list.empty()) {
      list.largest = s;
      return;
    }
    // Largest first: a candidate most likely falls inside a large sphere, and the query
    // ends as soon as it meets one.
    std::vector<circle_type>& rest = list.rest;
    const std::size_t before = rest.capacity();
    if (before == 0) rest.reserve(first_room);
    if (s.r > list.largest.r) {
      rest.insert(rest.begin(), list.largest);
      list.largest = s;
    } else {
      const auto at =
          std::find_if(rest.begin(), rest.end(), [&](const circle_type& o) { return o.r < s.r; });
      rest.insert(at, s);
    }
    g.listing_bytes += (rest.capacity() - before) * sizeof(circle_type);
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
  // Most candidates of a full packing fall inside a sphere or just beside it. Clearly
  // nearer than min_radius, they fail without the square root: the factor leaves a
  // margin far above the rounding of `distance`, and a rejected candidate's value
  // only has to lie below min_radius.
  const double fail_reach = s.r + fail_by;
  if (distancesq < fail_reach * fail_reach * (1 - 1e-9)) {
    best = fail_by - 1;
    return true;
  }
  // A centre farther than best + r cannot measure below best: skip the square root. The
  // factor leaves a margin far above the rounding of both sides, so a sphere is skipped
  // only when `distance` would certainly give best or more.
  const double reach = best + s.r;
  if (distancesq > reach * reach * (1 + 1e-9)) return false;
  const double d = distance(x, y, z, s);
  if (d < best) {
    best = d;
    if (best < fail_by) return true;
  }
  return false;
}

// The smallest distance over the spheres of one cell list, stopping below min_radius.
inline bool measure(const cell_list& list, double x, double y, double z, double& best) {
  if (list.empty()) return false;
  const double fail_by = min_radius;
  if (measure_one(list.largest, x, y, z, fail_by, best)) return true;
  for (const circle_type& s : list.rest) {
    if (measure_one(s, x, y, z, fail_by, best)) return true;
  }
  return false;
}

// True when every sphere not yet measured lies farther than `limit` from the
// candidate, given that the cells not yet searched are `reach` cells away or more
// (infinity when none is left). The margin covers the rounding of `distance` and of
// the reach, both a few parts in 10^16.
inline bool beyond(double reach, double limit) {
  return reach * g.cell * (1 - bound_margin) - bound_margin * g.rmax > limit + bound_margin * limit;
}

double answer(double best, double walls) {
  if (best < min_radius) return best;
  return best <= walls ? best : 0.0;
}

// Measures every placed sphere.
double measure_all(double x, double y, double z, double walls, double best) {
  const double fail_by = min_radius;
  for (int i = 0; i < N; ++i) {
    if (measure_one(c[i], x, y, z, fail_by, best)) return best;
  }
  return answer(best, walls);
}

}  // namespace

void reset_sphere_index() {
  g.table = c;
  g.listed = 0;
  g.rebuilds = 0;
  g.indexed = false;
  if (!enabled) return;
  const circle_type& bound = c[MAX_CIRCLES];
  const double region_max[3] = {xmax, ymax, zmax};
  const double bound_centre[3] = {bound.x, bound.y, bound.z};
  for (int a = 0; a < 3; ++a) {
    g.dmin[a] = 0;
    g.dmax[a] = region_max[a];
    if (constrain == 3) {
      // Centres that pass the walls lie inside the spherical region; the slack covers
      // the rounding of the walls' test.
      const double slack = 1e-9 * (std::fabs(bound_centre[a]) + bound.r) + 1e-9;
      g.dmin[a] = std::max(g.dmin[a], bound_centre[a] - bound.r - slack);
      g.dmax[a] = std::min(g.dmax[a], bound_centre[a] + bound.r + slack);
    }
    if (!(g.dmin[a] <= g.dmax[a]) || !std::isfinite(g.dmax[a])) return;
  }
  g.indexed = lay_out(choose_cell(g.dmax[2] > g.dmin[2]));
}

void add_to_sphere_index(int i) {
  const circle_type& s = c[i];
  const bool inside = g.dmin[0] <= s.x && s.x <= g.dmax[0] && g.dmin[1] <= s.y &&
                      s.y <= g.dmax[1] && g.dmin[2] <= s.z && s.z <= g.dmax[2];
  if (!g.indexed || i != g.listed || c != g.table || !inside) {
    // Out of step, or a centre where no candidate falls (the rings would miss it): the
    // radius rule scans until the next reset.
    g.listed = -1;
    return;
  }
  box b = sphere_box(c[i]);
  // Listing a sphere at most doubles each list it joins (an empty one gets its first
  // room), so while the lists hold under half the limit there is no need to count.
  const auto fits = [&] {
    return 2 * g.listing_bytes + b.cells() * first_room * sizeof(circle_type) <=
               max_listing_bytes ||
           listing_bytes_with(c[i], b) <= max_listing_bytes;
  };
  while (!fits()) {
    // Too many listings: coarser cells, and every sphere listed again.
    if (!lay_out(g.cell * 2)) {
      g.indexed = false;
      g.listed = -1;
      return;
    }
    ++g.rebuilds;
    for (int j = 0; j < i; ++j) list_sphere(c[j], sphere_box(c[j]));
    b = sphere_box(c[i]);
  }
  list_sphere(c[i], b);
  g.listed = i + 1;
}

bool sphere_index_holds(int n) {
  return g.indexed && g.table == c && g.listed == n;
}

double indexed_radius(double x, double y, double z, double walls) {
  double best = infinity;
  const double p[3] = {x, y, z};
  std::int64_t home[3];
  double scaled[3];
  for (int a = 0; a < 3; ++a) {
    // Outside the domain the rings prove nothing: measure everything.
    if (!(g.dmin[a] <= p[a] && p[a] <= g.dmax[a])) return measure_all(x, y, z, walls, best);
    // The domain starts at 0 or more, so truncation is the floor here.
    scaled[a] = p[a] * g.inv_cell;
    home[a] = static_cast<std::int64_t>(scaled[a]);
  }
  // The candidate's own cell first: most queries end there, inside a sphere of its
  // list or with every cell around farther away than the nearest surface found.
  if (measure(g.cells[cell_at(home[0], home[1], home[2])], x, y, z, best)) return best;
  double fraction[3];
  for (int a = 0; a < 3; ++a) fraction[a] = scaled[a] - static_cast<double>(home[a]);
  double reach = infinity;
  for (int a = 0; a < 3; ++a) {
    if (home[a] > g.ax[a].first) reach = std::min(reach, fraction[a]);
    if (home[a] < g.ax[a].last) reach = std::min(reach, 1 - fraction[a]);
  }
  if (beyond(reach, std::min(best, walls))) return answer(best, walls);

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
  const auto visit = [&](std::size_t row, std::int64_t ix, double gzy) {
    const cell_list& list = g.cells[row + static_cast<std::size_t>(ix - g.ax[0].first)];
    if (list.empty()) return false;
    const double gx = cell_gap(ix - home[0], fraction[0]);
    if (gzy + gx * gx > far) return false;
    const double before = best;
    if (measure(list, x, y, z, best)) return true;
    if (best != before) far = far_sq();
    return false;
  };
  const std::size_t n = static_cast<std::size_t>(N);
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
    if ((cells - visited) * 4 > n) return measure_all(x, y, z, walls, best);
    visited = cells;
    for (std::int64_t iz = ring.lo[2]; iz <= ring.hi[2]; ++iz) {
      const double gz = cell_gap(iz - home[2], fraction[2]);
      if (gz * gz > far) continue;
      const bool z_face = iz == home[2] - k || iz == home[2] + k;
      for (std::int64_t iy = ring.lo[1]; iy <= ring.hi[1]; ++iy) {
        const double gy = cell_gap(iy - home[1], fraction[1]);
        const double gzy = gz * gz + gy * gy;
        if (gzy > far) continue;
        const std::size_t row = cell_at(g.ax[0].first, iy, iz);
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
    if (beyond(reach, std::min(best, walls))) break;
  }
  return answer(best, walls);
}

sphere_index_stats sphere_index_statistics() {
  return {g.cell,     g.cells.size(),
          g.entries,  g.cells.capacity() * sizeof(cell_list) + g.listing_bytes,
          g.rebuilds, g.indexed};
}

void set_sphere_index_cell_size(double s) {
  requested_cell = s;
}

void enable_sphere_index(bool on) {
  enabled = on;
}

}  // namespace povvesk
