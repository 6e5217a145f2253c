// povvesk as a library: random packings of touching spheres, exactly as the program
// places them, and the include file it writes for the POV-Ray ray tracer.
//
//   povvesk::options o;
//   o.spheres = 5000;
//   o.bounds = 2;
//   const povvesk::packing_result p = povvesk::pack(o, 4711);
//   for (const povvesk::sphere& s : p.spheres) use(s.x, s.y, s.z, s.r);
//   povvesk::write_include("vesk.inc", p);  // the bytes of povvesk --batch --seed 4711 ...
//   povvesk::write("vesk.csv", p);          // every double at full precision
//
// The region is the program's screen, 639 wide and 479 high, and `depth` deep, unless
// `width` and `height` say otherwise. A packing is a value: packings of different seeds
// can be made at once in as many threads, each its own.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace povvesk {

// A setting out of its range. Its text is the command line's own error for that value,
// for instance "--bounds 5: the type of bounds is 1, 2 or 3".
struct bad_setting : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// The settings of a packing, named as the command line's options (--ray-tracer is
// ray_tracer), each with the option's default and range.
struct options {
  int ray_tracer = 1;        // dialect of the include file: 1 POV-Ray 2.0, 2 POV-Ray 1.0
  int bounds = 1;            // 1 centres in the box, 2 whole spheres in the box, 3 whole
                             // spheres in the ball inscribed in it
  double depth = 0;          // depth of the region, 0 or more (0: a flat packing)
  int textures = 1;          // textures the include file declares and uses in turn, 1 to 32767
  int spheres = 200;         // spheres to place, 1 to 10000000
  double min_radius = 0.01;  // smallest radius, 0.01 to 10
  double max_radius = 75;    // largest radius, min_radius to 75
  int distribution = 1;      // candidate centres: 1 even, 2 the mean of 5 draws, 3 of 10

  // Beyond the dialogue's settings, as the run without a screen takes them.
  double width = 639;             // the region's x extent, above 0 up to 10^9
  double height = 479;            // the region's y extent, above 0 up to 10^9
  int tries = 12000;              // candidates for one sphere before giving up, 1 to 10^8
  double fill = 0;                // 0 < fill < 1: stop once the spheres fill that fraction
                                  // of the region's volume (area when flat); 0: no target
  std::string generator = "dos";  // "dos" (16-bit seeds) or "pcg64" (64-bit seeds)

  // The include file's texture colours as 0xrrggbb (0xff8000 is --palette '#ff8000'), one
  // for each texture; empty (the default): random colours. The random draws are made
  // all the same, so the rest of the file does not change.
  std::vector<std::uint32_t> palette = {};  // "= {}": a designated initializer may leave it out
};

// Throws bad_setting for the first setting out of its range, in the order above.
void check_options(const options& o);

// The width and height of the region by default: the program's screen.
inline constexpr double region_width = 639;
inline constexpr double region_height = 479;

// One sphere: its centre and radius, in the region's coordinates.
struct sphere {
  double x, y, z, r;
};

// A finished packing.
struct packing_result {
  options settings;             // what it was asked with
  std::uint64_t seed = 0;       // the seed it was placed from
  std::int32_t asked = 0;       // spheres asked for
  std::int32_t placed = 0;      // spheres placed: all asked, or fewer when it gave up or
                                // reached the fill target
  std::vector<sphere> spheres;  // the spheres placed, in the order of placement
  std::string give_up;          // when it gave up, the program's message for it; else empty
  bool filled = false;          // it stopped at the fill target
  std::int64_t candidates = 0;  // candidate centres drawn
  double seconds = 0;           // time the placement took
  std::uint32_t generator = 0;  // the DOS generator's state after the placement, which the
                                // include file's texture colours go on from; for pcg64 its
                                // 128-bit state and increment, high half first:
  std::uint64_t pcg64_state[4] = {0, 0, 0, 0};
};

// Places o.spheres spheres from `seed` as `povvesk --batch --seed SEED` does: for each,
// random centres until one takes a radius within min_radius..max_radius that touches
// the nearest sphere placed before it and overlaps none; when a sphere finds no room
// in o.tries tries, the packing stops there and says so in give_up; with a fill target
// it stops once the spheres fill that much. The seed is 0 to 65535 for the DOS generator,
// any 64-bit number for pcg64. Throws bad_setting.
packing_result pack(const options& o, std::uint64_t seed);

// The include file's order: farthest first (z descending), then larger radius first,
// then x and y ascending.
void sort_spheres(std::vector<sphere>& spheres);

// The include file of the packing, with the very bytes the program writes for the same
// settings and seed (its spheres in the include file's order). The stream's failure
// throws std::runtime_error; so does a file that cannot be written, with the system's
// reason, the file then as it was written so far.
void write_include(std::ostream& out, const packing_result& p);
void write_include(const std::string& path, const packing_result& p);

// The packing in `format`, as the batch run's --format writes it: "pov" the include file
// (as write_include), "csv", "xyz" or "vtk" (a VTK PolyData .vtp file) with every double
// at full precision, in the order placed and the region's own coordinates. For a path an
// empty format is chosen by its extension (.csv, .xyz, .vtp; else pov). Throws
// bad_setting for another format, std::runtime_error as write_include does.
void write(std::ostream& out, const packing_result& p, const std::string& format = "pov");
void write(const std::string& path, const packing_result& p, const std::string& format = "");

// The packing's figures, as the batch run's --stats says them: a few lines of text, or
// one JSON object. Spheres asked and placed, the fraction of the region they fill, the
// radii, the contacts per sphere, the candidates and their rate.
std::string stats_text(const packing_result& p);
std::string stats_json(const packing_result& p);

// The command that makes the same file: "povvesk --batch --seed 4711 ... FILE".
std::string again_command(const packing_result& p, const std::string& file);

}  // namespace povvesk
