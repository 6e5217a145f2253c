#include "control/dialogue.h"

#include <algorithm>
#include <cstdint>

#include "control/answers.h"
#include "control/ending.h"
#include "core/settings.h"
#include "display/console.h"
#include "display/graphics.h"
#include "packing/table.h"

namespace povvesk {

namespace {

constexpr int buf_size = 200;

// Reads one answer line into buf. The end of input ends the program: nothing more can
// be answered, and a pass without answers would run forever.
void read_answer(char (&buf)[buf_size]) {
  if (!con_gets(buf, sizeof buf)) {
    closegraph();
    end_program(1);
  }
}

// The conversion result is ignored because a failed one leaves the setting alone. A number out of
// range is stored as it is, so the caller must clamp afterwards.
void read_int(char (&buf)[buf_size], std::int16_t& setting) {
  read_answer(buf);
  convert_int(buf, setting);
}

// The number of spheres is held in 32 bits (a run without a screen places up to
// MAX_BATCH_CIRCLES), but the dialogue converts its answer as a 16-bit number, as it
// does every other count; the caller clamps it to 1..MAX_CIRCLES.
void read_count(char (&buf)[buf_size], std::int32_t& setting) {
  std::int16_t answer = static_cast<std::int16_t>(std::min<std::int32_t>(setting, INT16_MAX));
  read_int(buf, answer);
  setting = answer;
}

void read_double(char (&buf)[buf_size], double& setting) {
  read_answer(buf);
  convert_double(buf, setting);
}

void title() {
  con_printf("\nPOV VESK - Generate Osculating Objects\n\n");
  con_printf("Press <Return> to keep same values\n");
  con_printf("Current values shown in []\n");
}

// The array's size sets the number of choices; label k is shown as choice k + 1.
template <int n>
void menu(const char* const (&labels)[n], int current) {
  for (int k = 0; k < n; ++k) con_printf("%-d=%s\n", k + 1, labels[k]);
  con_printf("Choice [%-d] : ", current);
}

}  // namespace

// The BIOS-style call takes the row before the column.
void movetoxy(int x, int y) {
  bios_set_cursor(0, y, x);
}

void get_user_input(settings& s) {
  char buf[buf_size] = "";
  auto& [num_circles, min_radius, max_radius, bailout_max, num_textures, raytracer_kind, distMethod,
         zmax, constrain, xmax, ymax] = s;
  (void)bailout_max;

  xmax = getmaxx();
  ymax = getmaxy();
  movetoxy(0, 0);
  title();

  con_printf("\nEnter Ray Tracer\n");
  menu(tracers, raytracer_kind);
  read_int(buf, raytracer_kind);
  if (raytracer_kind == 0) {
    closegraph();
    end_program(0);
  }
  if (raytracer_kind < 1 || raytracer_kind > 2) raytracer_kind = 1;

  con_printf("\nEnter Type of Bounds\n");
  menu(bounds, constrain);
  read_int(buf, constrain);
  if (constrain < 1 || constrain > 3) constrain = 1;

  con_printf("\nRegion Containing Spheres:\n");
  con_printf("   X from 0 to %-3g (fixed to screen resolution)\n", xmax);
  con_printf("   Y from 0 to %-3g (fixed to screen resolution)\n", ymax);
  con_printf("   Z from 0 to zmax (user set)\n");
  con_printf("Enter zmax (depth of region ) [%-g] : ", zmax);
  read_double(buf, zmax);
  if (zmax < 0) zmax = 0;

  cleardevice();
  movetoxy(0, 0);
  title();

  con_printf("\nEnter Number Textures [%-d] : ", num_textures);
  read_int(buf, num_textures);
  if (num_textures < 1) num_textures = 1;

  con_printf("\nEnter Max Spheres (%d-%d) [%-d] : ", 1, MAX_CIRCLES, num_circles);
  read_count(buf, num_circles);
  if (num_circles < 1) num_circles = 1;
  if (num_circles > MAX_CIRCLES) num_circles = MAX_CIRCLES;

  con_printf("\nEnter Min Radius (0.01-10) [%-7.4lf] : ", min_radius);
  read_double(buf, min_radius);
  if (min_radius < 0.01) min_radius = 0.01;
  if (min_radius > 10) min_radius = 10;

  con_printf("\nEnter Max Radius (1-100) [%-4lf] : ", max_radius);
  read_double(buf, max_radius);
  if (max_radius < min_radius) max_radius = min_radius;
  if (max_radius > 75) max_radius = 75;

  con_printf("\nEnter Distribution Type\n");
  menu(disttypes, distMethod);
  read_int(buf, distMethod);
  if (distMethod < 1 || distMethod > 3) distMethod = 1;
}

}  // namespace povvesk
