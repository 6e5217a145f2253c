// Writes the fixed packings that formats_clients_test.py reads back with Python's
// csv module, numpy, ASE and VTK:
//   formats_sample DIR
// DIR/deep.{csv,xyz,vtp}: four spheres of awkward doubles in a region 639 x 479 x
// 100.25; DIR/flat.{csv,xyz,vtp}: two spheres in the flat region 639 x 479;
// DIR/empty.{csv,xyz,vtp}: no sphere, in the flat region.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "writer/formats.h"

namespace {

using povvesk::circle_type;
using povvesk::region_extent;

void write_all(const std::string& stem, const std::vector<circle_type>& spheres,
               const region_extent& region) {
  for (const char* extension : {".csv", ".xyz", ".vtp"}) {
    const std::string name = stem + extension;
    std::FILE* out = std::fopen(name.c_str(), "w");
    if (out == nullptr) {
      std::perror(name.c_str());
      std::exit(1);
    }
    switch (povvesk::format_of_name(name)) {
      case povvesk::packing_format::csv:
        povvesk::write_csv(out, spheres);
        break;
      case povvesk::packing_format::xyz:
        povvesk::write_xyz(out, spheres, region);
        break;
      case povvesk::packing_format::vtp:
        povvesk::write_vtp(out, spheres, region);
        break;
      case povvesk::packing_format::pov:
        std::fprintf(stderr, "%s: not a full-precision name\n", name.c_str());
        std::exit(1);
    }
    if (std::fclose(out) != 0) {
      std::perror(name.c_str());
      std::exit(1);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: formats_sample DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  write_all(dir + "/deep",
            {{0.1, 1.0 / 3.0, 1e-300, 2.0 / 3.0},
             {-0.0, 123456789.12345679, 5e-324, 0.1 + 0.2},
             {639.0, 479.0, 100.25, 75.0},
             {std::nextafter(1.0, 2.0), 1e22, 1.5e-7, 1.0 / 7.0}},
            {639.0, 479.0, 100.25});
  write_all(dir + "/flat", {{10.5, 20.25, 0.0, 3.0}, {1.0 / 7.0, 2.0 / 9.0, 0.0, 0.01}},
            {639.0, 479.0, 0.0});
  write_all(dir + "/empty", {}, {639.0, 479.0, 0.0});
  return 0;
}
