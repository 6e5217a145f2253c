// Small generations and the include file from arbitrary settings within their
// ranges and an arbitrary clock. Every placed sphere lies within its bounds, every
// sphere after the first touches one placed before it, no two overlap, the same
// generation by the literal scan (no sphere index) places the same spheres to the bit
// and draws the same screen, and the file holds one object line per sphere and only
// finite numbers.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "control/screen_placement.h"
#include "core/settings.h"
#include "display/backend.h"
#include "display/console.h"
#include "display/graphics.h"
#include "display/scripted_backend.h"
#include "packing/placement.h"
#include "packing/sphere_index.h"
#include "packing/table.h"
#include "writer/pov_writer.h"

namespace {

using namespace povvesk;

// The packing and the generator of every input, and the settings, the counter and the
// table by the placement's names.
packing pk(MAX_CIRCLES);
generator gen;
std::int32_t& num_circles = pk.config.num_circles;
double& min_radius = pk.config.min_radius;
double& max_radius = pk.config.max_radius;
std::int16_t& num_textures = pk.config.num_textures;
std::int16_t& raytracer_kind = pk.config.raytracer_kind;
std::int16_t& distMethod = pk.config.distMethod;
double& zmax = pk.config.zmax;
std::int16_t& constrain = pk.config.constrain;
double& xmax = pk.config.xmax;
double& ymax = pk.config.ymax;
std::int32_t& N = pk.N;
circle_type* const c = pk.c.data();

void check(bool ok, const char* what, int sphere = -1) {
  if (!ok) {
    std::fprintf(stderr, "violated: %s (sphere %d)\n", what, sphere);
    std::abort();
  }
}

double centre_distance(const circle_type& a, const circle_type& b) {
  return std::hypot(a.x - b.x, std::hypot(a.y - b.y, a.z - b.z));
}

// Room for the rounding of the sums and the square root the placement did.
double slack(const circle_type& a, const circle_type& b) {
  const double scale = std::max({1.0, std::fabs(a.x), std::fabs(a.y), std::fabs(a.z),
                                 std::fabs(b.x), std::fabs(b.y), std::fabs(b.z)});
  return 1e-9 * scale;
}

void check_packing() {
  const circle_type bound = c[MAX_CIRCLES];
  for (int i = 0; i < num_circles; ++i) {
    const circle_type& s = c[i];
    check(s.r >= min_radius && s.r <= max_radius, "min_radius <= r <= max_radius", i);
    check(s.x >= 0 && s.x <= xmax && s.y >= 0 && s.y <= ymax && s.z >= 0 && s.z <= zmax,
          "the centre lies in the region", i);
    if (zmax == 0) check(s.z == 0, "a flat region gives z 0", i);
    const double tol = slack(s, s);
    if (constrain == 2) {
      check(s.x - s.r >= -tol && s.x + s.r <= xmax + tol && s.y - s.r >= -tol &&
                s.y + s.r <= ymax + tol,
            "the sphere lies inside the rectangle", i);
      if (min_radius * 2 < zmax) {
        check(s.z - s.r >= -tol && s.z + s.r <= zmax + tol, "the sphere lies inside the depth", i);
      }
    } else if (constrain == 3) {
      check(centre_distance(s, bound) + s.r <= bound.r + slack(s, bound),
            "the sphere lies inside the spherical region", i);
    }
    double nearest = std::numeric_limits<double>::infinity();
    for (int j = 0; j < i; ++j) {
      const double gap = centre_distance(s, c[j]) - s.r - c[j].r;
      check(gap >= -slack(s, c[j]), "no two spheres overlap", i);
      nearest = std::min(nearest, gap);
    }
    if (i > 0) {
      check(std::fabs(nearest) <= slack(s, s) + 1e-9 * max_radius,
            "the sphere touches one placed before it", i);
    }
  }
}

// The line of the file that holds position `at`, to show with a broken promise.
void show_line(const std::string& text, std::size_t at) {
  const std::size_t begin = text.rfind('\n', at);
  const std::size_t end = text.find('\n', at);
  const std::size_t from = begin == std::string::npos ? 0 : begin + 1;
  std::fprintf(stderr, "in the line: %s\n", text.substr(from, end - from).c_str());
}

void check_file(const std::string& text, int spheres) {
  check(!text.empty() && text.back() == '\n', "the file ends with a line end");
  int object_lines = 0;
  for (std::size_t at = 0; (at = text.find("object { VeskObject", at)) != std::string::npos; ++at) {
    ++object_lines;
  }
  check(object_lines == spheres, "one object line per sphere");
  // Every word that could be a spelling of a non-finite number is one.
  for (std::size_t i = 0; i < text.size();) {
    if (!std::isalpha(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    std::size_t j = i;
    std::string word;
    while (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j]))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[j])));
      ++j;
    }
    if (word == "inf" || word == "infinity" || word == "nan") {
      show_line(text, i);
      check(false, "every number is finite");
    }
    i = j;
  }
  // And every number is a finite double as printed: at most the largest double once
  // rounded to the format's digits (1.8e+308 with two digits). Such a rounding may
  // lie beyond the largest double, so the text is read at a wider precision.
  const char* p = text.c_str();
  while (*p) {
    const bool starts =
        std::isdigit(static_cast<unsigned char>(*p)) ||
        ((*p == '-' || *p == '.') && std::isdigit(static_cast<unsigned char>(p[1])));
    if (!starts) {
      ++p;
      continue;
    }
    char* end = nullptr;
    const long double v = std::strtold(p, &end);
    if (!std::isfinite(v) || std::fabs(v) > 1.8e308L) {
      show_line(text, static_cast<std::size_t>(p - text.c_str()));
      check(false, "every number is finite");
    }
    p = end > p ? end : p + 1;
  }
}

