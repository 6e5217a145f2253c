// One packing placed as the library's pack() places it, with the caller's watcher of
// the placement: pack() hears only the give-up, the Python module looks for signals as
// well. Internal to the library and its bindings; not installed.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/command_line.h"
#include "core/settings.h"
#include "packing/packing.h"
#include "packing/pcg64.h"
#include "packing/placement.h"
#include "packing/random.h"
#include "povvesk/packing.h"

namespace povvesk {

// The core's settings of the options, in the batch run's region; bad_setting in the
// command line's words for a value out of its range.
settings settings_of(const options& o);

// The give-up as the program says it.
std::string give_up_words(int n, int tries);

// Places the packing of `o` from `seed`, told to `events` (placement.h says what they
// hear), and fills in `r`: its options and seed, then, unless the outcome says it was
// stopped, the spheres in the order placed, its figures and the generator's state
// after. bad_setting for a value out of range, before anything is placed.
template <typename Events>
placement_outcome place_into(packing_result& r, const options& o, std::uint64_t seed,
                             Events& events) {
  const settings s = settings_of(o);  // checked before anything is allocated for it
  const bool wide = o.generator == "pcg64";
  if (!wide && seed > dos_seed_max) {
    throw bad_setting("--seed " + std::to_string(seed) + ": " +
                      option_range(setting_option::seed, true));
  }
  r.settings = o;
  r.seed = seed;
  packing k(std::max(MAX_CIRCLES, static_cast<int>(s.num_circles)));
  k.config = s;
  generator gen(static_cast<std::uint16_t>(seed));
  pcg64 gen64(seed);
  const auto started = std::chrono::steady_clock::now();
  const placement_outcome outcome = wide ? place(k, gen64, events) : place(k, gen, events);
  if (outcome.stopped) return outcome;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  r.asked = outcome.asked;
  r.placed = outcome.placed;
  r.filled = outcome.filled;
  r.candidates = k.candidates;
  r.spheres.clear();
  r.spheres.reserve(static_cast<std::size_t>(outcome.placed));
  for (int i = 0; i < outcome.placed; ++i) {
    const circle_type& placed = k.c[static_cast<std::size_t>(i)];
    r.spheres.push_back({placed.x, placed.y, placed.z, placed.r});
  }
  r.generator = gen.rand_state;
  if (wide) {
    r.pcg64_state[0] = static_cast<std::uint64_t>(gen64.state() >> 64);
    r.pcg64_state[1] = static_cast<std::uint64_t>(gen64.state());
    r.pcg64_state[2] = static_cast<std::uint64_t>(gen64.increment() >> 64);
    r.pcg64_state[3] = static_cast<std::uint64_t>(gen64.increment());
  }
  return outcome;
}

}  // namespace povvesk
