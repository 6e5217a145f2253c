// The library as a program that uses it sees it: settings checked in the command
// line's words, packings that keep the program's promises and bytes, and packings of
// different seeds made at once in threads.
#include <gtest/gtest.h>

#include <unistd.h>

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
  // Placement follows from these values and the seed, so they must stay as they were when the
  // golden files were written; changing one calls for new files.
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

// Uses the stream form of `write_include`, so no file is made. The stream is local to the call,
// which lets several threads call this at once.
std::string include_of(const packing_result& p) {
  std::ostringstream text;
  write_include(text, p);
  return text.str();
}

TEST(Library, WritesTheGoldenFilesByteForByte) {
  // The numbers run against the names: dialect 1 is POV-Ray 2.0 and dialect 2 is POV-Ray 1.0. Only
  // the first element spells out `std::pair`, which fixes the type for the bare braces after it.
  for (const auto& [dialect, name] : {std::pair{1, "deep-2.0.inc"}, {2, "deep-1.0.inc"}}) {
    const packing_result p = pack(golden_settings(dialect), 47360);
    EXPECT_EQ(p.asked, 30);
    EXPECT_EQ(p.placed, 30);
    EXPECT_EQ(p.give_up, "");
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print two whole files.
    EXPECT_TRUE(include_of(p) == read_file(fs::path(POVVESK_TEST_DATA) / name))
        << "the library's file differs from tests/data/" << name;
  }
}

TEST(Library, WritesWhatTheBatchRunWritesWhenItGivesUp) {
  // Far more spheres of a large smallest radius than the region holds, in a box.
  options o;
  // The settings left alone keep their defaults, which the command expected below spells out: ray
  // tracer 1, depth 0, largest radius 75, distribution 1.
  o.bounds = 2;
  o.spheres = 5000;
  o.min_radius = 10;
  o.textures = 3;
  const packing_result p = pack(o, 1994);
  // Everything below is about a packing that stopped short, so a full one ends the test here.
  ASSERT_LT(p.placed, 5000);
  ASSERT_GT(p.placed, 1);
  EXPECT_EQ(p.spheres.size(), static_cast<std::size_t>(p.placed));
  // The message names the number placed, which is also the index, counted from 0, of the sphere
  // that found no room.
  EXPECT_EQ(p.give_up, "ERROR! couldn't place circle #" + std::to_string(p.placed) +
                           " after 12000 tries... giving up.");

  // The process id keeps test runs going on at the same time out of each other's folder.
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
  // Drops the word "povvesk", since the built binary stands in its place, and splits the rest at
  // white space with no regard to quotes. The temporary folder's path must therefore hold no
  // spaces.
  std::istringstream words(command.substr(command.find(' ') + 1));
  for (std::string w; words >> w;) argv.push_back(w);
  const testing::run_result r = testing::run({.argv = argv, .cwd = dir});
  // A batch run that gives up still counts as a success: it writes the spheres it has and ends
  // with 0.
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(read_file(mine) == read_file(theirs)) << "the files in " << dir << " differ";
  // After a failure the folder stays, so that the two files can be compared by hand.
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

// Bounds 3 keeps whole spheres in a ball centred in the region, whose radius is half the smaller
// screen side whatever the depth. The check goes through all pairs, about two million for 2000
// spheres, and relies on `p.spheres` being in the order of placement.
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
      // The gap is negative where two spheres overlap; the allowance of 1e-9 * 640 = 6.4e-7 covers
      // rounding at the size of the region.
      ASSERT_GE(gap, -1e-9 * 640) << i << " overlaps " << j;
      nearest = std::min(nearest, std::fabs(gap));
    }
    // The first sphere has none before it, so `nearest` is still HUGE_VAL there.
    if (i > 0) {
      ASSERT_LE(nearest, 1e-9 * 640) << i << " touches none before it";
    }
  }
  // The sort: farthest first, then the larger radius, then x and y.
  std::vector<sphere> sorted = p.spheres;
  sort_spheres(sorted);
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const sphere &a = sorted[i - 1], &b = sorted[i];
    // Each key is looked at only where the ones before it are equal. The last comparison is `<=`,
    // so two equal spheres side by side are in order.
    const bool in_order = a.z != b.z   ? a.z > b.z
                          : a.r != b.r ? a.r > b.r
                          : a.x != b.x ? a.x < b.x
                                       : a.y <= b.y;
    ASSERT_TRUE(in_order) << i;
  }
}

