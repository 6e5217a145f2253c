/*
 * Tests the include file's text as the writer produces it from the program's current table and
 * settings. A fixture sends the output to a string with predictable colour draws, and the tests
 * compare it with golden files or search it for exact lines. The last test writes to a stream that
 * fails, to check how the error is raised.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/files.h"
#include "tests/fixture.h"
#include "writer/pov_writer.h"

namespace povvesk {
namespace {

namespace fs = std::filesystem;
using testing::lines_of;
using testing::read_file;

// The colour draws 0.25, 0.5, 0.75, over and over from the start of each file.
int draws = 0;
double quarter_steps() {
  return 0.25 * (1 + draws++ % 3);
}

class Writer : public testing::program_state {
 protected:
  // The whole include file for the current table and settings.
  std::string written() {
    std::ostringstream text;
    stream_sink sink(text);
    draws = 0;
    pov_writer(sink, raytracer_kind).write_pov_data(pk, quarter_steps);
    return text.str();
  }
  // The two touching spheres of the worked example.
  void two_spheres() {
    // The spheres touch at x = 375.5, which is both 300.5 + 75 and 403 - 27.5.
    place({{300.5, 203, 0, 75}, {403, 203, 0, 27.5}});
    num_circles = 2;
  }
};

TEST_F(Writer, WorkedExamplesByteForByte) {
  two_spheres();
  raytracer_kind = 1;
  EXPECT_EQ(written(), read_file(POVVESK_TEST_DATA "/worked-2.0.inc"));
  raytracer_kind = 2;
  EXPECT_EQ(written(), read_file(POVVESK_TEST_DATA "/worked-1.0.inc"));
}

TEST_F(Writer, EmptyTableKeepsTheStartingExtents) {
  num_circles = 0;
  // Cleared separately because the writer loops over num_circles but prints N as the number of
  // objects generated.
  N = 0;
  const std::string text = written();
  // With no sphere the minimum stays 1.7e10 and the maximum 0, so the length is -1.7e10 and the
  // centre 1.7e10 - 8.5e9 = 8.5e9, written negated.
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
  const auto first = text.find("texture {veskTex1 }");
  const auto second = text.find("texture {veskTex2 }", first);
  const auto third = text.find("texture {veskTex1 }", second);
  // Each search starts where the previous one matched and a miss carries npos forward, so checking
  // the last covers all three: spheres 0, 1 and 2 take textures 1, 2 and 1.
  EXPECT_NE(third, std::string::npos);
  EXPECT_NE(text.find("//  Textures Needed   :     2 \n"), std::string::npos);

  num_textures = 10;
  text = written();
  // The number is left-aligned in two columns, so 1 is followed by a padding space, 10 fills the
  // field and 100 widens it.
  EXPECT_NE(text.find("#declare veskTex1  = texture {\n"), std::string::npos);
  EXPECT_NE(text.find("} // veskTex1 \n"), std::string::npos);
  EXPECT_NE(text.find("#declare veskTex10 = texture {\n"), std::string::npos);
  EXPECT_NE(text.find("} // veskTex10\n"), std::string::npos);
  num_textures = 100;
  EXPECT_NE(written().find("#declare veskTex100 = texture {\n"), std::string::npos);
}

TEST_F(Writer, NumberFormsOfTheTwoDialects) {
  place({{12345.678, 0.00001, 1234567, 0.5}});
  num_circles = 1;
  raytracer_kind = 1;
  // The 2.0 dialect uses plain %g with six digits; the 1.0 dialect uses %8.4g, where 1e-05 is
  // padded to eight columns and 1.235e+04, nine characters long, overflows them.
  EXPECT_NE(written().find("scale <0.5, 0.5, 0.5> translate <12345.7, 1e-05, 1.23457e+06>"),
            std::string::npos);
  raytracer_kind = 2;
  EXPECT_NE(written().find("scale <     0.5      0.5      0.5> translate <1.235e+04    1e-05 "
                           "1.235e+06>"),
            std::string::npos);
}

TEST_F(Writer, FailedWriteIsReported) {
  two_spheres();
  // On Linux this device opens normally but refuses every write with a "no space" error.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::setvbuf(full, nullptr, _IONBF, 0);  // every write reaches the device at once
  file_sink sink(full);
  EXPECT_THROW(pov_writer(sink, raytracer_kind).write_pov_data(pk, quarter_steps), write_error);
  std::fclose(full);
}

}  // namespace
}  // namespace povvesk
