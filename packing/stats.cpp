#include "packing/stats.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <numbers>

namespace povvesk {

bool spheres_touch(const circle_type& a, const circle_type& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  const double dz = a.z - b.z;
  const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
  const double reach = a.r + b.r;
  return std::fabs(d - reach) <= 1e-9 * reach;
}

namespace {

// Reaches grow by this much: ten times the touching tolerance, so that rounding
// cannot leave a touching pair out of each other's search.
constexpr double reach_margin = 1e-8;

constexpr double infinity = std::numeric_limits<double>::infinity();

double coordinate(const circle_type& s, int a) {
  return a == 0 ? s.x : a == 1 ? s.y : s.z;
}

// The spheres of one class of radii, sorted by the cell of a dense grid that holds
// their centres.
struct size_class {
  double largest = 0.0;  // the largest radius of the class
  double side = 1.0;     // the cells' side
  // The least and the largest centre coordinates; low is the grid's least corner.
  std::array<double, 3> low{infinity, infinity, infinity};
  std::array<double, 3> high{-infinity, -infinity, -infinity};
  std::array<std::int64_t, 3> cells{};  // cells along each axis
  std::array<bool, 3> flat{};           // one layer: every centre the same
  std::vector<std::uint32_t> start;     // cell k holds spheres[start[k]] to spheres[start[k+1] - 1]
  std::vector<circle_type> spheres;     // copies, cell by cell
  std::vector<std::uint32_t> number;    // each copy's place in the packing

  std::int64_t cell_of(int a, double v) const {
    if (flat[a]) return 0;
    const double c = std::floor((v - low[a]) / side);
    return c < 0.0                              ? 0
           : c >= static_cast<double>(cells[a]) ? cells[a] - 1
                                                : static_cast<std::int64_t>(c);
  }
  std::int64_t index(std::int64_t cx, std::int64_t cy, std::int64_t cz) const {
    return (cz * cells[1] + cy) * cells[0] + cx;
  }
};

// The class of a radius: 0 for the smallest radius up to twice it, 1 up to four times
// and so on (at most 63).
int class_of(double r, double smallest) {
  if (!(r > smallest)) return 0;
  return std::min(63, std::ilogb(r / smallest));
}

// Lays each class's grid over the bounding box of its centres: cells at least as wide
// as the class's largest diameter, and no more cells than twice its spheres, so that a
// cell holds a few spheres and the grids together take memory in proportion to the
// packing.
std::vector<size_class> classes_of(std::span<const circle_type> spheres) {
  double smallest = infinity;
  for (const circle_type& s : spheres) {
    if (s.r > 0.0) smallest = std::min(smallest, s.r);
  }
  std::vector<size_class> classes;
  std::vector<std::uint8_t> class_number(spheres.size());
  std::vector<std::size_t> counts;
  for (std::size_t i = 0; i < spheres.size(); ++i) {
    const int k = class_of(spheres[i].r, smallest);
    class_number[i] = static_cast<std::uint8_t>(k);
    if (static_cast<std::size_t>(k) >= classes.size()) {
      classes.resize(static_cast<std::size_t>(k) + 1);
      counts.resize(classes.size(), 0);
    }
    size_class& c = classes[static_cast<std::size_t>(k)];
    ++counts[static_cast<std::size_t>(k)];
    c.largest = std::max(c.largest, spheres[i].r);
    for (int a = 0; a < 3; ++a) {
      c.low[a] = std::min(c.low[a], coordinate(spheres[i], a));
      c.high[a] = std::max(c.high[a], coordinate(spheres[i], a));
    }
  }
  for (std::size_t k = 0; k < classes.size(); ++k) {
    size_class& c = classes[k];
    if (counts[k] == 0) continue;
    const double n = static_cast<double>(counts[k]);
    c.side = 2.0 * c.largest * (1.0 + reach_margin);
    if (!(c.side > 0.0)) c.side = 1.0;
    std::array<double, 3> extent{};
    for (int a = 0; a < 3; ++a) {
      extent[a] = c.high[a] - c.low[a];
      c.flat[a] = !(extent[a] > 0.0);
    }
    const auto cell_count = [&] {
      double cells = 1.0;
      for (int a = 0; a < 3; ++a) cells *= c.flat[a] ? 1.0 : std::floor(extent[a] / c.side) + 1.0;
      return cells;
    };
    while (cell_count() > 2.0 * n + 64.0) c.side *= 2.0;
    for (int a = 0; a < 3; ++a) {
      c.cells[a] = c.flat[a] ? 1 : static_cast<std::int64_t>(std::floor(extent[a] / c.side)) + 1;
    }
    c.start.assign(static_cast<std::size_t>(c.cells[0] * c.cells[1] * c.cells[2]) + 1, 0);
    c.spheres.resize(counts[k]);
    c.number.resize(counts[k]);
  }
  // Counted cell by cell, then placed (a counting sort, in the packing's order within a cell).
  std::vector<std::int64_t> cell(spheres.size());
  for (std::size_t i = 0; i < spheres.size(); ++i) {
    const size_class& c = classes[class_number[i]];
    cell[i] =
        c.index(c.cell_of(0, spheres[i].x), c.cell_of(1, spheres[i].y), c.cell_of(2, spheres[i].z));
  }
  for (std::size_t i = 0; i < spheres.size(); ++i) {
    ++classes[class_number[i]].start[static_cast<std::size_t>(cell[i]) + 1];
  }
  std::vector<std::vector<std::uint32_t>> next(classes.size());
  for (size_class& c : classes) {
    for (std::size_t k = 1; k < c.start.size(); ++k) c.start[k] += c.start[k - 1];
  }
  for (std::size_t k = 0; k < classes.size(); ++k) {
    if (!classes[k].start.empty()) {
      next[k].assign(classes[k].start.begin(), classes[k].start.end() - 1);
    }
  }
  for (std::size_t i = 0; i < spheres.size(); ++i) {
    size_class& c = classes[class_number[i]];
    const std::uint32_t place = next[class_number[i]][static_cast<std::size_t>(cell[i])]++;
    c.spheres[place] = spheres[i];
    c.number[place] = static_cast<std::uint32_t>(i);
  }
  return classes;
}

// numpy's _lerp: from a towards b by t, computed from b's end when t is past the
// middle, so that t = 1 gives b exactly.
double lerp(double a, double b, double t) {
  const double diff = b - a;
  return t >= 0.5 ? b - diff * (1.0 - t) : a + diff * t;
}

// printf into a std::string.
__attribute__((format(printf, 2, 3))) void append(std::string& text, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n > 0) text.append(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1));
}

