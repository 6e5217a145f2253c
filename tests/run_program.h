// Runs the whole program as a child process on the scripted screen (povvesk_expect),
// with the clock fixed so that the packing is known, and collects its exit status
// and what it printed. For faults that need a process of their own around the
// program (a size limit, a mount namespace) but no terminal.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/child_process.h"

namespace povvesk {

using testing::run_result;

// The calendar time every run sees (libfaketime, frozen).
inline constexpr const char* fixed_clock = "2026-01-01 00:00:00";

// Runs the program with `outfile` as its argument, the answer lines in order and
// then the keys in `keys`, one per wait for a key. `wrapper` is a command line
// that the run goes through (prlimit with its options, for instance). Its standard
// output and error come together in the result's `out`.
run_result run_program(const std::filesystem::path& outfile,
                       const std::vector<std::string>& answers, const std::string& keys,
                       const std::vector<std::string>& wrapper = {});

// A fresh, empty folder of its own for one test's files, under the temporary folder;
// the test removes it.
std::filesystem::path make_test_dir(const std::string& name);

}  // namespace povvesk
