/*
 * Folds the monotonic clock's seconds and nanoseconds into one 64-bit count, widening before
 * multiplying.
 */
#include "display/frame_pacer.h"

#include <ctime>

namespace povvesk::display {

std::int64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace povvesk::display
