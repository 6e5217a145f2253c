// The terminal backend's own table: the curses key codes and the keys they stand for;
// the program on a pseudo-terminal that sends keys' sequences each at once followed by
// a key; and on one that answers its questions late.
#include "display/terminal/terminal_backend.h"
#include "display/terminal/curses_keys.h"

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
#include <vector>

#include "tests/pty_program.h"

#define NCURSES_NOMACROS 1
#include <curses.h>

namespace povvesk::display::terminal {
namespace {

TEST(CursesKeys, StandForTheirKeys) {
  struct {
    int key;
    key_event event;
  } cases[] = {
      {KEY_UP, pressed(named_key::up)},
      {KEY_DOWN, pressed(named_key::down)},
      {KEY_LEFT, pressed(named_key::left)},
      {KEY_RIGHT, pressed(named_key::right)},
      {KEY_HOME, pressed(named_key::home)},
      {KEY_A1, pressed(named_key::home)},  // the keypad's corners
      {KEY_END, pressed(named_key::end)},
      {KEY_C1, pressed(named_key::end)},
      {KEY_PPAGE, pressed(named_key::page_up)},
      {KEY_A3, pressed(named_key::page_up)},
      {KEY_NPAGE, pressed(named_key::page_down)},
      {KEY_C3, pressed(named_key::page_down)},
      {KEY_B2, pressed(named_key::centre)},
      {KEY_IC, pressed(named_key::insert)},
      {KEY_DC, pressed(named_key::del)},
      {KEY_BTAB, pressed(named_key::back_tab)},
      {KEY_F(1), pressed(named_key::f1)},
      {KEY_F(10), pressed(named_key::f10)},
      {KEY_F(12), pressed(named_key::f12)},
      {KEY_ENTER, pressed(named_key::enter)},
      {KEY_BACKSPACE, pressed(named_key::backspace)},
      // With modifiers, as terminfo names them.
      {KEY_SLEFT, pressed(named_key::left, mod_shift)},
      {KEY_SR, pressed(named_key::up, mod_shift)},
      {KEY_SDC, pressed(named_key::del, mod_shift)},
      {KEY_F(17), pressed(named_key::f5, mod_shift)},
      {KEY_F(25), pressed(named_key::f1, mod_ctrl)},
      {KEY_F(48), pressed(named_key::f12, mod_ctrl | mod_shift)},
      {KEY_F(49), pressed(named_key::f1, mod_alt)},
      // Keys the program has no code for: one key still.
      {KEY_F(0), pressed(named_key::other)},
      {KEY_SUSPEND, pressed(named_key::other)},
      {KEY_PRINT, pressed(named_key::other)},
      // Not keys: the program never sees them.
      {KEY_RESIZE, pressed(named_key::none)},
      {KEY_MOUSE, pressed(named_key::none)},
  };
  for (const auto& c : cases) {
    const key_event e = key_for_curses(c.key);
    EXPECT_EQ(e.key, c.event.key) << c.key;
    EXPECT_EQ(e.mods, c.event.mods) << c.key;
  }
}

}  // namespace
}  // namespace povvesk::display::terminal

// A scratch folder of the test's own, removed however the test ends.
struct scratch {
  std::string dir;
  explicit scratch(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) dir = pattern;
  }
  ~scratch() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

// What a terminal sends for a key, in one write with the key typed after it, in a
// terminal type and locale: at a line, the sequence is one key that types nothing, so
// "0" and Enter after it end the program at once (status 0); at the one-key prompt it
// is one key that is neither W nor Q, so another pass starts, whose first prompt then
// takes the "0" and Enter. Were the sequence taken as several keys, its characters
// would make the answer unusable and the dialogue go on; were it to swallow the key
// after it, or end the input, the program would wait or end with status 1.
struct sent_key {
  std::string name;
  std::string bytes;
  std::string term, locale;
  bool at_key_prompt;
};

void PrintTo(const sent_key& k, std::ostream* os) {
  *os << k.name;
}

class SentKeys : public ::testing::TestWithParam<sent_key> {};

