// The program's entry and main loop.
#pragma once

#include "packing/packing.h"
#include "packing/random.h"

namespace povvesk {

// The whole program: reads the command line (options.h; or answers --help, -h,
// --version), opens the output file (created when missing, an existing one left as it
// is until the write key), starts the graphics screen and runs passes of dialogue,
// placement, redraw and one key until the user writes or quits; with --batch, one
// pass without a screen (batch.h). Returns the exit status.
int program_main(int argc, char** argv);

// Writes the include file of the packing over the file at `name` as it is now
// (replace_output), its colours drawn from `gen`: true when all of it is there, else
// false with errno telling why and the file as it was.
bool write_packing(const char* name, const packing& p, generator& gen);
// Where the "Can't open" and "Can't write" messages go: standard output (at start),
// or standard error, for a run whose standard output may be the packing itself.
void say_messages_on_standard_error(bool on);
// The "Can't open" message for `name`, and the system's `reason` on standard error.
void report_open_error(const char* name, int reason);
// Says how the write went, on the way out: when not `written`, the "Can't write"
// message (see say_messages_on_standard_error) and the system's `reason` on standard error; then,
// on standard error, the pass's count and the command that makes it again.
void report_write(const char* name, bool written, int reason);
// Whether report_write gives that last line (on at start). The web page, whose standard
// error is for faults, turns it off and offers again_options() its own way.
void show_again_line(bool on);

// Starts the graphics screen, or reports the error through gerror.
void init_graphics();
// Reports a graphics start-up error, waits for a key and ends with status 1.
[[noreturn]] void gerror(int errorcode);

// Draws every placed sphere as a disc filled in a colour chosen by its radius; leaves
// N at num_circles.
void redraw(packing& p);

// What a pass shows after its placement: the packing sorted and redrawn, the bell and
// the prompt on row 3, and the frame along the screen's edges.
void show_packing(packing& p);

}  // namespace povvesk