// A JSON number at full precision, or null for NaN and the infinities.
std::string json_number(double value) {
  if (!std::isfinite(value)) return "null";
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.17g", value);
  return digits;
}

}  // namespace

std::vector<std::int32_t> contacts_of(std::span<const circle_type> spheres) {
  std::vector<std::int32_t> contacts(spheres.size(), 0);
  if (spheres.size() < 2) return contacts;
  const std::vector<size_class> classes = classes_of(spheres);
  // Each sphere looks for its neighbours in its own class (those after it there) and
  // in every class of larger radii, cell by cell of its own class so that neighbouring
  // spheres look at neighbouring memory.
  for (std::size_t k = 0; k < classes.size(); ++k) {
    const size_class& own = classes[k];
    for (std::size_t p = 0; p < own.spheres.size(); ++p) {
      const circle_type& a = own.spheres[p];
      for (std::size_t m = k; m < classes.size(); ++m) {
        const size_class& other = classes[m];
        if (other.spheres.empty()) continue;
        const double reach = (a.r + other.largest) * (1.0 + reach_margin);
        std::array<std::int64_t, 3> from{}, to{};
        for (int axis = 0; axis < 3; ++axis) {
          from[axis] = other.cell_of(axis, coordinate(a, axis) - reach);
          to[axis] = other.cell_of(axis, coordinate(a, axis) + reach);
        }
        for (std::int64_t cz = from[2]; cz <= to[2]; ++cz) {
          for (std::int64_t cy = from[1]; cy <= to[1]; ++cy) {
            const std::int64_t row = other.index(0, cy, cz);
            std::uint32_t q = other.start[static_cast<std::size_t>(row + from[0])];
            const std::uint32_t last = other.start[static_cast<std::size_t>(row + to[0]) + 1];
            if (m == k && q <= p) q = static_cast<std::uint32_t>(p) + 1;
            for (; q < last; ++q) {
              if (spheres_touch(a, other.spheres[q])) {
                ++contacts[own.number[p]];
                ++contacts[other.number[q]];
              }
            }
          }
        }
      }
    }
  }
  return contacts;
}

double region_measure(const region_extent& region, int constrain) {
  const double pi = std::numbers::pi;
  const double depth = region.depth;
  if (constrain != 3)
    return depth > 0.0 ? region.width * region.height * depth : region.width * region.height;
  const double radius = std::min(region.width, region.height) * 0.5;
  if (depth <= 0.0) return pi * radius * radius;
  if (depth >= 2.0 * radius) return 4.0 / 3.0 * pi * radius * radius * radius;
  // The ball between the planes depth / 2 either side of its centre.
  return pi * (radius * radius * depth - depth * depth * depth / 12.0);
}

double linear_quantile(std::vector<double>& values, double q) {
  const double place = q * static_cast<double>(values.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(place));
  const auto nth = values.begin() + static_cast<std::ptrdiff_t>(below);
  std::nth_element(values.begin(), nth, values.end());
  const double a = *nth;
  if (below + 1 >= values.size()) return a;
  const double b = *std::min_element(nth + 1, values.end());
  return lerp(a, b, place - static_cast<double>(below));
}

