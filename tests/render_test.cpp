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
#include "tests/run_program.h"
#include "tests/tmux_harness.h"

namespace povvesk {
namespace {

namespace fs = std::filesystem;

constexpr int image_width = 160;
constexpr int image_height = 120;

// The background colour of examples/vesk-frame.inc, linear, and as an 8-bit sRGB
// pixel in the PNG.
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

// The camera povvesk-render made (vesk-view.inc, left by --scene): its place, its
// axes and the spheres' outlines on its picture plane, which vesk-frame.inc fits to
// 90 % of the picture's tighter side, centred.
struct camera_file {
  vec location{}, right{}, up{}, forward{};
  double outline[4] = {};  // left, right, bottom, top
};

camera_file read_camera(const fs::path& file) {
  camera_file c;
  std::ifstream in(file);
  std::string line;
  int found = 0;
  while (std::getline(in, line)) {
    for (auto [name, v] : {std::pair{"Vesk_View_Location", &c.location},
                           {"Vesk_View_Right", &c.right},
                           {"Vesk_View_Up", &c.up},
                           {"Vesk_View_Forward", &c.forward}}) {
      if (line.starts_with(std::string("#declare ") + name + " "))
        found += read_vector(line, "=", 0, *v);
    }
    if (line.starts_with("#declare Vesk_View_Outline ")) {
      std::string inside = line.substr(line.find('{') + 1);
      std::replace(inside.begin(), inside.end(), ',', ' ');
      std::istringstream numbers(inside);
      found += static_cast<bool>(numbers >> c.outline[0] >> c.outline[1] >> c.outline[2] >>
                                 c.outline[3]);
    }
  }
  EXPECT_EQ(found, 5) << "the camera's five declarations in " << file;
  return c;
}

double dot(const vec& a, const vec& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Where a point of the packing lands in the picture, as the scene's camera sees it:
// the scene flips y, and the camera's lens leans to the middle of the outlines.
struct projection {
  camera_file cam;
  int width, height;
  vec to_scene(vec p, const vec& shift) const {
    return {p.x + shift.x, -(p.y + shift.y), p.z + shift.z};
  }
  double aspect() const { return static_cast<double>(width) / height; }
  double lens() const {
    const double* o = cam.outline;
    return std::min(0.9 * aspect() / (o[1] - o[0]), 0.9 / (o[3] - o[2]));
  }
  double depth(vec s) const {
    return dot({s.x - cam.location.x, s.y - cam.location.y, s.z - cam.location.z}, cam.forward);
  }
  // Pixel column and row of a scene point.
  std::pair<double, double> pixel(vec s) const {
    const vec d{s.x - cam.location.x, s.y - cam.location.y, s.z - cam.location.z};
    const double z = dot(d, cam.forward), l = lens();
    const double* o = cam.outline;
    const double x = (dot(d, cam.right) * l / z - l * (o[0] + o[1]) / 2) / aspect();
    const double y = dot(d, cam.up) * l / z - l * (o[2] + o[3]) / 2;
    return {(x + 0.5) * width, (0.5 - y) * height};
  }
  // The radius in pixels of a sphere of radius `r` at scene point `s`, near enough.
  double radius(vec s, double r) const { return r * lens() / depth(s) * height; }
};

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
  fs::create_directories(dir / "scene");
  const std::string command = "cd '" + dir.string() +
                              "' && '" POVVESK_RENDER "' --scene scene --size " +
                              std::to_string(image_width) + "x" + std::to_string(image_height) +
                              " vesk.inc +FN8 >render.log 2>&1";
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
  const projection cam{read_camera(dir / "scene" / "vesk-view.inc"), image_width, image_height};
  const auto [col, row] = cam.pixel(cam.to_scene(largest->centre, p.shift));
  ASSERT_GE(col, 0);
  ASSERT_LT(col, image_width);
  ASSERT_GE(row, 0);
  ASSERT_LT(row, image_height);
  const auto centre = img.at(static_cast<int>(col), static_cast<int>(row));
  EXPECT_FALSE(is_background(centre)) << "largest sphere (r " << largest->r << ") at pixel " << col
                                      << "," << row << " shows " << show(centre);

  // The packing fills 90 % of the picture's tighter side: its corners show the
  // background.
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
    discs.push_back({c, r, cam.radius(at, s.r)});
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
  // makes of the file itself in the same scene, and the file is left as it was.
  // POV-Ray's way through a union rounds a little differently: in one packing of a
  // few a handful of highlight pixels come out a few levels apart (at most 8 pixels of
  // 76 800, 5 levels of 255, in the packings tried), and no more.
  const fs::path plain = dir / "plain";
  fs::create_directories(plain);
  const std::string written = testing::read_file(inc);
  const std::string grouped =
      "cd '" + dir.string() +
      "' && '" POVVESK_RENDER
      "' --size 320x240 --scene plain vesk.inc grouped.png >grouped.log 2>&1";
  ASSERT_EQ(std::system(grouped.c_str()), 0) << testing::read_file(dir / "grouped.log");
  EXPECT_EQ(testing::read_file(inc), written) << "the include file was changed";
  EXPECT_NE(testing::read_file(plain / "vesk.inc"), written) << "POV-Ray was given the file itself";
  fs::copy_file(inc, plain / "vesk.inc", fs::copy_options::overwrite_existing);
  const std::string direct = "cd '" + plain.string() + "' && povray +I" + scene +
                             " +Otoday.png +FN +A -D -P +W320 +H240 >povray.log 2>&1";
  ASSERT_EQ(std::system(direct.c_str()), 0) << testing::read_file(plain / "povray.log");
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

// Each view of each kind of packing fills the picture: its non-background pixels reach
// within a tenth of the picture of two opposite edges, and none lies on an edge (none
// is cut). The packings: whole spheres in a ball, in a deep box, and centres in a flat
// region, written by `povvesk --batch`.
struct framing_case {
  const char* name;
  friend void PrintTo(const framing_case& t, std::ostream* os) { *os << t.name; }
  const char* view;
  const char* size;
  std::vector<std::string> options;
};

class Framing : public ::testing::TestWithParam<framing_case> {
 protected:
  void SetUp() override { dir_ = make_test_dir("render-framing"); }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_P(Framing, TheViewFillsThePictureAndCutsNothing) {
  const framing_case& t = GetParam();
  std::string program = "cd '" + dir_.string() + "' && '" POVVESK_BINARY "' --batch --seed 7";
  for (const std::string& o : t.options) program += " " + o;
  ASSERT_EQ(std::system((program + " p.inc >batch.log 2>&1").c_str()), 0)
      << testing::read_file(dir_ / "batch.log");
  const std::string render = "cd '" + dir_.string() + "' && '" POVVESK_RENDER "' --view " + t.view +
                             " --size " + t.size + " p.inc p.png >render.log 2>&1";
  ASSERT_EQ(std::system(render.c_str()), 0) << testing::read_file(dir_ / "render.log");
  const image img = read_png(dir_ / "p.png");
  const std::string size = t.size;
  ASSERT_EQ(img.width, std::stoi(size.substr(0, size.find('x'))));
  ASSERT_EQ(img.height, std::stoi(size.substr(size.find('x') + 1)));
  int left = img.width, right = -1, top = img.height, bottom = -1;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      if (is_background(img.at(x, y))) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  SCOPED_TRACE("the packing's pixels from " + std::to_string(left) + "," + std::to_string(top) +
               " to " + std::to_string(right) + "," + std::to_string(bottom) + " in " + size +
               " (" + (dir_ / "p.png").string() + ")");
  ASSERT_GE(right, 0) << "nothing shows";
  EXPECT_GT(left, 0);
  EXPECT_GT(top, 0);
  EXPECT_LT(right, img.width - 1);
  EXPECT_LT(bottom, img.height - 1);
  const bool across = left < img.width / 10 && right >= img.width - img.width / 10;
  const bool down = top < img.height / 10 && bottom >= img.height - img.height / 10;
  EXPECT_TRUE(across || down) << "the packing does not fill the picture's width or height";
}

const std::vector<std::string> ball = {"--bounds",  "3",   "--depth",    "300",
                                       "--spheres", "300", "--textures", "4"};
const std::vector<std::string> deep_box = {"--bounds",       "2",   "--depth",      "500",
                                           "--spheres",      "300", "--ray-tracer", "2",
                                           "--distribution", "2"};
const std::vector<std::string> flat = {"--bounds", "1", "--depth", "0", "--spheres", "300"};

INSTANTIATE_TEST_SUITE_P(
    ViewsAndBounds, Framing,
    ::testing::Values(framing_case{"ball_front", "front", "160x120", ball},
                      framing_case{"ball_iso", "iso", "160x120", ball},
                      framing_case{"ball_top", "top", "160x120", ball},
                      framing_case{"deep_box_front", "front", "160x120", deep_box},
                      framing_case{"deep_box_iso", "iso", "120x160", deep_box},
                      framing_case{"deep_box_top", "top", "160x120", deep_box},
                      framing_case{"flat_front", "front", "200x100", flat},
                      framing_case{"flat_iso", "iso", "160x120", flat},
                      framing_case{"flat_top", "top", "160x120", flat}),
    [](const ::testing::TestParamInfo<framing_case>& param) { return param.param.name; });

}  // namespace
}  // namespace povvesk
