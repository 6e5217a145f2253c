// The packing at full precision, in files that simulation and visualisation tools
// read: every double with 17 significant digits ("%.17g"), which reads back as the
// very same double, in the region's own coordinates (no centring) and in the order
// the spheres are given.
//
//   csv  a header line "x,y,z,r", then one line a sphere.
//   xyz  extended XYZ as ASE and OVITO read it: the count; a comment line with the
//        region as the cell, "Lattice", its corner "Origin", "pbc" (not periodic) and
//        "Properties=pos:R:3:radius:R:1"; then one line a sphere, "x y z r".
//   vtp  a VTK XML PolyData file, ASCII: the centres as points, one vertex cell a
//        point, a Float64 point array "radius" (the active scalars, so ParaView's
//        Point Gaussian and Glyph representations scale by it) and the region as a
//        field array "region" (width, height, depth). Written here: the format is
//        plain XML, and no VTK library is linked for one file.
//
// A flat region (depth 0) has every centre at z = 0 and the spheres reach from -r to
// r in depth. An extended XYZ cell with a zero side is degenerate for OVITO, so the
// xyz cell of a flat region is the slab the spheres fill: depth the largest
// diameter (1 when there is no sphere), its origin half that below z = 0.
//
// A failed write throws write_error; the caller flushes and closes the stream (and
// sees a failure there, when the last buffer is written).
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string_view>

#include "packing/region.h"
#include "packing/table.h"
#include "writer/pov_writer.h"

namespace povvesk {

// The kinds of file a packing is written as: the include file, or one of the above.
enum class packing_format { pov, csv, xyz, vtp };

// The format a file name asks for by its extension, in any case: .csv, .xyz and
// .vtp; the include file for anything else (standard output's "-" included).
packing_format format_of_name(std::string_view name);
// The format of a name as a command line gives it ("pov", "csv", "xyz", "vtk"), or
// nothing for any other text.
std::optional<packing_format> format_named(std::string_view name);

void write_csv(std::FILE* out, std::span<const circle_type> spheres);
void write_xyz(std::FILE* out, std::span<const circle_type> spheres, const region_extent& region);
void write_vtp(std::FILE* out, std::span<const circle_type> spheres, const region_extent& region);

}  // namespace povvesk
