// The include file in its real consumer: packings written by the program are
// rendered by POV-Ray through the example scenes, and the picture must show the
// spheres where the file says they are, and be the picture of the file itself.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tests/files.h"
#include "tests/tmux_harness.h"

namespace povvesk {
namespace {

namespace fs = std::filesystem;

constexpr int image_width = 160;
constexpr int image_height = 120;

// The camera of examples/vesk-frame.inc, in the same terms.
constexpr double fill = 0.8;
constexpr double direction = 2.0;
constexpr double right = static_cast<double>(image_width) / image_height;
// Its background colour, linear, and as an 8-bit sRGB pixel in the PNG.
constexpr std::array<double, 3> background_linear = {0.02, 0.04, 0.10};

int srgb_byte(double linear) {
  const double encoded =
      linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return static_cast<int>(std::lround(encoded * 255));
}

struct vec {
  double x, y, z;
};

struct sphere {
  vec centre;
  double r;
};

// Reads the spheres of an include file and the translate that centres them.
struct packing {
  std::vector<sphere> spheres;
  vec shift{};
};

// Reads "<a, b, c>" or "<a b c>" from the text after `key`.
bool read_vector(const std::string& line, const std::string& key, std::size_t from, vec& v,
                 std::size_t* end = nullptr) {
  const std::size_t at = line.find(key, from);
  if (at == std::string::npos) return false;
  const std::size_t open = line.find('<', at);
  const std::size_t close = line.find('>', open);
  if (open == std::string::npos || close == std::string::npos) return false;
  std::string inside = line.substr(open + 1, close - open - 1);
  std::replace(inside.begin(), inside.end(), ',', ' ');
  std::istringstream in(inside);
  if (!(in >> v.x >> v.y >> v.z)) return false;
  if (end) *end = close;
  return true;
}

packing read_packing(const fs::path& file) {
  packing p;
  std::ifstream in(file);
  std::string line;
  bool centred = false;
  while (std::getline(in, line)) {
    if (line.find("object { VeskObject scale") != std::string::npos) {
      vec scale{}, at{};
      std::size_t end = 0;
      EXPECT_TRUE(read_vector(line, "scale", 0, scale, &end)) << line;
      EXPECT_TRUE(read_vector(line, "translate", end, at)) << line;
      p.spheres.push_back({at, scale.x});
    } else if (line.find("Center it") != std::string::npos) {
      centred = read_vector(line, "translate", 0, p.shift);
    }
  }
  EXPECT_TRUE(centred) << "no centring translate in " << file;
  return p;
}

// Where a point of the packing lands in the picture, as the scene's camera sees it:
// the scene flips y and frames the bounding box of the centred packing.
struct projection {
  vec camera;
  vec to_scene(vec p, const vec& shift) const {
    return {p.x + shift.x, -(p.y + shift.y), p.z + shift.z};
  }
  // Pixel column and row of a scene point.
  std::pair<double, double> pixel(vec s) const {
    const double rx = s.x - camera.x, ry = s.y - camera.y, rz = s.z - camera.z;
    const double sx = rx * direction / (rz * right);
    const double sy = ry * direction / rz;
    return {(sx + 0.5) * image_width, (0.5 - sy) * image_height};
  }
};

projection frame(const packing& p) {
  vec lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
  for (const sphere& s : p.spheres) {
    const vec c = projection{}.to_scene(s.centre, p.shift);
    lo = {std::min(lo.x, c.x - s.r), std::min(lo.y, c.y - s.r), std::min(lo.z, c.z - s.r)};
    hi = {std::max(hi.x, c.x + s.r), std::max(hi.y, c.y + s.r), std::max(hi.z, c.z + s.r)};
  }
  const double half_x = (hi.x - lo.x) / 2, half_y = (hi.y - lo.y) / 2;
  const double distance =
      std::max(half_x * direction / (fill / 2 * right), half_y * direction / (fill / 2));
  return {{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, lo.z - distance}};
}

struct image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  std::array<int, 3> at(int col, int row) const {
    const unsigned char* p = &rgb[(static_cast<std::size_t>(row) * width + col) * 3];
    return {p[0], p[1], p[2]};
  }
};

image read_png(const fs::path& file) {
  image img;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, file.c_str())) {
    ADD_FAILURE() << "cannot read " << file << ": " << png.message;
    return img;
  }
  png.format = PNG_FORMAT_RGB;
  img.width = static_cast<int>(png.width);
  img.height = static_cast<int>(png.height);
  img.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, img.rgb.data(), 0, nullptr)) {
    ADD_FAILURE() << "cannot decode " << file << ": " << png.message;
    img = {};
  }
  return img;
}

