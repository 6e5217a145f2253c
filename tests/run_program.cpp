#include "tests/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "tests/files.h"

extern char** environ;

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
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The log is kept apart from the output, whose folder may be missing or unwritable,
  // and removed once read.
  std::string log = (fs::temp_directory_path() / "povvesk-run-XXXXXX").string();
  const int log_fd = mkstemp(log.data());
  if (log_fd < 0) throw std::runtime_error("cannot make a log file");
  ::close(log_fd);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
  // libfaketime is preloaded ahead of a sanitized program's runtime, which the
  // runtime would refuse; the order is harmless here.
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry = *e;
    if (!entry.starts_with("LD_PRELOAD=") && !entry.starts_with("FAKETIME")) {
      vars.emplace_back(entry);
    }
  }
  if (std::getenv("ASAN_OPTIONS") == nullptr) {
    vars.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  }
  std::vector<char*> env;
  for (std::string& v : vars) env.push_back(v.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&files);
  if (err != 0) {
    fs::remove(log);
    throw std::runtime_error("cannot start " + args[0]);
  }

  // Never waits for ever: a run still going after the limit is killed and counts as
  // ended by SIGKILL.
  run_result result;
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.output = testing::read_file(log);
  fs::remove(log);
  return result;
}

fs::path make_test_dir(const std::string& name) {
  std::string pattern = (fs::temp_directory_path() / ("povvesk-" + name + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  return pattern;
}

}  // namespace povvesk
