// The run without a screen (--batch): one pass with the settings as they stand,
// asking nothing, drawing nothing and reading no input.
#pragma once

#include "control/run_state.h"

namespace povvesk {

// Places the settings' num_circles spheres in the screen's region (639 x 479) from the seed given
// or the clock, writes the include file over `name` as the write key does, and says on standard
// error how many were placed and the command that makes them again. While the placement takes
// longer than a second and standard error is a terminal, a line there shows its progress, cleared
// at the end. Returns 0, or 1 when the file cannot be opened or written (said as the interactive
// run says it). An interrupt, hangup or termination signal ends the process by that signal, the
// file as it was.
int batch_main(const char* name, run_state& state);

}  // namespace povvesk
