/*
 * Reads the system's clocks, joining seconds and nanoseconds into one 64-bit count.
 */
#include "display/clock.h"

#include <ctime>

namespace povvesk::display {

namespace {

std::int64_t read_ns(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  // Widened before the multiplication, which would overflow a 32-bit time_t from 3 seconds on.
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

std::int64_t monotonic_ns() {
  return read_ns(CLOCK_MONOTONIC);
}

std::int64_t monotonic_ms() {
  // Rounds down: 1999999 ns gives 1 ms.
  return monotonic_ns() / 1'000'000;
}

std::int64_t coarse_ns() {
#ifdef CLOCK_MONOTONIC_COARSE
  return read_ns(CLOCK_MONOTONIC_COARSE);
#else
  return read_ns(CLOCK_MONOTONIC);
#endif
}

}  // namespace povvesk::display
