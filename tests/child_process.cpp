/*
 * Starts a program with fork and exec, waits for it against a deadline, and reads back what it
 * wrote. Captured output goes to memory files rather than pipes, so a child that writes a lot
 * never blocks for want of a reader, and reading can wait until it has ended. The exit status is
 * stored once the child is reaped; later waits and the destructor go by that stored value.
 */
#include "tests/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string_view>

using namespace std::chrono_literals;

extern char** environ;

namespace povvesk::testing {

namespace {

using steady = std::chrono::steady_clock;

// Both sides are cut at '=': "LC_*" matches "LC_ALL=C", and "TERM=xterm" matches any TERM entry.
bool named(std::string_view entry, const std::vector<std::string>& names) {
  const std::string_view name = entry.substr(0, entry.find('='));
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) {
    const std::string_view var = n.substr(0, n.find('='));
    return var.ends_with('*') ? name.starts_with(var.substr(0, var.size() - 1)) : name == var;
  });
}

std::string read_all(int fd) {
  std::string text;
  if (fd < 0) return text;
  char buf[4096];
  for (off_t at = 0;;) {
    // The child writes through the same open file description, so a plain read would move the
    // offset its next write lands at; pread leaves that alone.
    const ssize_t got = pread(fd, buf, sizeof buf, at);
    if (got <= 0) return text;
    text.append(buf, static_cast<std::size_t>(got));
    at += got;
  }
}

}  // namespace

std::vector<std::string> environment(const std::vector<std::string>& set,
                                     const std::vector<std::string>& drop) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (!named(*e, drop) && !named(*e, set)) env.emplace_back(*e);
  }
  // Added after the filtering, so a variable in both lists ends up set.
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

child::child(const command& what) {
  // Everything the child needs is made here: between fork and exec it only calls
  // what is safe there.
  std::vector<char*> argv, envp;
  for (const std::string& a : what.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : what.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  if (what.output.empty()) {
    out_fd_ = memfd_create("out", MFD_CLOEXEC);
    err_fd_ = what.captured == streams::apart ? memfd_create("err", MFD_CLOEXEC) : -1;
  }
  const std::string input = what.input.string(), output = what.output.string(),
                    cwd = what.cwd.string();
  const int keep = what.keep_fd;
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);
    // Opened before chdir, so relative input and output paths are taken from the parent's folder.
    const int in = ::open(input.c_str(), O_RDONLY);
    const int to =
        output.empty() ? out_fd_ : ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || to < 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(to, STDOUT_FILENO);
    dup2(err_fd_ >= 0 ? err_fd_ : to, STDERR_FILENO);
    // With keep 5 this closes 3 and 4, and the next call 6 and up; with keep 3 there is nothing
    // below to close.
    if (keep > 3) close_range(3, static_cast<unsigned>(keep) - 1, 0);
    close_range(keep >= 3 ? static_cast<unsigned>(keep) + 1 : 3, ~0U, 0);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // Here too, so that the group is there before anyone signals it.
  if (pid_ > 0) setpgid(pid_, pid_);
}

child::~child() {
  // Once reaped, the process id may belong to another process, so a stored status rules out
  // signalling.
  if (pid_ > 0 && !status_) {
    kill(-pid_, SIGTERM);
    if (!wait_for(5s)) {
      kill(-pid_, SIGKILL);
      wait_for(5s);
    }
  }
  for (int fd : {out_fd_, err_fd_}) {
    if (fd >= 0) ::close(fd);
  }
}

std::optional<int> child::wait_for(steady::duration limit) {
  if (pid_ <= 0 || status_) return status_;
  const steady::time_point end = steady::now() + limit;
  // Woken when the child ends; where the system has no process descriptors, every few
  // milliseconds.
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  pollfd p{ended, POLLIN, 0};
  while (!status_) {
    int raw = 0;
    const pid_t got = waitpid(pid_, &raw, WNOHANG);
    if (got == pid_) {
      // A child killed by SIGKILL (9) gives 137.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    } else if (got < 0 || steady::now() >= end) {
      break;
    } else {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - steady::now());
      // The added millisecond keeps a remainder under 1 ms from becoming a zero timeout and a busy
      // loop. Without a descriptor, poll ignores the -1 and just sleeps.
      poll(&p, 1,
           static_cast<int>(std::clamp<long long>(left.count() + 1, 1, ended >= 0 ? 1000 : 5)));
    }
  }
  if (ended >= 0) ::close(ended);
  return status_;
}

std::string child::out() const {
  return read_all(out_fd_);
}

std::string child::err() const {
  return read_all(err_fd_);
}

run_result run(const command& what, steady::duration limit) {
  run_result result;
  child c(what);
  if (!c.started()) return result;
  // At the limit the output is read while the child still runs; the destructor ends it only on
  // return.
  result.status = c.wait_for(limit).value_or(-1);
  result.out = c.out();
  result.err = c.err();
  return result;
}

}  // namespace povvesk::testing