packing_figures figures_of(std::span<const circle_type> spheres, const region_extent& region,
                           int constrain, const placement_counts& counts) {
  packing_figures f;
  f.asked = counts.asked;
  f.placed = static_cast<std::int64_t>(spheres.size());
  f.region = region;
  f.constrain = constrain;
  f.flat = region.depth <= 0.0;
  f.region_measure = region_measure(region, constrain);
  for (const circle_type& s : spheres) {
    f.filled += sphere_measure(s.r, f.flat);
  }
  f.fraction = f.region_measure > 0.0 ? f.filled / f.region_measure : 0.0;

  if (spheres.empty()) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    f.radius_least = f.radius_q1 = f.radius_median = f.radius_q3 = f.radius_largest =
        f.radius_mean = none;
  } else {
    std::vector<double> radii;
    radii.reserve(spheres.size());
    double sum = 0.0;
    for (const circle_type& s : spheres) {
      radii.push_back(s.r);
      sum += s.r;
    }
    f.radius_mean = sum / static_cast<double>(spheres.size());
    f.radius_least = *std::min_element(radii.begin(), radii.end());
    f.radius_largest = *std::max_element(radii.begin(), radii.end());
    f.radius_q1 = linear_quantile(radii, 0.25);
    f.radius_median = linear_quantile(radii, 0.5);
    f.radius_q3 = linear_quantile(radii, 0.75);

    const std::vector<std::int32_t> contacts = contacts_of(spheres);
    std::int64_t ends = 0;
    for (std::int32_t k : contacts) {
      ends += k;
      if (static_cast<std::size_t>(k) >= f.contact_histogram.size()) {
        f.contact_histogram.resize(static_cast<std::size_t>(k) + 1, 0);
      }
      ++f.contact_histogram[static_cast<std::size_t>(k)];
    }
    f.touching_pairs = ends / 2;
    f.contacts_per_sphere = static_cast<double>(ends) / static_cast<double>(spheres.size());
  }

  f.candidates = counts.candidates;
  f.seconds = counts.seconds;
  f.candidates_per_second =
      counts.seconds > 0.0 ? static_cast<double>(counts.candidates) / counts.seconds : 0.0;
  return f;
}

std::string figures_text(const packing_figures& f) {
  std::string text;
  append(text, "spheres: %" PRId64 " placed of %" PRId64 " asked\n", f.placed, f.asked);
  append(text, "%s fraction: %.6g (%.6g of the region's %.6g)\n", f.flat ? "area" : "volume",
         f.fraction, f.filled, f.region_measure);
  if (f.placed > 0) {
    append(text, "radii: least %.6g, mean %.6g, largest %.6g; quartiles %.6g, %.6g, %.6g\n",
           f.radius_least, f.radius_mean, f.radius_largest, f.radius_q1, f.radius_median,
           f.radius_q3);
    append(text, "contacts per sphere: %.6g (%" PRId64 " touching pairs); spheres by contacts:",
           f.contacts_per_sphere, f.touching_pairs);
    for (std::size_t k = 0; k < f.contact_histogram.size(); ++k) {
      append(text, " %zu:%" PRId64, k, f.contact_histogram[k]);
    }
    text += "\n";
  }
  append(text, "candidates: %" PRId64 " drawn in %.6g s (%.6g a second)\n", f.candidates, f.seconds,
         f.candidates_per_second);
  return text;
}

std::string figures_json(const packing_figures& f) {
  std::string json;
  append(json, "{\"spheres\": {\"asked\": %" PRId64 ", \"placed\": %" PRId64 "}, ", f.asked,
         f.placed);
  json += "\"region\": {\"width\": " + json_number(f.region.width) +
          ", \"height\": " + json_number(f.region.height) +
          ", \"depth\": " + json_number(f.region.depth) +
          ", \"bounds\": " + std::to_string(f.constrain) + ", \"measure\": \"" +
          (f.flat ? "area" : "volume") + "\", \"size\": " + json_number(f.region_measure) + "}, ";
  json +=
      "\"filled\": " + json_number(f.filled) + ", \"fraction\": " + json_number(f.fraction) + ", ";
  json +=
      "\"radius\": {\"least\": " + json_number(f.radius_least) +
      ", \"q1\": " + json_number(f.radius_q1) + ", \"median\": " + json_number(f.radius_median) +
      ", \"q3\": " + json_number(f.radius_q3) + ", \"largest\": " + json_number(f.radius_largest) +
      ", \"mean\": " + json_number(f.radius_mean) + "}, ";
  json += "\"contacts\": {\"pairs\": " + std::to_string(f.touching_pairs) +
          ", \"per_sphere\": " + json_number(f.contacts_per_sphere) + ", \"histogram\": [";
  for (std::size_t k = 0; k < f.contact_histogram.size(); ++k) {
    if (k > 0) json += ", ";
    json += std::to_string(f.contact_histogram[k]);
  }
  json += "]}, ";
  json += "\"candidates\": {\"drawn\": " + std::to_string(f.candidates) +
          ", \"seconds\": " + json_number(f.seconds) +
          ", \"per_second\": " + json_number(f.candidates_per_second) + "}}\n";
  return json;
}

}  // namespace povvesk
