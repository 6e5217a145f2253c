// The program's entry and main loop.
#pragma once

namespace povvesk {

// The whole program: checks the command line (or answers --help, -h, --version),
// opens the output file (created when missing, an existing one left as it is until
// the write key), starts the graphics screen and runs passes of dialogue, placement,
// redraw and one key until the user writes or quits. Returns the exit status.
int program_main(int argc, char** argv);

// Starts the graphics screen, or reports the error through gerror.
void init_graphics();
// Reports a graphics start-up error, waits for a key and ends with status 1.
[[noreturn]] void gerror(int errorcode);

// Draws every placed sphere as a disc filled in a colour chosen by its radius; leaves
// N at num_circles.
void redraw();

// What a pass shows after its placement: the packing sorted and redrawn, the bell and
// the prompt on row 3, and the frame along the screen's edges.
void show_packing();

// The order of the finished packing: farthest first (z descending), then larger
// radius first, then x and y ascending; the redraw then paints nearer discs over
// farther ones. A total order on the records, so the file never depends on the sort.
int sort_function(const void* a, const void* b);

}  // namespace povvesk
