// What the benchmark's process has used so far: processor time and peak memory.
#pragma once

#include <sys/resource.h>

#include <ctime>

namespace povvesk::bench {

// Processor seconds of the whole process, its own work and the system's for it.
inline double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The largest resident set the process has had, in MiB.
inline double peak_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024;  // kilobytes on Linux
}

}  // namespace povvesk::bench
