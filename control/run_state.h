// The program's state for one run: the settings the dialogue shows and edits, the
// seed the first pass takes, and the generator of the passes. Owned by the entry for
// the length of a run, so that a run in the same process (the web page's) starts
// afresh.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

#include "core/settings.h"
#include "packing/random.h"

namespace povvesk {

struct run_state {
  settings config;
  std::optional<std::uint16_t> next_seed;  // the next pass's seed in place of the clock's
  std::uint16_t seed = 0;                  // the seed the last pass took
  generator gen;
  double grow_seconds = 0;  // how long the growth is shown again after a placement; 0: not

  // Seeds the generator for a pass: from the calendar clock, the low 16 bits of the
  // seconds since 1970, or once from next_seed.
  void randomize() {
    seed = next_seed ? *next_seed : static_cast<std::uint16_t>(std::time(nullptr));
    next_seed.reset();
    gen.srand(seed);
  }
};

}  // namespace povvesk
