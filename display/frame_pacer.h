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
