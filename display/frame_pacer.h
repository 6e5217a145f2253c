// When a screen shows a frame while drawing goes on. Drawing comes in calls by the
// thousand (one for every candidate of the placement), and showing a frame costs far
// more than any of them, so a frame is shown an interval after the first change since
// the last frame, and at least `share` times as long after the last frame as that one
// took to show: showing the drawing takes at most a (share + 1)th of the time, however
// slow the screen is. The clock is read only at every `calls_per_read`th call. A wait
// for input shows everything at once, outside this.
#pragma once

#include <algorithm>
#include <cstdint>

#include "display/clock.h"

namespace povvesk::display {

// Monotonic nanoseconds.
using clock_ns = std::int64_t (*)();

// The pacing of the screens: a frame at most every frame_interval_ns while drawing goes
// on (the window, whose frames cost little, twice as often), and showing at most a
// (frame_share + 1)th of the time.
inline constexpr std::int64_t frame_interval_ns = 1'000'000'000 / 30;
inline constexpr int frame_share = 19;

class frame_pacer {
 public:
  frame_pacer(std::int64_t interval_ns, int share, unsigned calls_per_read,
              clock_ns clock = monotonic_ns)
      : interval_(interval_ns),
        share_(share),
        every_(std::max(calls_per_read, 1u)),
        clock_(clock) {}

  // A drawing call that left something new to show: whether a frame is due now.
  bool due() {
    if (!started_) {
      // The first change after a frame shows an interval later, with what follows it.
      started_ = true;
      calls_left_ = every_;
      next_ = std::max(next_, clock_() + interval_);
      return false;
    }
    if (--calls_left_ != 0) return false;
    calls_left_ = every_;
    return clock_() >= next_;
  }
  // Whether a present call shows a frame: always when `urgent` (a wait for input
  // follows), else when the screen holds something new to show and a frame is due.
  // Without anything new a call costs nothing, not even a count.
  bool wants_frame(bool urgent, bool something_new) { return urgent || (something_new && due()); }
  // Shows one frame by calling `show`, and paces the next by how long it took.
  template <typename Show>
  void frame(Show&& show) {
    const std::int64_t start = clock_();
    show();
    shown(start, clock_());
  }
  // Whether a frame is due, without counting a call (for a poll between drawing calls).
  bool overdue() const { return started_ && clock_() >= next_; }
  // A frame was shown, from `start` to `end` (as the clock gives them).
  void shown(std::int64_t start, std::int64_t end) {
    next_ = end + std::max(interval_, (end - start) * share_);
    started_ = false;
  }
  std::int64_t now() const { return clock_(); }

 private:
  std::int64_t interval_;
  std::int64_t share_;
  unsigned every_;
  clock_ns clock_;
  std::int64_t next_ = 0;
  bool started_ = false;
  unsigned calls_left_ = 0;  // calls until the clock is read again
};

}  // namespace povvesk::display
