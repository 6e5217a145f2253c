// How the program ends from deep inside a pass: end_program unwinds to the entry,
// which closes the include file and gives the exit status. The entry is the one
// place that turns this into the process's end, so tests can run a whole pass in
// one process.
#pragma once

namespace povvesk {

struct program_exit {
  int status;
};

// Ends the program with `status`. The caller has closed graphics where it should.
[[noreturn]] void end_program(int status);

}  // namespace povvesk
