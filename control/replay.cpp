#include "control/replay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "control/screen_placement.h"
#include "display/clock.h"
#include "display/console.h"
#include "display/frame_pacer.h"
#include "display/graphics.h"

namespace povvesk {

void replay_growth(const packing& p, const placement_outcome& outcome, double seconds) {
  // What the placement showed, one event a sphere and one for giving up.
  const std::int64_t events = outcome.placed + (outcome.gave_up ? 1 : 0);
  if (seconds <= 0 || events == 0 || kbhit()) return;
  const auto length_ns = static_cast<std::int64_t>(seconds * 1e9);
  const std::int64_t frames =
      std::clamp<std::int64_t>(length_ns / display::frame_interval_ns, 1, events);

  screen_placement screen;
  std::int64_t shown = 0;  // events shown so far
  const auto show_up_to = [&](std::int64_t last) {
    for (; shown < last; ++shown) {
      if (shown < outcome.placed) {
        screen.placed(p.c[static_cast<std::size_t>(shown)], static_cast<int>(shown));
      } else {
        // The placement measured candidates for the sphere it gave up on; the last
        // left the cursor on row 3, where the message starts.
        screen.measured();
        screen.gave_up(outcome.placed, outcome.tries);
      }
    }
  };
  cleardevice();
  const std::int64_t start = display::monotonic_ns();
  for (std::int64_t frame = 1;;) {
    // Frame k shows the events up to the kth share of them, and stays until the kth
    // share of the time has passed. A screen that falls behind shows the frames due by
    // then as one.
    show_up_to(events * frame / frames);
    const std::int64_t until = start + length_ns * frame / frames;
    const std::int64_t left_ms = (until - display::monotonic_ns() + 999'999) / 1'000'000;
    if (key_within(static_cast<int>(std::max<std::int64_t>(left_ms, 0)))) break;
    if (frame == frames) return;
    const std::int64_t due = (display::monotonic_ns() - start) * frames / length_ns + 1;
    frame = std::clamp(due, frame + 1, frames);
  }
  // A key: the rest at once, so that the screen is the placement's (its last count on
  // row 1 among them) before the redraw covers it.
  show_up_to(events);
}

}  // namespace povvesk
