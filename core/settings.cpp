/*
 * Keeps the numeric settings as variables of the namespace, all given their defaults by
 * reset_settings, which runs once during static initialisation and can be called again to return
 * to them.
 */
#include "core/settings.h"

namespace povvesk {

std::int32_t num_circles;
double min_radius;
double max_radius;
std::int16_t bailout_max;
std::int16_t num_textures;
std::int16_t raytracer_kind;
std::int16_t distMethod;
double zmax;
std::int16_t constrain;

std::int32_t N;
double xmax;
double ymax;
std::FILE* fpout = nullptr;

// The choice settings count from 1, so a label sits at the value less one: raytracer_kind 1 is
// tracers[0].
const char* const tracers[2] = {"POV-Ray v2.0", "POV-Ray v1.0"};
const char* const disttypes[3] = {"Even (Random) Distribution", "Gaussian Distribution,  5 samples",
                                  "Gaussian Distribution, 10 Samples"};
const char* const bounds[3] = {"centers constrained to rectangular region",
                               "objects constrained to rectangular region",
                               "objects constrained to spherical region"};

// Leaves fpout alone, so a file open at the time stays open.
void reset_settings() {
  num_circles = 200;
  min_radius = 0.01;
  max_radius = 75.0;
  bailout_max = 12000;
  num_textures = 1;
  raytracer_kind = 1;
  distMethod = 1;
  zmax = 0.0;
  constrain = 1;
  N = 0;
  xmax = 0.0;
  ymax = 0.0;
}

namespace {
// Static initialisation gives the defaults before main runs.
const bool defaults_set = (reset_settings(), true);
}  // namespace

}  // namespace povvesk
