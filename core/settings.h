// The settings record: the user's settings with their defaults, the fixed try
// limit, the region's size, the shared sphere counter, the output stream and the
// labels of the three choice settings. The dialogue is the one place that sets
// them; the placement lowers num_circles when it gives up.
#pragma once

#include <cstdint>
#include <cstdio>

namespace povvesk {

extern std::int32_t num_circles;     // spheres to place; 1 to MAX_CIRCLES (MAX_BATCH_CIRCLES
                                     // in a run without a screen)
extern double min_radius;            // 0.01 to 10
extern double max_radius;            // min_radius to 75
extern std::int16_t bailout_max;     // candidates per sphere before giving up; 12000
extern std::int16_t num_textures;    // 1 or more
extern std::int16_t raytracer_kind;  // 1 POV-Ray 2.0, 2 POV-Ray 1.0
extern std::int16_t distMethod;      // 1 even, 2 and 3 bell-shaped from 5 and 10 draws
extern double zmax;                  // depth of the region; 0 or more
extern std::int16_t constrain;       // type of bounds, 1 to 3

extern std::int32_t N;    // the shared sphere counter and index
extern double xmax;       // region width: the screen's largest x
extern double ymax;       // region height: the screen's largest y
extern std::FILE* fpout;  // the include file

extern const char* const tracers[2];
extern const char* const disttypes[3];
extern const char* const bounds[3];

// Puts every setting back to its default (the program does this once, at start).
void reset_settings();

}  // namespace povvesk
