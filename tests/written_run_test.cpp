// The whole program's include file against the golden files of tests/data.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/files.h"
#include "tests/run_program.h"

namespace povvesk {
namespace {

namespace fs = std::filesystem;
using testing::lines_of;
using testing::read_file;

// The whole program at a fixed clock second (the same seed every time), in both
// dialects: a deep packing whose extents differ on every axis, with settings that need
// every digit of their fields. The files were read by hand once: spheres inside the
// region, touching, nearest first after the sort, centred on every axis.
TEST(WrittenRun, DeepPackingInBothDialectsByteForByte) {
  const fs::path dir = make_test_dir("written-run");
  std::string text[2];
  for (int dialect = 0; dialect < 2; ++dialect) {
    const std::string name = dialect == 0 ? "deep-2.0.inc" : "deep-1.0.inc";
    const fs::path file = dir / (name + "-actual");
    const run_result r = run_program(
        file, {dialect == 0 ? "1" : "2", "1", "123.45", "12", "30", "0.1234", "12.34", "2"}, "W",
        {"env", "TZ=UTC"});
    ASSERT_EQ(r.status, 0) << r.out;
    text[dialect] = read_file(file);
    EXPECT_TRUE(text[dialect] == read_file(fs::path(POVVESK_TEST_DATA) / name))
        << "the run's file differs from tests/data/" << name << "; it is " << file;
  }

  // The spheres of the 2.0 file (six digits), and what they imply.
  std::array<double, 3> low = {HUGE_VAL, HUGE_VAL, HUGE_VAL},
                        high = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  int spheres = 0;
  std::array<double, 3> translate{}, scale{};
  for (const std::string& line : lines_of(text[0])) {
    double r, x[3];
    if (std::sscanf(line.c_str(),
                    "    object { VeskObject scale <%lf, %*f, %*f> translate <%lf, %lf, %lf>", &r,
                    &x[0], &x[1], &x[2]) == 4) {
      ++spheres;
      for (int a = 0; a < 3; ++a) {
        low[a] = std::min(low[a], x[a] - r);
        high[a] = std::max(high[a], x[a] + r);
      }
    }
    std::sscanf(line.c_str(), "    translate <%lf, %lf, %lf> // Center it", &translate[0],
                &translate[1], &translate[2]);
  }
  for (const std::string& line : lines_of(text[1])) {
    std::sscanf(line.c_str(), "    scale <%lf %lf %lf>", &scale[0], &scale[1], &scale[2]);
  }
  EXPECT_EQ(spheres, 30);
  for (int a = 0; a < 3; ++a) {
    const double length = high[a] - low[a];
    EXPECT_NEAR(translate[a], -(low[a] + high[a]) / 2, 1e-3) << "axis " << a;
    EXPECT_NEAR(scale[a], length, 1e-3) << "axis " << a;
    EXPECT_GT(std::fabs(length - (high[(a + 1) % 3] - low[(a + 1) % 3])), 1)
        << "axes " << a << " and " << (a + 1) % 3 << " have the same extent";
  }
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace povvesk