// Every case starts from the defaults, which the last line shows to be valid, so the error comes
// from the values named. The lower limit of the largest radius moves with the smallest: 1.5 is
// refused because the smallest is 2. NAN must be refused as well, though `depth < 0` is false for
// it.
TEST(Library, ABadValueIsTheCommandLinesError) {
  struct {
    options o;
    const char* message;
  } cases[] = {
      {{.bounds = 5}, "--bounds 5: the type of bounds is 1, 2 or 3"},
      {{.ray_tracer = 0}, "--ray-tracer 0: the ray tracer is 1 (POV-Ray 2.0) or 2 (POV-Ray 1.0)"},
      {{.depth = -1}, "--depth -1: the depth is a number of 0 or more"},
      {{.textures = 70000}, "--textures 70000: the number of textures is 1 to 32767"},
      {{.spheres = 1000001},
       "--spheres 1000001: the number of spheres is 1 to 1000000 with --batch"},
      {{.spheres = 0}, "--spheres 0: the number of spheres is 1 to 1000000 with --batch"},
      {{.min_radius = 0.001}, "--min-radius 0.001: the smallest radius is 0.01 to 10"},
      {{.min_radius = 2, .max_radius = 1.5},
       "--max-radius 1.5: the largest radius is from the smallest radius (2) to 75"},
      {{.max_radius = 80},
       "--max-radius 80: the largest radius is from the smallest radius (0.01) to 75"},
      {{.distribution = 4}, "--distribution 4: the distribution is 1, 2 or 3"},
      {{.depth = NAN}, "--depth nan: the depth is a number of 0 or more"},
  };
  for (const auto& t : cases) {
    try {
      pack(t.o, 1);
      // Reached only when `pack` returned without throwing; it records the failure and lets the
      // other cases run.
      ADD_FAILURE() << "no error for " << t.message;
    } catch (const bad_setting& e) {
      EXPECT_EQ(std::string(e.what()), t.message);
    }
  }
  EXPECT_NO_THROW(check_options(options{}));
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
  // A stream in a failed state doesn't throw by itself by default, so `write_include` has to look
  // at the state and raise the error.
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
  // Shows the order inside `write_include`: settings are checked before the file is opened, or an
  // empty one would be left here.
  EXPECT_FALSE(fs::exists(refused));
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

TEST(Library, ThreadsPackAsOneAfterAnother) {
  // Different seeds and settings, one packing each, all at once and then one by one.
  std::vector<options> settings(6);
  // Six runs pair each bounds and distribution (i % 3) with both depths (i % 2): run 4 has bounds
  // 2, distribution 2 and depth 0.
  for (std::size_t i = 0; i < settings.size(); ++i) {
    settings[i].spheres = 3000;
    settings[i].bounds = 1 + static_cast<int>(i % 3);
    settings[i].depth = i % 2 ? 150 : 0;
    settings[i].distribution = 1 + static_cast<int>(i % 3);
  }
  const auto seed = [](std::size_t i) { return static_cast<std::uint16_t>(1000 + 7 * i); };
  // Both vectors have their full size before a thread starts, and each thread writes only its own
  // slot, so no lock is needed. Growing them meanwhile would move the slots.
  std::vector<packing_result> together(settings.size());
  std::vector<std::string> files_together(settings.size());
  {
    // A jthread joins when destroyed, so the end of this block waits for all packings before the
    // results are read.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < settings.size(); ++i) {
      // `i` is captured by value because the loop goes on changing it while the threads run.
      threads.emplace_back([&, i] {
        together[i] = pack(settings[i], seed(i));
        files_together[i] = include_of(together[i]);
      });
    }
  }
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const packing_result alone = pack(settings[i], seed(i));
    ASSERT_EQ(alone.placed, together[i].placed) << i;
    // Compares bytes, which is stricter than `==`: 0.0 and -0.0 would differ. The counts were
    // asserted equal first, so both arrays are long enough.
    EXPECT_EQ(std::memcmp(alone.spheres.data(), together[i].spheres.data(),
                          alone.spheres.size() * sizeof(sphere)),
              0)
        << i;
    EXPECT_TRUE(include_of(alone) == files_together[i]) << i;
  }
}

}  // namespace
}  // namespace povvesk