TEST_P(SentKeys, AreOneKeyAndLeaveTheNextKey) {
  const sent_key& k = GetParam();
  const scratch folder("povvesk-keys");
  ASSERT_FALSE(folder.dir.empty());
  const std::string& dir = folder.dir;
  {
    povvesk::testing::pty_program run(
        POVVESK_BINARY, {dir + "/keys.inc"},
        {"TERM=" + k.term, "LC_ALL=" + k.locale,
         "POVVESK_PICTURE=" + std::string(k.locale == "C" ? "cells" : "symbols")});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.read_until("Choice [1] :")) << run.shown();
    if (k.at_key_prompt) {
      // A small pass, its answers typed ahead: five spheres, the other answers kept.
      // The bell rings before the prompt for the key.
      ASSERT_TRUE(run.send("\r\r\r\r5\r\r\r\r"));
      ASSERT_TRUE(run.read_until("\a")) << run.shown();
    }
    const std::size_t from = run.shown().size();
    ASSERT_TRUE(run.send(k.bytes + "0\r"));
    // (It ends within milliseconds; a program that waits for more is given up sooner.)
    EXPECT_EQ(run.wait_exit(20), 0) << "the program did not end at the answer 0:\n"
                                    << run.shown().substr(from);
    EXPECT_EQ(run.shown().find("Type of Bounds", from), std::string::npos)
        << "the dialogue went on:\n"
        << run.shown().substr(from);
  }
}

std::vector<sent_key> sent_keys() {
  const struct {
    const char* name;
    const char* bytes;
  } sequences[] = {
      {"CtrlRight", "\x1b[1;5C"},
      {"ShiftUp", "\x1b[1;2A"},
      {"ShiftF5", "\x1b[15;2~"},
      {"ShiftTab", "\x1b[Z"},
      {"F1", "\x1bOP"},
      {"LinuxF1", "\x1b[[A"},
      {"PasteStart", "\x1b[200~"},
      {"DeviceAttributes", "\x1b[?62;4c"},
      {"AltX", "\x1bx"},
      {"UnknownSS3", "\x1bOx"},
  };
  const struct {
    const char* name;
    const char* term;
    const char* locale;
  } terminals[] = {
      {"Xterm256Utf8", "xterm-256color", "C.UTF-8"},  // curses knows xterm's modified keys
      {"LinuxUtf8", "linux", "C.UTF-8"},              // ...and not the Linux console's
      {"XtermC", "xterm", "C"},
  };
  std::vector<sent_key> out;
  for (bool at_key : {false, true}) {
    const std::string where = at_key ? "AtKeyPrompt" : "InALine";
    for (const auto& t : terminals) {
      for (const auto& q : sequences) {
        out.push_back({std::string(q.name) + where + t.name, q.bytes, t.term, t.locale, at_key});
      }
    }
    // A character beyond ASCII: one key in UTF-8; without UTF-8 each byte is one.
    // (In a line it types one character, taken back with Backspace.)
    const std::string back = at_key ? "" : "\x7f";
    out.push_back({"EAcuteUtf8" + where, "\xc3\xa9" + back, "xterm-256color", "C.UTF-8", at_key});
    out.push_back({"NoBreakSpaceUtf8" + where, "\xc2\xa0" + back, "linux", "C.UTF-8", at_key});
    out.push_back({"ByteE9C" + where, "\xe9" + back, "xterm", "C", at_key});
    out.push_back({"ByteBDC" + where, "\xbd" + back, "linux", "C", at_key});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Terminal, SentKeys, ::testing::ValuesIn(sent_keys()),
                         [](const ::testing::TestParamInfo<sent_key>& i) { return i.param.name; });

// A way of drawing the picture the program does not know: one line says which it
// takes, before the screen is taken, and the program goes on with its own choice.
TEST(ForcedPicture, AnUnknownWayIsSaidAndTheProgramChoosesItself) {
  const scratch folder("povvesk-forced");
  ASSERT_FALSE(folder.dir.empty());
  const std::string& dir = folder.dir;
  {
    povvesk::testing::pty_program run(
        POVVESK_BINARY, {dir + "/forced.inc"},
        {"TERM=xterm-256color", "LC_ALL=C.UTF-8", "POVVESK_PICTURE=bogus"});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.read_until("Choice [1] :")) << run.shown();
    const std::string said =
        "povvesk: POVVESK_PICTURE=bogus is not one of sixel, kitty, symbols, sextants, "
        "halfblocks, cells; the program chooses the way itself\r\n";
    EXPECT_EQ(run.shown().find(said), 0u) << run.shown().substr(0, 300);
    EXPECT_EQ(run.shown().find(said, 1), std::string::npos) << "said more than once";
    // The way chosen: block symbols, in 256 colours.
    EXPECT_NE(run.shown().find("\x1b[48;5;16m"), std::string::npos);
    ASSERT_TRUE(run.send("0\r"));
    EXPECT_EQ(run.wait_exit(), 0);
  }
}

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
