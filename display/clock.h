// The clocks the screens read: monotonic time, in nanoseconds or milliseconds, and a
// coarse one that costs no system call, for polls made many times a millisecond.
#pragma once

#include <cstdint>

namespace povvesk::display {

std::int64_t monotonic_ns();
std::int64_t monotonic_ms();
// Monotonic nanoseconds to within a few milliseconds.
std::int64_t coarse_ns();

}  // namespace povvesk::display
