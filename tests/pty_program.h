// The built program on a pseudo-terminal of the test's own, with no multiplexer
// between: the test writes what the terminal would send, in the writes it chooses, and
// reads everything the program writes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace povvesk::testing {

class pty_program {
 public:
  // Starts `binary` with `args` on a terminal of cols x rows, away from any desktop,
  // with `env` (NAME=VALUE) set; POVVESK_PICTURE is unset unless `env` sets it.
  pty_program(const std::string& binary, const std::vector<std::string>& args,
              const std::vector<std::string>& env, int cols = 80, int rows = 25) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string slave_name = ptsname(master_);
    pid_ = fork();
    if (pid_ != 0) return;
    setsid();
    const int slave = open(slave_name.c_str(), O_RDWR);
    if (slave < 0) _exit(126);
    ioctl(slave, TIOCSCTTY, 0);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(slave, TIOCSWINSZ, &size);
    for (int fd : {0, 1, 2}) dup2(slave, fd);
    close(master_);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "POVVESK_PICTURE", "COLORTERM"}) {
      unsetenv(name);
    }
    for (const std::string& e : env) {
      const std::size_t eq = e.find('=');
      setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  pty_program(const pty_program&) = delete;
  pty_program& operator=(const pty_program&) = delete;
  ~pty_program() {
    if (pid_ > 0 && status_ == -1) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool started() const { return pid_ > 0; }
  // Everything the program has written so far.
  const std::string& shown() const { return shown_; }

  // Reads what the program writes until `text` shows after position `from` of
  // everything written, or the program ends, or a minute passes; whether it showed.
  bool read_until(const std::string& text, std::size_t from = 0) {
    for (int waited = 0; waited < 600 && shown_.find(text, from) == std::string::npos;) {
      if (!pump()) ++waited;
      if (closed_) break;
    }
    return shown_.find(text, from) != std::string::npos;
  }

  // Sends the bytes in one write, as a terminal sends a key's sequence.
  bool send(const std::string& bytes) {
    return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

  // The exit status once the program has ended (reading what it still writes), or -1
  // when it has not within `seconds`; 128 + the signal that ended it.
  int wait_exit(int seconds = 60) {
    for (int i = 0; i < seconds * 10 && status_ == -1; ++i) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      } else if (!pump()) {
        ++i;
      }
    }
    return status_;
  }

 private:
  // Reads what is written within 100 ms; false when nothing came.
  bool pump() {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) return false;
    char buf[4096];
    const ssize_t got = read(master_, buf, sizeof buf);
    if (got <= 0) {
      closed_ = true;  // the program has ended and the terminal with it
      poll(nullptr, 0, 100);
      return false;
    }
    shown_.append(buf, static_cast<std::size_t>(got));
    return true;
  }

  bool closed_ = false;
  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string shown_;
};

}  // namespace povvesk::testing
