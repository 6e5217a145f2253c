/*
 * Checks the text of the CSV, XYZ and VTP writers byte for byte, and how a format is chosen from a
 * file name or a format's own name. The writers share one signature, so a helper can run any of
 * them into a memory stream and hand back the text for comparison. The exact texts come from one
 * pair of spheres, the number formatting is compared with snprintf over random doubles, and the
 * failure case writes to a device that is always full.
 */
#include "writer/formats.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/files.h"

namespace povvesk {
namespace {

using writer = void (*)(std::FILE*, std::span<const circle_type>, const region_extent&);

// What a writer puts on a stream, whole.
std::string written(writer write, const std::vector<circle_type>& spheres,
                    const region_extent& region) {
  // The stream allocates this buffer and may move it as it grows, so data and size are read only
  // after fclose has settled them. The buffer then belongs to the caller, hence the free once the
  // text is copied.
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&data, &size);
  write(out, spheres, region);
  std::fclose(out);
  std::string text(data, size);
  std::free(data);
  return text;
}

// Drops the region, which write_csv does not take, so that CSV fits the writer signature.
void csv(std::FILE* out, std::span<const circle_type> spheres, const region_extent&) {
  write_csv(out, spheres);
}

// The second sphere holds values that a careless format would lose: fractions needing 17 digits, a
// negative zero and a tiny exponent. The largest radius, 75, sets the depth of the flat XYZ cell
// below.
const std::vector<circle_type> two_spheres = {{300.5, 203, 0, 75}, {0.1, 1.0 / 3.0, -0.0, 1e-300}};

TEST(Formats, CsvHasItsHeaderAndSeventeenDigits) {
  EXPECT_EQ(written(csv, two_spheres, {639, 479, 0}),
            "x,y,z,r\n"
            "300.5,203,0,75\n"
            "0.10000000000000001,0.33333333333333331,-0,1e-300\n");
  EXPECT_EQ(written(csv, {}, {639, 479, 0}), "x,y,z,r\n");
}

// Every double as printf's "%.17g" writes it: numbers of every size and sign from
// random bit patterns, subnormals included, each line against snprintf's own text.
TEST(Formats, EveryDoubleAsPrintfWritesIt) {
  std::mt19937_64 random(2027);
  std::vector<circle_type> spheres;
  while (spheres.size() < 50000) {
    std::array<double, 4> v;
    for (double& d : v) {
      // Random bits can form an infinity or a NaN, which are drawn again.
      do d = std::bit_cast<double>(random());
      while (!std::isfinite(d));
    }
    spheres.push_back({v[0], v[1], v[2], v[3]});
  }
  const std::vector<std::string> lines = testing::lines_of(written(csv, spheres, {1, 1, 1}));
  // The header adds one line. This must stop the test on a mismatch, since the loop indexes lines
  // by sphere.
  ASSERT_EQ(lines.size(), spheres.size() + 1);
  for (std::size_t i = 0; i < spheres.size(); ++i) {
    // A double takes at most 24 characters here, so four with three commas and the terminator need
    // 100.
    char expected[128];
    std::snprintf(expected, sizeof expected, "%.17g,%.17g,%.17g,%.17g", spheres[i].x, spheres[i].y,
                  spheres[i].z, spheres[i].r);
    ASSERT_EQ(lines[i + 1], expected) << "line " << i + 2;
  }
}

TEST(Formats, XyzCellIsTheRegionOrTheSlabOfAFlatOne) {
  EXPECT_EQ(written(write_xyz, two_spheres, {639, 479, 100.5}),
            "2\n"
            "Lattice=\"639 0 0 0 479 0 0 0 100.5\" Origin=\"0 0 0\" "
            "Properties=pos:R:3:radius:R:1 pbc=\"F F F\"\n"
            "300.5 203 0 75\n"
            "0.10000000000000001 0.33333333333333331 -0 1e-300\n");
  // Flat: the largest diameter deep, centred on z = 0.
  EXPECT_EQ(written(write_xyz, two_spheres, {639, 479, 0}),
            "2\n"
            "Lattice=\"639 0 0 0 479 0 0 0 150\" Origin=\"0 0 -75\" "
            "Properties=pos:R:3:radius:R:1 pbc=\"F F F\"\n"
            "300.5 203 0 75\n"
            "0.10000000000000001 0.33333333333333331 -0 1e-300\n");
  // With no sphere there is no diameter to take, and the slab is 1 deep, from -0.5.
  EXPECT_EQ(written(write_xyz, {}, {639, 479, 0}),
            "0\n"
            "Lattice=\"639 0 0 0 479 0 0 0 1\" Origin=\"0 0 -0.5\" "
            "Properties=pos:R:3:radius:R:1 pbc=\"F F F\"\n");
}

TEST(Formats, VtpListsPointsRadiiAndOneVertexEach) {
  const std::string text = written(write_vtp, two_spheres, {639, 479, 0});
  // Returns what follows the line holding start, up to end, so the expected texts include the
  // closing tag's indentation. A missing start yields a marker that shows up in the failure.
  const auto between = [&](const std::string& start, const std::string& end) {
    const std::size_t from = text.find(start);
    if (from == std::string::npos) return std::string("(no " + start + ")");
    const std::size_t body = text.find('\n', from) + 1;
    return text.substr(body, text.find(end, body) - body);
  };
  EXPECT_EQ(text.substr(0, 22), "<?xml version=\"1.0\"?>\n");
  EXPECT_NE(text.find("<Piece NumberOfPoints=\"2\" NumberOfVerts=\"2\" "), std::string::npos);
  EXPECT_EQ(between("Name=\"region\"", "</DataArray>"), "        639 479 0\n      ");
  EXPECT_EQ(between("Name=\"radius\"", "</DataArray>"), "75\n1e-300\n        ");
  EXPECT_EQ(between("Name=\"Points\"", "</DataArray>"),
            "300.5 203 0\n0.10000000000000001 0.33333333333333331 -0\n        ");
  EXPECT_EQ(between("Name=\"connectivity\"", "</DataArray>"), "0\n1\n        ");
  // Offsets are running ends into the connectivity list, so one vertex per cell gives 1, 2.
  EXPECT_EQ(between("Name=\"offsets\"", "</DataArray>"), "1\n2\n        ");
  EXPECT_EQ(text.substr(text.size() - 11), "</VTKFile>\n");
}

TEST(Formats, ChosenByExtensionOrByName) {
  // Only the last extension of the last path component counts, in either case; a name that is
  // nothing but an extension has none. Everything else falls back to pov.
  const struct {
    const char* name;
    packing_format format;
  } by_extension[] = {
      {"packing.csv", packing_format::csv}, {"runs/7.XYZ", packing_format::xyz},
      {"a.b.vtp", packing_format::vtp},     {"packing.inc", packing_format::pov},
      {"-", packing_format::pov},           {"csv", packing_format::pov},
      {"a.csv.inc", packing_format::pov},   {"dir.csv/packing", packing_format::pov},
      {"legacy.vtk", packing_format::pov},  {"", packing_format::pov},
      {".csv", packing_format::pov},        {"dir/.xyz", packing_format::pov},
  };
  for (const auto& c : by_extension) EXPECT_EQ(format_of_name(c.name), c.format) << c.name;

  // Format names match exactly and have no fallback. The VTP format is called vtk here, while as
  // an extension only vtp selects it.
  EXPECT_EQ(format_named("pov"), packing_format::pov);
  EXPECT_EQ(format_named("csv"), packing_format::csv);
  EXPECT_EQ(format_named("xyz"), packing_format::xyz);
  EXPECT_EQ(format_named("vtk"), packing_format::vtp);
  for (const char* other : {"", "CSV", "vtp", "pov ", "json"}) {
    EXPECT_EQ(format_named(other), std::nullopt) << other;
  }
}

// A full disk: the first block that reaches the stream fails, and the writer says so
// with the system's reason.
TEST(Formats, AFailedWriteThrows) {
  // Each sphere takes about 80 bytes, some 400,000 in all, far more than a usual stdio buffer, so
  // the error arises during the write and not first at fclose.
  const std::vector<circle_type> many(5000, {0.1, 0.2, 0.3, 0.4});
  for (writer write : {csv, write_xyz, write_vtp}) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    try {
      write(full, many, {639, 479, 0});
      ADD_FAILURE() << "no write_error";
    } catch (const write_error& e) {
      EXPECT_STREQ(e.what(), "No space left on device");
    }
    std::fclose(full);
  }
}

}  // namespace
}  // namespace povvesk
