/*
 * Checks the include file writer at two levels. The Writer tests set the global table and
 * settings, catch the output in memory and compare it with stored files or single lines, each
 * chosen to show a number format, a texture choice or an empty table. One more test sends the
 * output to a device that refuses it and expects an exception. The last test runs the whole
 * program once per dialect, then works out the extents again from the printed spheres and compares
 * them with the printed centring and box size.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/files.h"
#include "tests/fixture.h"
#include "tests/run_program.h"
#include "writer/pov_writer.h"

namespace povvesk {
namespace {

namespace fs = std::filesystem;
using testing::lines_of;
using testing::read_file;

// The colour draws 0.25, 0.5, 0.75, over and over from the start of each file.
int draws = 0;
double quarter_steps() {
  // Calls give 0.25, 0.5, 0.75 and then 0.25 again. A texture takes three draws, so with this
  // source every texture gets the same colour: blue 0.25, green 0.5, red 0.75.
  return 0.25 * (1 + draws++ % 3);
}

class Writer : public testing::program_state {
 protected:
  // The whole include file for the current table and settings.
  std::string written() {
    char* data = nullptr;
    std::size_t size = 0;
    // The stream allocates and grows the buffer itself; data and size can be relied on only after
    // a flush or close, so the text is copied after fclose and the buffer is then freed here.
    fpout = open_memstream(&data, &size);
    // Without this reset, a second call in the same test would go on from wherever the last one
    // stopped in the colour cycle.
    draws = 0;
    write_pov_data(quarter_steps);
    std::fclose(fpout);
    fpout = nullptr;
    std::string text(data, size);
    std::free(data);
    return text;
  }
  // The two touching spheres of the worked example.
  void two_spheres() {
    // The centres are 102.5 apart in x, which equals 75 + 27.5. Together they reach from 225.5 to
    // 430.5 in x, from 128 to 278 in y and from -75 to 75 in z.
    place({{300.5, 203, 0, 75}, {403, 203, 0, 27.5}});
    num_circles = 2;
  }
};

TEST_F(Writer, WorkedExamplesByteForByte) {
  two_spheres();
  // The kind is read afresh on each write, so one table can be written in both dialects: 1 selects
  // 2.0 and 2 selects 1.0.
  raytracer_kind = 1;
  EXPECT_EQ(written(), read_file(POVVESK_TEST_DATA "/worked-2.0.inc"));
  raytracer_kind = 2;
  EXPECT_EQ(written(), read_file(POVVESK_TEST_DATA "/worked-1.0.inc"));
}

TEST_F(Writer, EmptyTableKeepsTheStartingExtents) {
  num_circles = 0;
  // The writer prints N but loops over num_circles, so both have to be zero here.
  N = 0;
  const std::string text = written();
  // With no spheres the minimum stays at 1.7e10 and the maximum at 0. The length is then -1.7e10,
  // half of it -8.5e9, and the centre 1.7e10 - 8.5e9 = 8.5e9, printed negated.
  EXPECT_NE(text.find("    translate <-8.5e+09, -8.5e+09, -8.5e+09> // Center it\n"),
            std::string::npos);
  EXPECT_NE(text.find("//    Min X = 1.7e+10,  Y = 1.7e+10,  Z = 1.7e+10,  R = 1.7e+10 \n"),
            std::string::npos);
  EXPECT_NE(text.find("//    Max X =       0,  Y =       0,  Z =       0,  R =       0 \n"),
            std::string::npos);
  EXPECT_NE(text.find("//  Objects generated :     0 \n"), std::string::npos);
  EXPECT_EQ(text.find("object { VeskObject scale"), std::string::npos);
  raytracer_kind = 2;
  EXPECT_NE(written().find("    scale <-1.7e+10 -1.7e+10 -1.7e+10>\n"), std::string::npos);
}

TEST_F(Writer, TexturesAreUsedInTurnAndNamedInTheirField) {
  place({{10, 10, 0, 1}, {20, 10, 0, 1}, {30, 10, 0, 1}});
  num_circles = 3;
  num_textures = 2;
  std::string text = written();
  // Each search starts where the previous one matched, so a texture missing or out of turn leaves
  // third at npos and one check covers the whole order 1, 2, 1.
  const auto first = text.find("texture {veskTex1 }");
  const auto second = text.find("texture {veskTex2 }", first);
  const auto third = text.find("texture {veskTex1 }", second);
  EXPECT_NE(third, std::string::npos);
  EXPECT_NE(text.find("//  Textures Needed   :     2 \n"), std::string::npos);

  num_textures = 10;
  text = written();
  // Numbers are left-aligned in two columns: 1 gets a trailing space, 10 fills the field, and 100
  // widens it without being cut.
  EXPECT_NE(text.find("#declare veskTex1  = texture {\n"), std::string::npos);
  EXPECT_NE(text.find("} // veskTex1 \n"), std::string::npos);
  EXPECT_NE(text.find("#declare veskTex10 = texture {\n"), std::string::npos);
  EXPECT_NE(text.find("} // veskTex10\n"), std::string::npos);
  num_textures = 100;
  EXPECT_NE(written().find("#declare veskTex100 = texture {\n"), std::string::npos);
}

TEST_F(Writer, NumberFormsOfTheTwoDialects) {
  // These values separate the formats: six significant digits turn 12345.678 into 12345.7, while
  // four turn it into 1.235e+04. 0.00001 is small enough for exponent form in both.
  place({{12345.678, 0.00001, 1234567, 0.5}});
  num_circles = 1;
  raytracer_kind = 1;
  EXPECT_NE(written().find("scale <0.5, 0.5, 0.5> translate <12345.7, 1e-05, 1.23457e+06>"),
            std::string::npos);
  raytracer_kind = 2;
  EXPECT_NE(written().find("scale <     0.5      0.5      0.5> translate <1.235e+04    1e-05 "
                           "1.235e+06>"),
            std::string::npos);
}

TEST_F(Writer, FailedWriteIsReported) {
  two_spheres();
  // On Linux this device opens normally and refuses every write for lack of space, so the failure
  // arises in the writer and not in fopen.
  fpout = std::fopen("/dev/full", "w");
  ASSERT_NE(fpout, nullptr);
  std::setvbuf(fpout, nullptr, _IONBF, 0);  // every write reaches the device at once
  EXPECT_THROW(write_pov_data(quarter_steps), write_error);
  // The writer leaves the stream open when it throws, so closing it remains the caller's job.
  std::fclose(fpout);
  fpout = nullptr;
}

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
    // Only the output file and the first argument differ between the two runs, which lets the
    // checks below combine numbers from both files.
    const run_result r = run_program(
        file, {dialect == 0 ? "1" : "2", "1", "123.45", "12", "30", "0.1234", "12.34", "2"}, "W",
        {"env", "TZ=UTC"});
    ASSERT_EQ(r.status, 0) << r.out;
    text[dialect] = read_file(file);
    // Comparing inside EXPECT_TRUE keeps two whole files out of the failure message, which names
    // the file to look at instead.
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
    // The starred fields are read but not counted, so 4 means the radius and all three coordinates
    // were found; other lines stop matching earlier.
    if (std::sscanf(line.c_str(),
                    "    object { VeskObject scale <%lf, %*f, %*f> translate <%lf, %lf, %lf>", &r,
                    &x[0], &x[1], &x[2]) == 4) {
      ++spheres;
      for (int a = 0; a < 3; ++a) {
        low[a] = std::min(low[a], x[a] - r);
        high[a] = std::max(high[a], x[a] + r);
      }
    }
    // A line that does not match assigns nothing, so the values from the one centring line survive
    // the rest of the loop.
    std::sscanf(line.c_str(), "    translate <%lf, %lf, %lf> // Center it", &translate[0],
                &translate[1], &translate[2]);
  }
  for (const std::string& line : lines_of(text[1])) {
    std::sscanf(line.c_str(), "    scale <%lf %lf %lf>", &scale[0], &scale[1], &scale[2]);
  }
  EXPECT_EQ(spheres, 30);
  for (int a = 0; a < 3; ++a) {
    const double length = high[a] - low[a];
    // The spheres were read back from rounded text, so the comparison needs a tolerance.
    EXPECT_NEAR(translate[a], -(low[a] + high[a]) / 2, 1e-3) << "axis " << a;
    EXPECT_NEAR(scale[a], length, 1e-3) << "axis " << a;
    // Compares x with y, y with z and z with x. If two lengths were nearly equal, swapped axes
    // could pass the checks above.
    EXPECT_GT(std::fabs(length - (high[(a + 1) % 3] - low[(a + 1) % 3])), 1)
        << "axes " << a << " and " << (a + 1) % 3 << " have the same extent";
  }
  // After a failure the directory stays, so the actual files can be compared with the stored ones.
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace povvesk
