#include "packing/placement.h"

#include <cstdint>

#include "core/ending.h"
#include "core/settings.h"
#include "display/console.h"
#include "display/graphics.h"
#include "packing/radius.h"
#include "packing/random.h"
#include "packing/sphere_index.h"
#include "packing/table.h"

namespace povvesk {

namespace {
long candidates = 0;
void (*placement_hook)(int placed) = nullptr;
bool keyboard_polling = true;

// Draws a fraction as DoDistribution does, from a copy of the generator's state that
// the caller keeps in a register: the even distribution's draws then follow one another
// without a trip through memory for the state. The copy is written back at once, so the
// generator's state is always that of the draws made.
inline double draw_fraction(std::uint32_t& state) {
  if (distMethod == 2 || distMethod == 3) {
    const double f = DoDistribution();
    state = rand_state;
    return f;
  }
  const double f = next_value(state) / 32767.0;
  rand_state = state;
  return f;
}
}  // namespace

void set_placement_hook(void (*hook)(int placed)) {
  placement_hook = hook;
}

void set_keyboard_polling(bool on) {
  keyboard_polling = on;
}

long placement_candidates() {
  return candidates;
}

void exit_if_kbhit() {
  if (!kbhit()) return;
  getch();
  closegraph();
  end_program(1);
}

void generate_circles() {
  randomize();
  place_circles();
}

void place_circles() {
  c[table_slots] = {xmax / 2, ymax / 2, zmax / 2, min(xmax, ymax) * 0.5};
  reset_sphere_index();
  candidates = 0;

  for (N = 0; N < num_circles; ++N) {
    int bailout = 0;
    double x_pos, y_pos, z_pos, radius;
    bool acceptable;
    std::uint32_t state = rand_state;
    do {
      x_pos = draw_fraction(state) * xmax;
      y_pos = draw_fraction(state) * ymax;
      z_pos = zmax > 0 ? draw_fraction(state) * zmax : 0.0;
      radius = new_radius(x_pos, y_pos, z_pos);
      ++bailout;
      ++candidates;
      // The keyboard is polled after the 31st candidate and every 32nd after it.
      if ((bailout & 31) == 31 && keyboard_polling) exit_if_kbhit();
      acceptable = min_radius <= radius && radius <= max_radius;
    } while (!acceptable && bailout < bailout_max);

    if (!acceptable) {
      con_printf("\nERROR! couldn't place circle #%d after %d tries... giving up.\n", N, bailout);
      num_circles = N;
      return;
    }
    // Recorded and listed first, then drawn: nothing looks at the screen in between, and
    // the outline's writes to the picture then go on while the next candidates are judged.
    c[N] = {x_pos, y_pos, z_pos, radius};
    add_to_sphere_index(N);
    circle(static_cast<int>(x_pos), static_cast<int>(y_pos), static_cast<int>(radius));
    // Without a screen the progress line would go to standard output, one line and one
    // flush for every sphere; a run that draws nothing shows its progress its own way.
    if (console_on_screen()) {
      gotoxy(1, 1);
      con_printf("%4d Units\r", N);
    }
    if (placement_hook) placement_hook(N + 1);
  }
}

}  // namespace povvesk
