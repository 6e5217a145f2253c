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

// Bounding boxes grow by this much of their sphere's radius: ten times the touching
// tolerance, so that rounding cannot leave a touching pair's boxes apart.
constexpr double box_margin = 1e-8;

// The grid of cubic cells the contact count lists spheres in.
class contact_grid {
 public:
  explicit contact_grid(std::span<const circle_type> spheres) : spheres_(spheres) {
    double reach = 0.0;
    for (int a = 0; a < 3; ++a) {
      low_[a] = std::numeric_limits<double>::infinity();
      double high = -low_[a];
      flat_[a] = true;
      const double first = coordinate(spheres[0], a);
      for (const circle_type& s : spheres) {
        const double c = coordinate(s, a);
        low_[a] = std::min(low_[a], c - grown(s));
        high = std::max(high, c + grown(s));
        if (c != first) flat_[a] = false;
      }
      extent_[a] = high - low_[a];
    }
    for (const circle_type& s : spheres) reach += 2.0 * s.r;
    side_ = reach / static_cast<double>(spheres.size());
    if (!(side_ > 0.0)) side_ = 1.0;
    while (!fits()) side_ *= 2.0;
    for (int a = 0; a < 3; ++a) {
      cells_[a] = flat_[a] ? 1 : static_cast<std::int64_t>(extent_[a] / side_) + 1;
    }
    list_spheres();
  }

  // Calls touch(i, j) once for each pair i < j whose grown boxes overlap.
  template <typename Touch>
  void for_each_near_pair(Touch touch) const {
    const auto n = static_cast<std::int32_t>(spheres_.size());
    for (std::int32_t i = 0; i < n; ++i) {
      const box bi = box_of(spheres_[i]);
      for (std::int64_t cz = bi.low[2]; cz <= bi.high[2]; ++cz) {
        for (std::int64_t cy = bi.low[1]; cy <= bi.high[1]; ++cy) {
          for (std::int64_t cx = bi.low[0]; cx <= bi.high[0]; ++cx) {
            const std::int64_t cell = index(cx, cy, cz);
            for (std::int64_t k = start_[cell]; k < start_[cell + 1]; ++k) {
              const std::int32_t j = listed_[k];
              if (j <= i) continue;
              // The pair is measured in the cell of the least corner of the two
              // boxes' overlap only.
              const circle_type& sj = spheres_[j];
              const std::array<double, 3> corner = {
                  std::max(spheres_[i].x - grown(spheres_[i]), sj.x - grown(sj)),
                  std::max(spheres_[i].y - grown(spheres_[i]), sj.y - grown(sj)),
                  std::max(spheres_[i].z - grown(spheres_[i]), sj.z - grown(sj))};
              if (cell_of(0, corner[0]) == cx && cell_of(1, corner[1]) == cy &&
                  cell_of(2, corner[2]) == cz) {
                touch(i, j);
              }
            }
          }
        }
      }
    }
  }

 private:
  struct box {
    std::array<std::int64_t, 3> low, high;
  };

  static double coordinate(const circle_type& s, int a) {
    return a == 0 ? s.x : a == 1 ? s.y : s.z;
  }
  static double grown(const circle_type& s) { return s.r * (1.0 + box_margin); }

  std::int64_t cell_of(int a, double v) const {
    if (flat_[a]) return 0;
    const auto c = static_cast<std::int64_t>(std::floor((v - low_[a]) / side_));
    return std::clamp<std::int64_t>(c, 0, cells_[a] - 1);
  }
  box box_of(const circle_type& s) const {
    box b;
    for (int a = 0; a < 3; ++a) {
      b.low[a] = cell_of(a, coordinate(s, a) - grown(s));
      b.high[a] = cell_of(a, coordinate(s, a) + grown(s));
    }
    return b;
  }
  std::int64_t index(std::int64_t cx, std::int64_t cy, std::int64_t cz) const {
    return (cz * cells_[1] + cy) * cells_[0] + cx;
  }

  // True when the cells of side_ are few enough and list each sphere few enough
  // times (counted in doubles, which cannot overflow).
  bool fits() const {
    const double n = static_cast<double>(spheres_.size());
    double cells = 1.0;
    for (int a = 0; a < 3; ++a) cells *= flat_[a] ? 1.0 : std::floor(extent_[a] / side_) + 1.0;
    if (cells > 4.0 * n + 64.0) return false;
    double listings = 0.0;
    for (const circle_type& s : spheres_) {
      double here = 1.0;
      for (int a = 0; a < 3; ++a) {
        if (!flat_[a]) here *= std::floor(2.0 * grown(s) / side_) + 2.0;
      }
      listings += here;
    }
    return listings <= 8.0 * n + 64.0;
  }

  // Lists every sphere in the cells its box reaches: counted, then placed, cell by
  // cell in one array (in the order of the spheres).
  void list_spheres() {
    const std::int64_t cells = cells_[0] * cells_[1] * cells_[2];
    start_.assign(static_cast<std::size_t>(cells) + 1, 0);
    const auto each_cell = [&](const circle_type& s, auto visit) {
      const box b = box_of(s);
      for (std::int64_t cz = b.low[2]; cz <= b.high[2]; ++cz) {
        for (std::int64_t cy = b.low[1]; cy <= b.high[1]; ++cy) {
          for (std::int64_t cx = b.low[0]; cx <= b.high[0]; ++cx) visit(index(cx, cy, cz));
        }
      }
    };
    for (const circle_type& s : spheres_) {
      each_cell(s, [&](std::int64_t cell) { ++start_[cell + 1]; });
    }
    for (std::int64_t cell = 0; cell < cells; ++cell) start_[cell + 1] += start_[cell];
    listed_.resize(static_cast<std::size_t>(start_[cells]));
    std::vector<std::int64_t> next(start_.begin(), start_.end() - 1);
    for (std::size_t i = 0; i < spheres_.size(); ++i) {
      each_cell(spheres_[i],
                [&](std::int64_t cell) { listed_[next[cell]++] = static_cast<std::int32_t>(i); });
    }
  }

  std::span<const circle_type> spheres_;
  std::array<double, 3> low_{}, extent_{};
  std::array<bool, 3> flat_{};
  std::array<std::int64_t, 3> cells_{};
  double side_ = 1.0;
  std::vector<std::int64_t> start_;   // cell c lists listed_[start_[c]] to listed_[start_[c+1]-1]
  std::vector<std::int32_t> listed_;  // sphere numbers
};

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
  const contact_grid grid(spheres);
  grid.for_each_near_pair([&](std::int32_t i, std::int32_t j) {
    if (spheres_touch(spheres[i], spheres[j])) {
      ++contacts[i];
      ++contacts[j];
    }
  });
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
  const double pi = std::numbers::pi;
  for (const circle_type& s : spheres) {
    f.filled += f.flat ? pi * s.r * s.r : 4.0 / 3.0 * pi * s.r * s.r * s.r;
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
