// The include file: the packing as one declared POV-Ray object, in the 2.0 or the
// 1.0 dialect of the scene language (raytracer_kind 1 or 2).
#pragma once

#include <stdexcept>

#include "packing/random.h"

namespace povvesk {

// Comment delimiters, by raytracer_kind - 1: "//" opens a comment, nothing closes it.
extern const char* const begComm[2];
extern const char* const endComm[2];

// A write to the include file failed (its text is the system's reason).
struct write_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Where texture colours come from: the program's generator, or a test's own draws.
using colour_draw = double (*)();

// Writes the whole include file to fpout: header, textures, example object, one object
// line per sphere of slots 0 to num_circles - 1, the centring trailer, the extents and
// the settings. Throws write_error when a write fails.
void write_pov_data(colour_draw draw = EvenDistribution);
// One object line: the unit object scaled by r, moved to (x, y, z), texture t + 1.
void write_pov_object(double x, double y, double z, double r, int t);
// The example unit object declaration.
void write_pov_veskobj();
// num_tex texture declarations, each with a colour of three draws (written in the
// reverse of the order they are drawn).
void write_pov_textures(int num_tex, colour_draw draw = EvenDistribution);

}  // namespace povvesk
