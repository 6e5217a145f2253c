/*
 * Writes a packing as a POV-Ray include file, with text formatted by one printf-like method and
 * passed to a sink that throws when a write fails. The main method writes the textures and the
 * unit object first, since the sphere lines refer to both by name. It gathers the extents while
 * writing the spheres, so the centring translate and the extent comments can only follow them. The
 * dialect comes from the kind given to the constructor, while the settings comment prints the one
 * in the packing's configuration, so callers must pass the same value for both.
 */
#include "writer/pov_writer.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/settings.h"
#include "packing/table.h"
#include "writer/include_text.h"

namespace povvesk {

void file_sink::put(const char* text, std::size_t length) {
  // A C stream may buffer, so a full count doesn't prove the text reached the file; a later flush
  // or close can still fail.
  if (std::fwrite(text, 1, length, stream_) != length) throw write_error(std::strerror(errno));
}

void stream_sink::put(const char* text, std::size_t length) {
  stream_.write(text, static_cast<std::streamsize>(length));
  if (!stream_) throw write_error("the stream refused the text");
}

// Formatted output to the include file, through a buffer on the stack where every line
// but one with an enormous number fits; a failed write ends the writing at once.
void pov_writer::out(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  // vsnprintf returns the length the whole text needs, even when it had to cut it short.
  const int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) throw write_error(std::strerror(errno));
  const auto size = static_cast<std::size_t>(length);
  // Strictly less, because the terminator needs a byte too: 511 characters fit in the buffer, 512
  // don't.
  if (size < sizeof small) {
    sink_.put(small, size);
    return;
  }
  std::string text(size + 1, '\0');
  // The first call used up the argument list, so it must be started again before the second pass.
  va_start(args, format);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  sink_.put(text.data(), size);
}

void pov_writer::write_pov_textures(int num_tex, const colour_draw& draw,
                                    const std::vector<std::uint32_t>& palette) {
  // A palette of any other size is ignored as a whole, and the draws give the colours.
  const bool own_colours = palette.size() == static_cast<std::size_t>(num_tex);
  out("\n/* --- Example texture declarations, alter them to your liking --- */\n");
  for (int t = 1; t <= num_tex; ++t) {
    out("\n");
    out("#declare %s%-2d = texture {\n", include_text::texture_name, t);
    // Drawn blue, green, red; written red, green, blue.
    double blue = draw();
    // Separate statements fix the order of the draws; as arguments of one call they could be
    // evaluated in any order, and the same seed could give other colours.
    double green = draw();
    double red = draw();
    if (own_colours) {
      const std::uint32_t colour = palette[static_cast<std::size_t>(t - 1)];
      // For example, 0xff8000 gives red 1, green 128 / 255, written as 0.501961, and blue 0.
      red = ((colour >> 16) & 0xff) / 255.0;
      green = ((colour >> 8) & 0xff) / 255.0;
      blue = (colour & 0xff) / 255.0;
    }
    if (dialect_2_0()) {
      out("  pigment {\n");
      out("    color rgb <%g,%g,%g>\n", red, green, blue);
      out("  }\n");
      out("  // normal { wrinkles, bumps, etc. }\n");
      out("  finish {\n");
      out("    ambient 0.2 diffuse 0.7\n");
      out("    specular 0.8 roughness 0.01\n");
      out("  }\n");
    } else {
      out("  color red %g green %g blue %g\n", red, green, blue);
      out("  ambient 0.2 diffuse 0.7\n");
      out("  specular 0.8 roughness 0.01\n");
    }
    out("} // veskTex%-2d\n", t);
  }
  out("\n/* --- end of texture declarations */\n");
}

void pov_writer::write_pov_veskobj() {
  out("\n/* --- Example Vesk Object Declaration --- */\n\n");
  if (dialect_2_0()) {
    out("%s\n", include_text::unit_sphere_2_0);
  } else {
    out("%s\n", include_text::unit_sphere_1_0);
  }
  out("\n/* --- end of Vesk Object Declaration */\n");
}

// t counts from 0 while the declared textures count from 1, hence t + 1. The 1.0 form separates
// vector components by spaces instead of commas.
void pov_writer::write_pov_object(double x, double y, double z, double r, int t) {
  if (dialect_2_0()) {
    out("    object { VeskObject scale <%g, %g, %g> translate <%g, %g, %g> texture "
        "{veskTex%-2d} }\n",
        r, r, r, x, y, z, t + 1);
  } else {
    out("    object { VeskObject scale <%8.4g %8.4g %8.4g> translate <%8.4g %8.4g %8.4g> "
        "texture {veskTex%-2d} }\n",
        r, r, r, x, y, z, t + 1);
  }
}

