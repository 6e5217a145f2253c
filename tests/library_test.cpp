// The library as a program that uses it sees it: settings checked in the command
// line's words, packings that keep the program's promises and bytes, and packings of
// different seeds made at once in threads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "povvesk/packing.h"
#include "tests/child_process.h"
#include "tests/files.h"

namespace povvesk {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// The settings of the golden files in tests/data, which the program wrote at seed
// 47360.
options golden_settings(int dialect) {
  options o;
  o.ray_tracer = dialect;
  o.bounds = 1;
  o.depth = 123.45;
  o.textures = 12;
  o.spheres = 30;
  o.min_radius = 0.1234;
  o.max_radius = 12.34;
  o.distribution = 2;
  return o;
}

std::string include_of(const packing_result& p) {
  std::ostringstream text;
  write_include(text, p);
  return text.str();
}

TEST(Library, WritesTheGoldenFilesByteForByte) {
  for (const auto& [dialect, name] : {std::pair{1, "deep-2.0.inc"}, {2, "deep-1.0.inc"}}) {
    const packing_result p = pack(golden_settings(dialect), 47360);
    EXPECT_EQ(p.asked, 30);
    EXPECT_EQ(p.placed, 30);
    EXPECT_EQ(p.give_up, "");
    EXPECT_TRUE(include_of(p) == read_file(fs::path(POVVESK_TEST_DATA) / name))
        << "the library's file differs from tests/data/" << name;
  }
}

TEST(Library, WritesWhatTheBatchRunWritesWhenItGivesUp) {
  // Far more spheres of a large smallest radius than the region holds, in a box.
  options o;
  o.bounds = 2;
  o.spheres = 5000;
  o.min_radius = 10;
  o.textures = 3;
  const packing_result p = pack(o, 1994);
  ASSERT_LT(p.placed, 5000);
  ASSERT_GT(p.placed, 1);
  EXPECT_EQ(p.spheres.size(), static_cast<std::size_t>(p.placed));
  EXPECT_EQ(p.give_up, "ERROR! couldn't place circle #" + std::to_string(p.placed) +
                           " after 12000 tries... giving up.");

  const fs::path dir =
      fs::path(::testing::TempDir()) / ("povvesk-library-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path mine = dir / "library.inc", theirs = dir / "batch.inc";
  write_include(mine.string(), p);
  const std::string command = again_command(p, theirs.string());
  EXPECT_EQ(command,
            "povvesk --batch --seed 1994 --ray-tracer 1 --bounds 2 --depth 0 --textures 3 "
            "--spheres 5000 --min-radius 10 --max-radius 75 --distribution 1 " +
                theirs.string());
  // The same command, run.
  std::vector<std::string> argv = {POVVESK_BINARY};
  std::istringstream words(command.substr(command.find(' ') + 1));
  for (std::string w; words >> w;) argv.push_back(w);
  const testing::run_result r = testing::run({.argv = argv, .cwd = dir});
  ASSERT_EQ(r.status, 3) << r.out;  // the batch run's status for a give-up
  EXPECT_TRUE(read_file(mine) == read_file(theirs)) << "the files in " << dir << " differ";
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

// A palette: the batch run's file with the same --palette, and its again command names
// it.
TEST(Library, WritesThePaletteAsTheBatchRunDoes) {
  options o = golden_settings(1);
  o.textures = 2;
  o.palette = {0xff8000, 0x3366cc};
  const packing_result p = pack(o, 4711);
  const std::string mine = include_of(p);
  EXPECT_NE(mine.find("    color rgb <1,0.501961,0>\n"), std::string::npos);
  EXPECT_NE(mine.find("    color rgb <0.2,0.4,0.8>\n"), std::string::npos);
  EXPECT_TRUE(again_command(p, "x.inc").ends_with(" --palette '#ff8000,#3366cc' x.inc"));

  const fs::path dir =
      fs::path(::testing::TempDir()) / ("povvesk-library-palette-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const testing::run_result r = testing::run(
      {.argv = {POVVESK_BINARY, "--batch", "--seed", "4711", "--depth", "123.45", "--textures", "2",
                "--spheres", "30", "--min-radius", "0.1234", "--max-radius", "12.34",
                "--distribution", "2", "--palette", "#ff8000,#3366cc", "batch.inc"},
       .cwd = dir});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(mine == read_file(dir / "batch.inc")) << "differs from " << dir / "batch.inc";
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

TEST(Library, KeepsThePromisesOfAPacking) {
  options o;
  o.bounds = 3;
  o.depth = 200;
  o.spheres = 2000;
  o.min_radius = 0.5;
  o.max_radius = 40;
  const packing_result p = pack(o, 4711);
  ASSERT_EQ(p.placed, 2000) << p.give_up;
  const double cx = region_width / 2, cy = region_height / 2, cz = o.depth / 2;
  const double ball = std::min(region_width, region_height) / 2;
  for (std::size_t i = 0; i < p.spheres.size(); ++i) {
    const sphere& s = p.spheres[i];
    ASSERT_TRUE(s.r >= o.min_radius && s.r <= o.max_radius) << i;
    ASSERT_LE(std::hypot(s.x - cx, s.y - cy, s.z - cz) + s.r, ball * (1 + 1e-9)) << i;
    double nearest = HUGE_VAL;
    for (std::size_t j = 0; j < i; ++j) {
      const sphere& t = p.spheres[j];
      const double gap = std::hypot(s.x - t.x, s.y - t.y, s.z - t.z) - s.r - t.r;
      ASSERT_GE(gap, -1e-9 * 640) << i << " overlaps " << j;
      nearest = std::min(nearest, std::fabs(gap));
    }
    if (i > 0) {
      ASSERT_LE(nearest, 1e-9 * 640) << i << " touches none before it";
    }
  }
  // The sort: farthest first, then the larger radius, then x and y.
  std::vector<sphere> sorted = p.spheres;
  sort_spheres(sorted);
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const sphere &a = sorted[i - 1], &b = sorted[i];
    const bool in_order = a.z != b.z   ? a.z > b.z
                          : a.r != b.r ? a.r > b.r
                          : a.x != b.x ? a.x < b.x
                                       : a.y <= b.y;
    ASSERT_TRUE(in_order) << i;
  }
}

TEST(Library, ABadValueIsTheCommandLinesError) {
  struct {
    options o;
    const char* message;
  } cases[] = {
      {{.bounds = 5}, "--bounds 5: the type of bounds is 1, 2 or 3"},
      {{.ray_tracer = 0}, "--ray-tracer 0: the ray tracer is 1 (POV-Ray 2.0) or 2 (POV-Ray 1.0)"},
      {{.depth = -1}, "--depth -1: the depth is a number of 0 or more"},
      {{.textures = 70000}, "--textures 70000: the number of textures is 1 to 32767"},
      {{.spheres = 10000001},
       "--spheres 10000001: the number of spheres is 1 to 10000000 with --batch"},
      {{.spheres = 0}, "--spheres 0: the number of spheres is 1 to 10000000 with --batch"},
      {{.min_radius = 0.001}, "--min-radius 0.001: the smallest radius is 0.01 to 10"},
      {{.min_radius = 2, .max_radius = 1.5},
       "--max-radius 1.5: the largest radius is from the smallest radius (2) to 75"},
      {{.max_radius = 80},
       "--max-radius 80: the largest radius is from the smallest radius (0.01) to 75"},
      {{.distribution = 4}, "--distribution 4: the distribution is 1, 2 or 3"},
      {{.depth = NAN}, "--depth nan: the depth is a number of 0 or more"},
      {{.textures = 2, .palette = {0xff8000}},
       "--palette '#ff8000': 1 colour for 2 textures; the palette is a colour #rrggbb for "
       "each texture, separated by commas (--textures)"},
      {{.palette = {0x1000000}},
       "--palette '#1000000': '#1000000' is not #rrggbb; the palette is a colour #rrggbb "
       "for each texture, separated by commas"},
  };
  for (const auto& t : cases) {
    try {
      pack(t.o, 1);
      ADD_FAILURE() << "no error for " << t.message;
    } catch (const bad_setting& e) {
      EXPECT_EQ(std::string(e.what()), t.message);
    }
  }
  EXPECT_NO_THROW(check_options(options{}));
}

// The 64-bit generator: the same seed gives the same packing on every machine. The
// first spheres at seed 42, whole spheres in a box 100 deep, stated as the csv gives
// them; the first takes the radius of its nearest wall (z), the next touch it.
TEST(Library, Pcg64PackingsAreReproducible) {
  options o;
  o.generator = "pcg64";
  o.bounds = 2;
  o.depth = 100;
  o.spheres = 3;
  const packing_result p = pack(o, 42);
  ASSERT_EQ(p.placed, 3);
  const double want[3][4] = {
      {503.01214969873712, 473.17976541665587, 2.5609469671820317, 2.5609469671820317},
      {506.57489827279915, 466.55260723136291, 12.257987470990795, 9.7128054153366961},
      {495.21403048115582, 471.14565843732231, 12.286610798919529, 2.5414287775725271}};
  for (int i = 0; i < 3; ++i) {
    const sphere& s = p.spheres[static_cast<std::size_t>(i)];
    EXPECT_EQ(s.x, want[i][0]) << i;
    EXPECT_EQ(s.y, want[i][1]) << i;
    EXPECT_EQ(s.z, want[i][2]) << i;
    EXPECT_EQ(s.r, want[i][3]) << i;
  }
  EXPECT_EQ(p.spheres[0].r, p.spheres[0].z);
  for (int i = 1; i < 3; ++i) {
    const sphere& s = p.spheres[static_cast<std::size_t>(i)];
    double nearest = INFINITY;
    for (int j = 0; j < i; ++j) {
      const sphere& t = p.spheres[static_cast<std::size_t>(j)];
      nearest = std::min(nearest, std::hypot(s.x - t.x, s.y - t.y, s.z - t.z) - t.r);
    }
    EXPECT_NEAR(nearest, s.r, 1e-12 * s.r) << "sphere " << i << " touches the nearest before it";
  }
  // The same seed again, and the csv: every double as it is, in the order placed.
  const packing_result again = pack(o, 42);
  EXPECT_EQ(again.spheres.size(), 3u);
  EXPECT_EQ(std::memcmp(again.spheres.data(), p.spheres.data(), 3 * sizeof(sphere)), 0);
  std::ostringstream csv;
  write(csv, p, "csv");
  EXPECT_EQ(csv.str(),
            "x,y,z,r\n"
            "503.01214969873712,473.17976541665587,2.5609469671820317,2.5609469671820317\n"
            "506.57489827279915,466.55260723136291,12.257987470990795,9.7128054153366961\n"
            "495.21403048115582,471.14565843732231,12.286610798919529,2.5414287775725271\n");
  EXPECT_EQ(again_command(p, "p.csv"),
            "povvesk --batch --seed 42 --ray-tracer 1 --bounds 2 --depth 100 --textures 1 "
            "--spheres 3 --min-radius 0.01 --max-radius 75 --distribution 1 --generator pcg64 "
            "p.csv");
  // A seed past 16 bits is pcg64's alone.
  EXPECT_NO_THROW(pack(o, 18446744073709551615u));
  o.generator = "dos";
  EXPECT_THROW(pack(o, 65536), bad_setting);
  o.generator = "mt";
  EXPECT_THROW(pack(o, 1), bad_setting);
}

// The fill target and the region's size through the options; the figures count them.
TEST(Library, FillsTheRegionItIsGiven) {
  options o;
  o.width = 300;
  o.height = 200;
  o.spheres = 100000;
  o.fill = 0.25;
  const packing_result p = pack(o, 4711);
  EXPECT_TRUE(p.filled);
  EXPECT_TRUE(p.give_up.empty());
  ASSERT_LT(p.placed, 100000);
  double area = 0, last = 0;
  for (const sphere& s : p.spheres) {
    EXPECT_TRUE(s.x >= 0 && s.x <= 300 && s.y >= 0 && s.y <= 200);
    last = M_PI * s.r * s.r;
    area += last;
  }
  EXPECT_GE(area / 60000, 0.25);
  EXPECT_LT((area - last) / 60000, 0.25);
  EXPECT_NE(stats_json(p).find(
                "\"spheres\": {\"asked\": 100000, \"placed\": " + std::to_string(p.placed) + "}"),
            std::string::npos)
      << stats_json(p);
  o.fill = 1;
  EXPECT_THROW(pack(o, 1), bad_setting);
  o.fill = 0;
  o.width = 0;
  EXPECT_THROW(pack(o, 1), bad_setting);
}

TEST(Library, AFileNotWrittenIsAnError) {
  const fs::path dir =
      fs::path(::testing::TempDir()) / ("povvesk-library-fail-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  options o;
  o.spheres = 20;
  packing_result p = pack(o, 7);

  // A folder that is not there: the system's reason after the name.
  const fs::path missing = dir / "none" / "vesk.inc";
  try {
    write_include(missing.string(), p);
    ADD_FAILURE() << "no error for " << missing;
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), missing.string() + ": No such file or directory");
  }
  // A stream that fails.
  std::ostringstream failed;
  failed.setstate(std::ios::badbit);
  EXPECT_THROW(write_include(failed, p), std::runtime_error);

  // A result whose settings are out of range is refused before its file is made.
  p.settings.bounds = 5;
  const fs::path refused = dir / "refused.inc";
  try {
    write_include(refused.string(), p);
    ADD_FAILURE() << "no error for bounds 5";
  } catch (const bad_setting& e) {
    EXPECT_EQ(std::string(e.what()), "--bounds 5: the type of bounds is 1, 2 or 3");
  }
  EXPECT_FALSE(fs::exists(refused));
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

TEST(Library, ThreadsPackAsOneAfterAnother) {
  // Different seeds and settings, one packing each, all at once and then one by one.
  std::vector<options> settings(6);
  for (std::size_t i = 0; i < settings.size(); ++i) {
    settings[i].spheres = 3000;
    settings[i].bounds = 1 + static_cast<int>(i % 3);
    settings[i].depth = i % 2 ? 150 : 0;
    settings[i].distribution = 1 + static_cast<int>(i % 3);
  }
  const auto seed = [](std::size_t i) { return static_cast<std::uint16_t>(1000 + 7 * i); };
  std::vector<packing_result> together(settings.size());
  std::vector<std::string> files_together(settings.size());
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < settings.size(); ++i) {
      threads.emplace_back([&, i] {
        together[i] = pack(settings[i], seed(i));
        files_together[i] = include_of(together[i]);
      });
    }
  }
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const packing_result alone = pack(settings[i], seed(i));
    ASSERT_EQ(alone.placed, together[i].placed) << i;
    EXPECT_EQ(std::memcmp(alone.spheres.data(), together[i].spheres.data(),
                          alone.spheres.size() * sizeof(sphere)),
              0)
        << i;
    EXPECT_TRUE(include_of(alone) == files_together[i]) << i;
  }
}

}  // namespace
}  // namespace povvesk
