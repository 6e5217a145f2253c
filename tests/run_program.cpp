#include "tests/run_program.h"

#include <cstdlib>
#include <stdexcept>

namespace povvesk {

namespace fs = std::filesystem;

run_result run_program(const fs::path& outfile, const std::vector<std::string>& answers,
                       const std::string& keys, const std::vector<std::string>& wrapper) {
  // The clock stands still: libfaketime preloaded, with an absolute time, into the
  // program alone (a wrapper that ran with it would leave its semaphore behind in
  // /dev/shm, since it ends by running the program in its place).
  if (std::string(POVVESK_FAKETIME_LIBRARY).empty()) {
    throw std::runtime_error("libfaketime was not found (Debian package faketime)");
  }
  std::vector<std::string> args = wrapper;
  for (const std::string& a :
       {std::string("env"), std::string("LD_PRELOAD=") + POVVESK_FAKETIME_LIBRARY,
        std::string("FAKETIME=") + fixed_clock, std::string("FAKETIME_DONT_FAKE_MONOTONIC=1"),
        std::string(POVVESK_EXPECT_BINARY), outfile.string()}) {
    args.push_back(a);
  }
  for (const std::string& a : answers) args.push_back("line:" + a);
  for (char k : keys) args.push_back("key:" + std::to_string(static_cast<unsigned char>(k)));

  // libfaketime is preloaded ahead of a sanitized program's runtime, which the
  // runtime would refuse; the order is harmless here.
  std::vector<std::string> set;
  if (std::getenv("ASAN_OPTIONS") == nullptr)
    set.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  // Never waits for ever: a run still going after the limit is killed.
  return testing::run({.argv = args,
                       .env = testing::environment(set, {"LD_PRELOAD", "FAKETIME*"}),
                       .captured = testing::streams::together},
                      std::chrono::seconds(120));
}

fs::path make_test_dir(const std::string& name) {
  std::string pattern = (fs::temp_directory_path() / ("povvesk-" + name + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  return pattern;
}

}  // namespace povvesk
