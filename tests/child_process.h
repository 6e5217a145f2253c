// Starting another program from a test and seeing how it ended: the one way every
// test that needs a process of its own (the program, povvesk_expect, tmux, the X
// server and its tools) starts it. The child runs in a process group of its own, so
// that whatever it starts in turn ends with it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace povvesk::testing {

// How a child ended and what it wrote.
struct run_result {
  int status = -1;  // the exit status, or 128 + the signal that ended it; -1 when it
                    // could not start, or was still going at the limit and was killed
  std::string out;  // standard output (with standard error in it, when captured as one)
  std::string err;  // standard error, when captured apart
};

// This process's environment without the variables named in `drop` (a name ending in
// '*' names all that start with what comes before it) and those that `set` gives,
// followed by `set` (NAME=VALUE words).
std::vector<std::string> environment(const std::vector<std::string>& set = {},
                                     const std::vector<std::string>& drop = {});

enum class streams {
  apart,     // standard output and error captured apart, into out and err
  together,  // both captured as one, into out, in the order they were written
};

// What to start, and with what around it.
struct command {
  std::vector<std::string> argv = {};            // argv[0] is looked for in PATH
  std::vector<std::string> env = environment();  // the whole environment
  std::filesystem::path cwd = {};                // empty: this process's folder
  std::filesystem::path input = "/dev/null";     // standard input
  std::filesystem::path output = {};  // standard output and error into this file, made anew;
                                      // empty: captured as `captured` says
  streams captured = streams::apart;
  int keep_fd = -1;  // when not -1, this descriptor stays open in the child (all others
                     // but the standard three are closed)
};

// A running child. Dropped while it still runs, it and its process group are asked to
// end (SIGTERM), and killed if they have not within seconds.
class child {
 public:
  explicit child(const command& what);
  child(const child&) = delete;
  child& operator=(const child&) = delete;
  ~child();

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The status (as in run_result) once the child has ended within `limit`; nothing
  // while it still runs.
  std::optional<int> wait_for(std::chrono::steady_clock::duration limit);

  // What it has written to the captured streams so far.
  std::string out() const;
  std::string err() const;

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1, err_fd_ = -1;  // the captured streams (anonymous files)
  std::optional<int> status_;
};

// Runs the command to its end, for at most `limit` (then it is killed).
run_result run(const command& what,
               std::chrono::steady_clock::duration limit = std::chrono::seconds(60));

}  // namespace povvesk::testing
