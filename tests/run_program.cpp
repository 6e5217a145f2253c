#include "tests/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "tests/files.h"

extern char** environ;

namespace povvesk {

namespace fs = std::filesystem;

run_result run_program(const fs::path& outfile, const std::vector<std::string>& answers,
                       const std::string& keys, const std::vector<std::string>& wrapper) {
  std::vector<std::string> args = wrapper;
  for (const char* a : {"faketime", "-f", fixed_clock, POVVESK_EXPECT_BINARY}) args.push_back(a);
  args.push_back(outfile.string());
  for (const std::string& a : answers) args.push_back("line:" + a);
  for (char k : keys) args.push_back("key:" + std::to_string(static_cast<unsigned char>(k)));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The log is kept apart from the output, whose folder may be missing or unwritable.
  static int runs = 0;
  const fs::path logs = fs::path(POVVESK_TEST_TMP) / "logs";
  fs::create_directories(logs);
  const fs::path log = logs / (std::to_string(getpid()) + "-" + std::to_string(++runs) + ".log");
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
  // faketime preloads its library ahead of a sanitized program's runtime, which the
  // runtime would refuse; the order is harmless here.
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
  if (std::getenv("ASAN_OPTIONS") == nullptr) env.push_back(asan.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&files);
  if (err != 0) throw std::runtime_error("cannot start faketime");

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
  return result;
}

fs::path make_test_dir(const std::string& name) {
  const fs::path dir = fs::path(POVVESK_TEST_TMP) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

}  // namespace povvesk
