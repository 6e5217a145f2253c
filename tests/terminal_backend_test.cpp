// The terminal backend's own table: the curses key codes and the keys they stand for;
// and the program on a pseudo-terminal that answers its questions late.
#include "display/terminal_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#define NCURSES_NOMACROS 1
#include <curses.h>

namespace povvesk::display::terminal {
namespace {

TEST(CursesKeys, StandForTheirKeys) {
  struct {
    int key;
    named_key named;
  } cases[] = {
      {KEY_UP, named_key::up},
      {KEY_DOWN, named_key::down},
      {KEY_LEFT, named_key::left},
      {KEY_RIGHT, named_key::right},
      {KEY_HOME, named_key::home},
      {KEY_A1, named_key::home},  // the keypad's corners
      {KEY_END, named_key::end},
      {KEY_C1, named_key::end},
      {KEY_PPAGE, named_key::page_up},
      {KEY_A3, named_key::page_up},
      {KEY_NPAGE, named_key::page_down},
      {KEY_C3, named_key::page_down},
      {KEY_B2, named_key::centre},
      {KEY_IC, named_key::insert},
      {KEY_DC, named_key::del},
      {KEY_BTAB, named_key::back_tab},
      {KEY_F(1), named_key::f1},
      {KEY_F(10), named_key::f10},
      {KEY_F(12), named_key::f12},
      {KEY_ENTER, named_key::enter},
      {KEY_BACKSPACE, named_key::backspace},
      // Not keys: the program never sees them.
      {KEY_RESIZE, named_key::none},
      {KEY_MOUSE, named_key::none},
      {KEY_F(13), named_key::none},
  };
  for (const auto& c : cases) EXPECT_EQ(key_for_curses(c.key), c.named) << c.key;
}

}  // namespace
}  // namespace povvesk::display::terminal

// The program on a pseudo-terminal that answers none of the start's questions until
// the first prompt shows, and then answers them late, just before the user's answer:
// the late answer is no typing, so the answer 0 ends the program (status 0) at once.
// Were the answer taken as typed, the line would be unusable, keep the current value
// and go on to the next prompt.
TEST(LateAnswers, AreNotTakenForTyping) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave_name = ptsname(master);
  char dir_pattern[] = "/tmp/povvesk-late-XXXXXX";
  ASSERT_NE(mkdtemp(dir_pattern), nullptr);
  const std::string dir = dir_pattern;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    const int slave = open(slave_name.c_str(), O_RDWR);
    if (slave < 0) _exit(126);
    ioctl(slave, TIOCSCTTY, 0);
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    ioctl(slave, TIOCSWINSZ, &size);
    for (int fd : {0, 1, 2}) dup2(slave, fd);
    close(master);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("POVVESK_PICTURE");
    setenv("TERM", "xterm", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execl(POVVESK_BINARY, "povvesk", (dir + "/late.inc").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Everything the program writes, read as it comes, until one of `texts` shows or it
  // ends.
  std::string shown;
  const auto read_until = [&](std::initializer_list<const char*> texts) {
    const auto seen = [&] {
      for (const char* t : texts) {
        if (shown.find(t) != std::string::npos) return true;
      }
      return false;
    };
    for (int waited = 0; waited < 600 && !seen();) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 100) == 0) {
        ++waited;
        continue;
      }
      char buf[4096];
      const ssize_t got = read(master, buf, sizeof buf);
      if (got <= 0) break;
      shown.append(buf, static_cast<std::size_t>(got));
    }
    return seen();
  };
  const bool prompted = read_until({"Choice [1] :"});
  EXPECT_TRUE(prompted) << shown;
  const std::string late = "\x1b[?62;4c0\r";
  if (prompted) {
    EXPECT_EQ(write(master, late.data(), late.size()), static_cast<ssize_t>(late.size()));
    // The way out (the terminal's own screen back), or the next prompt.
    read_until({"\x1b[?1049l", "Type of Bounds"});
  }
  int status = -1;
  const bool went_on = shown.find("Type of Bounds") != std::string::npos;
  for (int i = 0; i < 600 && !went_on && waitpid(pid, &status, WNOHANG) == 0; ++i) {
    poll(nullptr, 0, 100);
  }
  if (status == -1 || !WIFEXITED(status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the program did not end at the answer 0:\n"
      << shown;
  std::filesystem::remove_all(dir);
}
