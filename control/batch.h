// The run without a screen (--batch): one pass with the settings as they stand,
// asking nothing, drawing nothing and reading no input.
#pragma once

#include "control/options.h"
#include "control/run_state.h"

namespace povvesk {

// Places the settings' num_circles spheres in the screen's region (639 x 479, or the width and
// height of the options) from the seed given or one from the system's random source, with the DOS
// generator or pcg64, until all are placed, the fill target is reached or a sphere finds no room;
// writes the file over `name` in the format of the options or of its name (the include file as the
// write key does, the others in the order placed) and says on standard error how many were placed
// and the command that makes them again, after the packing's figures with --stats. While the
// placement takes longer than a second and standard error is a terminal, a line there shows its
// progress, cleared at the end. Returns 0; 3 when a sphere found no room (the file written with
// those placed); 1 when the file (or the figures' file) cannot be opened or written (said as the
// interactive run says it). An interrupt, hangup or termination signal ends the process by that
// signal, the file as it was.
int batch_main(const char* name, run_state& state, const run_options& options);

}  // namespace povvesk
