// The placement loop: one generation of the packing.
#pragma once

namespace povvesk {

// Reseeds the generator, writes the bounding record and places num_circles spheres:
// for each, candidate centres are drawn until the radius rule gives a radius within
// min_radius..max_radius; the sphere's outline is drawn, it is recorded in slot N and,
// while the screen is open, the progress line on text row 1 shows N. After bailout_max candidates
// without success it gives up, says so, and lowers num_circles to the number placed. A key pressed
// during a sphere that needs 31 or more candidates ends the program (while keyboard polling is on).
void generate_circles();
// The same generation without the reseeding, on the generator's current state; tests
// and benchmarks seed it themselves so that a packing can be repeated.
void place_circles();

// The candidates drawn by the last generation, for benchmarks.
long placement_candidates();

// Called after each sphere is recorded, with the number placed so far (N + 1); nullptr
// (the default) for none.
void set_placement_hook(void (*hook)(int placed));

// On at start. Off, the placement never polls the keyboard (a run without a screen
// reads no input), and a key pressed during it does not end the program.
void set_keyboard_polling(bool on);

// Ends the program with status 1 when a key is waiting (the key is taken); returns
// otherwise.
void exit_if_kbhit();

}  // namespace povvesk