// One generation from the seed, shown on the screen as the program shows it.
void generate_circles(std::uint16_t seed) {
  gen.srand(seed);
  screen_placement screen;
  const placement_outcome outcome = place(pk, gen, screen);
  check(!outcome.stopped, "no key, so the placement does not stop");
  check(outcome.placed == num_circles, "the outcome counts the spheres placed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  pk.config = settings{};

  const auto seed = in.ConsumeIntegral<std::uint16_t>();
  raytracer_kind = in.ConsumeIntegralInRange<std::int16_t>(1, 2);
  constrain = in.ConsumeIntegralInRange<std::int16_t>(1, 3);
  distMethod = in.ConsumeIntegralInRange<std::int16_t>(1, 3);
  num_circles = in.ConsumeIntegralInRange<std::int32_t>(1, 24);
  num_textures = in.ConsumeIntegralInRange<std::int16_t>(1, 40);
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      zmax = 0;
      break;
    case 1:
      zmax = in.ConsumeFloatingPointInRange<double>(0, 1000);
      break;
    case 2:
      zmax = in.ConsumeFloatingPointInRange<double>(0, 1e6);
      break;
    default:  // any finite depth the dialogue can give
      zmax = std::fabs(in.ConsumeFloatingPoint<double>());
      if (!std::isfinite(zmax)) zmax = 0;
  }
  min_radius = in.ConsumeFloatingPointInRange<double>(0.01, 10);
  max_radius = in.ConsumeBool() ? 75 : in.ConsumeFloatingPointInRange<double>(min_radius, 75);
  // Now and then hundreds of spheres, so that the index holds full packings.
  if (in.ConsumeBool()) num_circles += in.ConsumeIntegralInRange<std::int32_t>(0, 600);

  auto script = std::make_shared<display::script>();
  display::use_backend(std::make_unique<display::scripted_backend>(script));
  int gdriver = 0, gmode = 0;
  registerbgidriver(&EGAVGA_driver);
  initgraph(&gdriver, &gmode, "");
  check(graphresult() == 0, "the scripted screen starts");
  xmax = getmaxx();
  ymax = getmaxy();

  const int asked = num_circles;
  generate_circles(seed);
  check(num_circles >= 0 && num_circles <= asked, "a give-up only lowers the count");
  check(N == num_circles, "N is the number placed");
  check_packing();

  // The same generation by the literal scan, on the same clock and a screen as the
  // first found it: cleared, the cursor at the top left.
  const std::vector<circle_type> indexed(c, c + num_circles);
  const int placed = num_circles;
  const std::vector<std::uint8_t> pixels = display::active_screen()->pixels;
  const std::vector<display::text_cell> cells = display::active_screen()->cells;
  cleardevice();
  gotoxy(1, 1);
  num_circles = static_cast<std::int32_t>(asked);
  pk.index.enable(false);
  generate_circles(seed);
  pk.index.enable(true);
  check(num_circles == placed, "the literal scan places as many spheres");
  check(
      indexed.empty() || std::memcmp(indexed.data(), c, indexed.size() * sizeof(circle_type)) == 0,
      "the literal scan places the same spheres to the bit");
  check(display::active_screen()->pixels == pixels, "the literal scan draws the same picture");
  const std::vector<display::text_cell>& scanned_cells = display::active_screen()->cells;
  check(std::equal(cells.begin(), cells.end(), scanned_cells.begin(), scanned_cells.end(),
                   [](const display::text_cell& a, const display::text_cell& b) {
                     return a.ch == b.ch && a.written == b.written;
                   }),
        "the literal scan writes the same text");

  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* out = open_memstream(&buf, &len);
  check(out != nullptr, "a memory stream opens");
  N = num_circles;  // as the redraw leaves it
  try {
    write_pov_data(out, pk, gen);
  } catch (const write_error&) {
    check(false, "a memory stream takes every write");
  }
  std::fclose(out);
  check_file(std::string(buf, len), num_circles);
  std::free(buf);
  closegraph();
  return 0;
}
