// The settings record: the user's settings with their defaults, the fixed try limit,
// the region's size, and the labels of the three choice settings. A value, held by
// whoever runs a packing: the dialogue edits the program's own, and a packing keeps a
// copy of the one it places with (lowering num_circles there when it gives up).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace povvesk {

struct settings {
  std::int32_t num_circles = 200;    // spheres to place; 1 to MAX_CIRCLES (MAX_BATCH_CIRCLES
                                     // in a run without a screen)
  double min_radius = 0.01;          // 0.01 to 10
  double max_radius = 75.0;          // min_radius to 75
  std::int32_t bailout_max = 12000;  // candidates per sphere before giving up (the dialogue
                                     // keeps 12000; a run without a screen takes 1 to 10^8)
  std::int16_t num_textures = 1;     // 1 or more
  std::int16_t raytracer_kind = 1;   // 1 POV-Ray 2.0, 2 POV-Ray 1.0
  std::int16_t distMethod = 1;       // 1 even, 2 and 3 bell-shaped from 5 and 10 draws
  double zmax = 0.0;                 // depth of the region; 0 or more
  std::int16_t constrain = 1;        // type of bounds, 1 to 3
  double xmax = 0.0;                 // region width: the screen's largest x
  double ymax = 0.0;                 // region height: the screen's largest y
  double fill = 0.0;  // a run without a screen: stop once the spheres fill this fraction of
                      // the region (0 < fill < 1); 0, no such target

  // The textures' colours as 0xrrggbb, in the order of the textures; empty: the
  // colours are drawn. The include file takes them only while there is one a texture.
  std::vector<std::uint32_t> palette;
};

// Whether the include file's textures take the palette's colours.
inline bool palette_in_use(const settings& s) {
  return !s.palette.empty() && s.palette.size() == static_cast<std::size_t>(s.num_textures);
}

inline constexpr const char* tracers[2] = {"POV-Ray v2.0", "POV-Ray v1.0"};
inline constexpr const char* disttypes[3] = {"Even (Random) Distribution",
                                             "Gaussian Distribution,  5 samples",
                                             "Gaussian Distribution, 10 Samples"};
inline constexpr const char* bounds[3] = {"centers constrained to rectangular region",
                                          "objects constrained to rectangular region",
                                          "objects constrained to spherical region"};

}  // namespace povvesk