bool is_background(const std::array<int, 3>& px) {
  for (int k = 0; k < 3; ++k) {
    if (std::abs(px[k] - srgb_byte(background_linear[k])) > 3) return false;
  }
  return true;
}

std::string show(const std::array<int, 3>& px) {
  return "(" + std::to_string(px[0]) + "," + std::to_string(px[1]) + "," + std::to_string(px[2]) +
         ")";
}

struct render_case {
  const char* name;
  friend void PrintTo(const render_case& t, std::ostream* os) { *os << t.name; }
  int dialect;  // 1 the 2.0 dialect, 2 the 1.0 dialect
  int bounds;
  const char* zmax;
  int textures;
  int spheres;
  int distribution;
};

class Render : public pty::terminal_run, public ::testing::WithParamInterface<render_case> {};

TEST_P(Render, SpheresShowWhereTheFileSaysTheyAre) {
  const render_case& t = GetParam();
  const fs::path dir = dir_;
  const fs::path inc = dir / "vesk.inc";

  // The built program in a terminal, under the frozen clock, writes the packing.
  start({inc.string()});
  dialogue({std::to_string(t.dialect), std::to_string(t.bounds), t.zmax, std::to_string(t.textures),
            std::to_string(t.spheres), "", "", std::to_string(t.distribution)});
  ASSERT_TRUE(wait_for_choice()) << shown_;
  keys({"W"});
  ASSERT_EQ(status(), 0) << testing::read_file(dir / "stderr");
  expect_terminal_restored();
  const packing p = read_packing(inc);
  ASSERT_FALSE(p.spheres.empty());

  // povvesk-render picks the scene for the file's dialect; the picture is small here.
  const std::string command = "cd '" + dir.string() + "' && '" POVVESK_RENDER "' vesk.inc +FN8 +W" +
                              std::to_string(image_width) + " +H" + std::to_string(image_height) +
                              " >render.log 2>&1";
  const int status = std::system(command.c_str());
  const std::string log = testing::read_file(dir / "render.log");
  ASSERT_EQ(status, 0) << log;
  const std::string scene = t.dialect == 1 ? "vesk.pov" : "vesk-v1.pov";
  EXPECT_NE(log.find("with " + scene + "\n"), std::string::npos) << log;

  const image img = read_png(dir / "vesk.png");
  ASSERT_EQ(img.width, image_width);
  ASSERT_EQ(img.height, image_height);

  // The largest sphere, the first of the largest if several share the radius.
  const sphere* largest = &p.spheres.front();
  for (const sphere& s : p.spheres) {
    if (s.r > largest->r) largest = &s;
  }
  const projection cam = frame(p);
  const auto [col, row] = cam.pixel(cam.to_scene(largest->centre, p.shift));
  ASSERT_GE(col, 0);
  ASSERT_LT(col, image_width);
  ASSERT_GE(row, 0);
  ASSERT_LT(row, image_height);
  const auto centre = img.at(static_cast<int>(col), static_cast<int>(row));
  EXPECT_FALSE(is_background(centre)) << "largest sphere (r " << largest->r << ") at pixel " << col
                                      << "," << row << " shows " << show(centre);

  // The scene keeps a margin of a tenth of the picture around the packing.
  for (auto [x, y] : {std::pair{2, 2},
                      {image_width - 3, 2},
                      {2, image_height - 3},
                      {image_width - 3, image_height - 3},
                      {image_width / 2, 2}}) {
    EXPECT_TRUE(is_background(img.at(x, y)))
        << "pixel " << x << "," << y << " shows " << show(img.at(x, y));
  }

  // The whole picture against the file: every pixel well inside the outline of some
  // sphere shows a sphere, and every pixel well outside all of them shows the
  // background. An outline is the disc of the sphere's radius at its centre's
  // depth; seen off the axis a sphere shows a little wider, hence the margins.
  struct disc {
    double col, row, radius;
  };
  std::vector<disc> discs;
  for (const sphere& s : p.spheres) {
    const vec at = cam.to_scene(s.centre, p.shift);
    const auto [c, r] = cam.pixel(at);
    discs.push_back({c, r, s.r * direction / (at.z - cam.camera.z) * image_height});
  }
  int wrong_sphere = 0, wrong_background = 0;
  for (int y = 0; y < image_height; ++y) {
    for (int x = 0; x < image_width; ++x) {
      bool inside = false, near = false;
      for (const disc& d : discs) {
        const double off = std::hypot(x + 0.5 - d.col, y + 0.5 - d.row);
        inside = inside || off < 0.8 * d.radius - 1;
        near = near || off < 1.25 * d.radius + 1.5;
      }
      const bool background = is_background(img.at(x, y));
      if (inside && background) ++wrong_sphere;
      if (!near && !background) ++wrong_background;
    }
  }
  EXPECT_EQ(wrong_sphere, 0) << "pixels inside a sphere that show the background";
  EXPECT_EQ(wrong_background, 0) << "pixels away from every sphere that show something";

  // povvesk-render gathers the spheres of each texture; the picture is the one POV-Ray
  // makes of the file itself through the example scene, and the file is left as it
  // was. POV-Ray's way through a union rounds a little differently: in one packing of a
  // few a handful of highlight pixels come out a few levels apart (at most 8 pixels of
  // 76 800, 5 levels of 255, in the packings tried), and no more.
  const fs::path plain = dir / "plain";
  fs::create_directories(plain);
  for (const char* name : {"vesk.pov", "vesk-v1.pov", "vesk-frame.inc"}) {
    fs::copy_file(fs::path(POVVESK_EXAMPLES) / name, plain / name);
  }
  fs::copy_file(inc, plain / "vesk.inc");
  const std::string written = testing::read_file(inc);
  const std::string size = " +W320 +H240";
  const std::string direct = "cd '" + plain.string() + "' && povray +I" + scene +
                             " +Otoday.png +FN +A -D -P" + size + " >povray.log 2>&1";
  ASSERT_EQ(std::system(direct.c_str()), 0) << testing::read_file(plain / "povray.log");
  const std::string grouped = "cd '" + dir.string() +
                              "' && '" POVVESK_RENDER "' vesk.inc grouped.png" + size +
                              " >grouped.log 2>&1";
  ASSERT_EQ(std::system(grouped.c_str()), 0) << testing::read_file(dir / "grouped.log");
  EXPECT_EQ(testing::read_file(inc), written) << "the include file was changed";
  const image today = read_png(plain / "today.png"), gathered = read_png(dir / "grouped.png");
  ASSERT_EQ(today.width, 320);
  ASSERT_EQ(gathered.width, 320);
  ASSERT_EQ(today.rgb.size(), gathered.rgb.size());
  std::size_t differ = 0;
  int most = 0;
  for (std::size_t i = 0; i < today.rgb.size(); i += 3) {
    int apart = 0;
    for (std::size_t k = i; k < i + 3; ++k)
      apart = std::max(apart, std::abs(today.rgb[k] - gathered.rgb[k]));
    differ += apart > 0;
    most = std::max(most, apart);
  }
  EXPECT_LE(differ, 16u) << "pixels of the grouped scene's picture unlike the file's own";
  EXPECT_LE(most, 8) << "levels apart at most in a pixel of the grouped scene's picture";
}

INSTANTIATE_TEST_SUITE_P(
    Packings, Render,
    ::testing::Values(render_case{"flat_2_0", 1, 1, "0", 3, 200, 1},
                      render_case{"deep_spherical_2_0", 1, 3, "300", 5, 150, 2},
                      render_case{"flat_inside_1_0", 2, 2, "0", 1, 120, 1},
                      render_case{"deep_1_0", 2, 1, "500", 12, 100, 3},
                      render_case{"one_sphere", 1, 2, "40", 2, 1, 1}),
    [](const ::testing::TestParamInfo<render_case>& param) { return param.param.name; });

}  // namespace
}  // namespace povvesk