void pov_writer::write_pov_data(const packing& p, const colour_draw& draw) {
  const std::int32_t num_circles = p.config.num_circles;
  const std::int16_t num_textures = p.config.num_textures;
  const std::int16_t raytracer_kind = p.config.raytracer_kind;
  const std::int16_t constrain = p.config.constrain;
  const circle_type* const c = p.c.data();
  out("%s (version %s) %s\n", include_text::header, include_text::version, end());
  // An empty palette stands for "not in use" and leaves the drawn colours in place.
  write_pov_textures(num_textures, draw,
                     palette_in_use(p.config) ? p.config.palette : std::vector<std::uint32_t>{});
  write_pov_veskobj();
  out("\n%s\n", dialect_2_0() ? include_text::vesk_union : include_text::vesk_composite);

  double maxx_extent = 0.0, maxy_extent = 0.0, maxz_extent = 0.0, maxr_extent = 0.0;
  // Starting values that the first sphere is meant to replace; with no sphere they stand, and the
  // lengths below come out negative.
  double minx_extent = 17000000000.0, miny_extent = 17000000000.0;
  double minz_extent = 17000000000.0, minr_extent = 17000000000.0;
  for (int i = 0; i < num_circles; ++i) {
    const double x_pos = c[i].x, y_pos = c[i].y, z_pos = c[i].z, radius = c[i].r;
    // The textures are dealt out in turn. The remainder needs num_textures to be non-zero as soon
    // as there is a sphere.
    write_pov_object(x_pos, y_pos, z_pos, radius, i % num_textures);
    maxx_extent = max(x_pos + radius, maxx_extent);
    maxy_extent = max(y_pos + radius, maxy_extent);
    maxz_extent = max(z_pos + radius, maxz_extent);
    maxr_extent = max(radius, maxr_extent);
    minx_extent = min(x_pos - radius, minx_extent);
    miny_extent = min(y_pos - radius, miny_extent);
    minz_extent = min(z_pos - radius, minz_extent);
    minr_extent = min(radius, minr_extent);
  }

  // For spheres at x = 300.5 with radius 75 and x = 403 with radius 27.5, the extent runs from
  // 225.5 to 430.5: length 205, half 102.5, centre 328, so the translate gets -328.
  const double x_len = maxx_extent - minx_extent;
  const double y_len = maxy_extent - miny_extent;
  const double z_len = maxz_extent - minz_extent;
  const double half_x = x_len * 0.5;
  const double half_y = y_len * 0.5;
  const double half_z = z_len * 0.5;
  const double x_center = minx_extent + half_x;
  const double y_center = miny_extent + half_y;
  const double z_center = minz_extent + half_z;

  if (dialect_2_0()) {
    out("    translate <%g, %g, %g> %s\n", -x_center, -y_center, -z_center,
        include_text::centre_comment);
    out("%s  NOTE: In POV-Ray 2.0, auto-bounded!\n", beg());
    // The constant ends in a space, and the word completes the closing line as "} // Vesk union".
    out("%sunion\n", include_text::vesk_end);
    out("\n");
  } else {
    out("    translate <%g %g %g> %s\n", -x_center, -y_center, -z_center,
        include_text::centre_comment);
    out("%scomposite\n", include_text::vesk_end);
    out("\n");
    out("%s <-1 -1 -1> <1 1 1>\n", include_text::box_begin);
    out("    scale <%g %g %g>\n", x_len, y_len, z_len);
    out("%s\n", include_text::box_end);
    out("\n");
  }

  out("%s  Object Extents: %s\n", beg(), end());
  out("%s    Min X = %7.2g,  Y = %7.2g,  Z = %7.2g,  R = %7.2g %s\n", beg(), minx_extent,
      miny_extent, minz_extent, minr_extent, end());
  out("%s    Max X = %7.2g,  Y = %7.2g,  Z = %7.2g,  R = %7.2g %s\n", beg(), maxx_extent,
      maxy_extent, maxz_extent, maxr_extent, end());
  // Prints the packing's N, not the num_circles that bounded the loop; "Max Spheres" below shows
  // the latter. The constant already holds its comment slashes, so beg() is left out.
  out("%s %5d %s\n", include_text::objects_generated, p.N, end());
  out("%s  Textures Needed   : %5d %s\n", beg(), num_textures, end());

  out("\n\n%s ------------------------------- %s\n", beg(), end());
  out("%s POV VESK settings used to generate this file %s\n\n", beg(), end());
  // raytracer_kind and constrain count from 1 and the name tables from 0, so a value of 0 would
  // index before the table.
  out("%s Ray Tracer         = %d (%s) %s\n", beg(), raytracer_kind, tracers[raytracer_kind - 1],
      end());
  out("%s Type of Bounds     = %d (%s) %s\n", beg(), constrain, bounds[constrain - 1], end());
  out("%s Region Containing Objects:%s\n", beg(), end());
  out("%s    X from 0 to %7.2f (fixed to screen resolution) %s\n", beg(), p.config.xmax, end());
  out("%s    Y from 0 to %7.2f (fixed to screen resolution) %s\n", beg(), p.config.ymax, end());
  out("%s    Z from 0 to %7.2f (user setting of zmax) %s\n", beg(), p.config.zmax, end());
  out("%s Number of Textures = %8d %s\n", beg(), num_textures, end());
  out("%s Max Spheres        = %8d %s\n", beg(), num_circles, end());
  out("%s Min Radius         = %8.4g %s\n", beg(), p.config.min_radius, end());
  // This label also carries its own slashes, and it marks the last setting, so a setting added
  // after it would break that rule.
  out("%s         = %8.4g %s\n", include_text::max_radius, p.config.max_radius, end());
}

void write_pov_data(std::FILE* stream, const packing& p, generator& gen) {
  file_sink sink(stream);
  // The lambda holds gen by reference, so each colour draw advances the caller's generator. The
  // sink neither flushes nor closes the stream, which stays the caller's job.
  pov_writer(sink, p.config.raytracer_kind).write_pov_data(p, [&gen] {
    return gen.EvenDistribution();
  });
}

}  // namespace povvesk
