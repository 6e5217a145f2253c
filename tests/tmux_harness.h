// The built program in a real pseudo-terminal: a tmux server of the test's own
// (80 x 24, its socket in the test's folder), the clock frozen by libfaketime so the
// seed and so the packing are known, answers typed when their prompts show, keys and
// signals sent when the test says; afterwards, checks that the terminal is as it was.
// Every test file that drives the program this way uses it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/child_process.h"
#include "tests/files.h"

namespace povvesk::pty {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline const std::string binary = POVVESK_BINARY;
inline const std::string tmux_program = POVVESK_TMUX;
inline const std::string faketime_library = POVVESK_FAKETIME_LIBRARY;
// Absolute and without '@': libfaketime then stops the clock at this time.
inline const std::string frozen_time = "2026-12-20 03:14:15";
inline constexpr auto wait_limit = 60s;  // the longest any one wait may take

using testing::run_result;

inline std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

// The headings the dialogue writes before each of its eight prompts.
inline const char* const headings[] = {
    "Enter Ray Tracer",  "Enter Type of Bounds", "Enter zmax",       "Enter Number Textures",
    "Enter Max Spheres", "Enter Min Radius",     "Enter Max Radius", "Enter Distribution Type",
};
inline const char* const choice_prompt = "<W>rite <Q>uit <R>edo";

class terminal_run : public ::testing::Test {
 protected:
  void SetUp() override {
    if (tmux_program.empty() || faketime_library.empty()) {
      GTEST_SKIP() << "needs tmux and libfaketime (Debian packages tmux and faketime)";
    }
    char pattern[] = "/tmp/povvesk-pty-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The server's socket lies in the test's own folder, so no other tmux, and no
    // other test, can share the server.
    socket_ = (dir_ / "tmux.sock").string();
  }

  void TearDown() override {
    if (started_) tmux({"kill-server"});
    if (dir_.empty()) return;
    forget_clock_of_program();
    if (HasFailure() || std::getenv("POVVESK_E2E_KEEP") != nullptr) {
      std::cerr << "kept for a look: " << dir_ << "\n";
    } else {
      fs::remove_all(dir_);
    }
  }

  run_result tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {tmux_program, "-u", "-S", socket_});
    return testing::run({.argv = args}, wait_limit);
  }

  // Starts the program in a fresh terminal of cols x rows (80 x 24 by default) with
  // these arguments (the output file by default), away from any desktop so that the
  // terminal is its screen. A shell around it notes the terminal mode before and
  // after, the exit status, and shows a line of its own afterwards. `env` (NAME=VALUE
  // words) comes last, so it can change the terminal type or locale. Standard error
  // goes to the file "stderr", or to the terminal with stderr_on_terminal_; standard
  // output is the terminal, or the file stdout_to_ names.
  void start(std::vector<std::string> args = {}, const std::string& env = "", int cols = 80,
             int rows = 24) {
    if (args.empty()) args = {out().string()};
    std::ofstream conf(dir_ / "tmux.conf");
    conf << "set -g default-terminal tmux-256color\nset -g status off\n";
    conf.close();
    // The program keeps the shell's process id, so the test can signal it.
    std::ofstream program(dir_ / "program.sh");
    program << "echo $$ > pid\nexec env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 LD_PRELOAD="
            << quoted(faketime_library) << " FAKETIME=" << quoted(frozen_time)
            << " FAKETIME_DONT_FAKE_MONOTONIC=1 "
            << "ASAN_OPTIONS=verify_asan_link_order=0 " << env << " " << pty::quoted(program_);
    for (const std::string& a : args) program << " " << quoted(a);
    if (!stdout_to_.empty()) program << " >" << quoted(stdout_to_);
    program << "\n";
    program.close();
    std::ofstream script(dir_ / "run.sh");
    // The shell outlives a hangup of the terminal, so that it can note the status.
    script << "trap : INT HUP\n"
           << "ulimit -c 0\n"
           << "cd " << quoted(dir_.string()) << "\n"
           << "stty -g > stty.before\n"
           << (stderr_on_terminal_ ? "sh program.sh\n" : "sh program.sh 2>stderr\n")
           << "echo $? > status.tmp\n"
           << "stty -g > stty.after\n"
           << "mv status.tmp status\n"
           << "echo povvesk ended\n"
           // Held for a look until the terminal goes away (a minute at most).
           << "i=0; while [ $i -lt 300 ] && stty -g > /dev/null 2>&1; do sleep 0.2; "
              "i=$((i + 1)); done\n";
    script.close();
    const run_result r = tmux({"-f", (dir_ / "tmux.conf").string(), "new-session", "-d", "-s",
                               "pty", "-x", std::to_string(cols), "-y", std::to_string(rows),
                               "sh " + quoted((dir_ / "run.sh").string())});
    ASSERT_EQ(r.status, 0) << r.err;
    started_ = true;
  }

  fs::path out() const { return dir_ / "scene.inc"; }

  // The text on the screen; with `colours`, with the escape sequences that set them.
  std::string screen(bool colours = false) {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "pty"};
    if (colours) args.push_back("-e");
    return tmux(args).out;
  }

  // Waits until `ready` holds for the screen; the last screen seen is kept in shown_.
  bool wait_for(const std::function<bool(const std::vector<std::string>&)>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + wait_limit;
    do {
      shown_ = screen();
      if (ready(testing::lines_of(shown_))) return true;
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  bool wait_for_text(const std::string& text) {
    return wait_for(
        [&](const std::vector<std::string>&) { return shown_.find(text) != std::string::npos; });
  }

  // Waits until the prompt under heading `k` reads a line: that heading is the last
  // one on the screen, the cursor shows, its row ends with the prompt's colon, and the
  // cursor stands where the answer is typed, after the blank that follows the colon.
  bool wait_for_prompt(int k) {
    return wait_for([&](const std::vector<std::string>& rows) {
      std::size_t last = std::string::npos;
      int last_heading = -1;
      for (int h = 0; h < 8; ++h) {
        const std::size_t at = shown_.rfind(headings[h]);
        if (at != std::string::npos && (last == std::string::npos || at > last)) {
          last = at;
          last_heading = h;
        }
      }
      if (last_heading != k) return false;
      std::istringstream cursor(
          tmux({"display", "-p", "-t", "pty", "#{cursor_flag} #{cursor_y} #{cursor_x}"}).out);
      int shown = 0;
      std::size_t y = 0, x = 0;
      cursor >> shown >> y >> x;
      return shown == 1 && y < rows.size() && !rows[y].empty() && rows[y].back() == ':' &&
             x == rows[y].size() + 1;
    });
  }

  // Sends tmux key names (C-d, Enter, x).
  void keys(const std::vector<std::string>& names) {
    std::vector<std::string> args = {"send-keys", "-t", "pty"};
    args.insert(args.end(), names.begin(), names.end());
    tmux(args);
  }

  // Types the text as the user would, then Enter. A NUL byte is typed as Ctrl+@,
  // which is how a terminal sends one, and a '\b' as the Backspace key; long text
  // goes in pieces.
  void type(const std::string& text) {
    std::string piece;
    auto flush = [&] {
      if (!piece.empty()) tmux({"send-keys", "-t", "pty", "-l", "--", piece});
      piece.clear();
    };
    for (char ch : text) {
      if (ch == '\0' || ch == '\b') {
        flush();
        keys({ch == '\0' ? "C-@" : "BSpace"});
      } else {
        piece += ch;
        if (piece.size() >= 1000) flush();
      }
    }
    flush();
    keys({"Enter"});
  }

  // Types the answers of one dialogue from prompt `first` on, each when its prompt
  // shows.
  void dialogue(const std::vector<std::string>& answers, std::size_t first = 0) {
    for (std::size_t k = first; k < first + answers.size(); ++k) {
      ASSERT_TRUE(wait_for_prompt(static_cast<int>(k))) << headings[k] << "\n" << shown_;
      type(answers[k - first]);
    }
  }

  bool wait_for_choice() {
    return wait_for([](const std::vector<std::string>& rows) {
      return rows.size() > 2 && rows[2].starts_with(choice_prompt);
    });
  }

  // The exit status of the program, once it has ended.
  std::optional<int> status() {
    const auto deadline = std::chrono::steady_clock::now() + wait_limit;
    while (!fs::exists(dir_ / "status")) {
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(20ms);
    }
    return std::stoi(testing::read_file(dir_ / "status"));
  }

  pid_t program_pid() {
    const auto deadline = std::chrono::steady_clock::now() + wait_limit;
    while (testing::read_file(dir_ / "pid").empty()) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(20ms);
    }
    return std::stoi(testing::read_file(dir_ / "pid"));
  }

  // The terminal as it was before the program: same mode, the normal screen, the
  // cursor shown, the keypad in normal mode, and the shell's line in plain colours.
  void expect_terminal_restored() {
    const std::string before = testing::read_file(dir_ / "stty.before");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(testing::read_file(dir_ / "stty.after"), before);
    ASSERT_TRUE(wait_for_text("povvesk ended")) << shown_;
    EXPECT_EQ(tmux({"display", "-p", "-t", "pty",
                    "alternate=#{alternate_on} cursor=#{cursor_flag} "
                    "cursor-keys=#{keypad_cursor_flag} keypad=#{keypad_flag}"})
                  .out,
              "alternate=0 cursor=1 cursor-keys=0 keypad=0\n");
    // (A terminal without a screen of its own for programs keeps the picture; the
    // shell's line is then written over its last row.)
    bool plain = false;
    for (const std::string& row : testing::lines_of(screen(true))) {
      plain |= row.starts_with("povvesk ended");
    }
    EXPECT_TRUE(plain) << "the line after the program is not in plain colours:\n" << screen(true);
  }

  // What the program wrote to standard error but the line after a write that makes the
  // packing again ("povvesk: NAME: 200 spheres; again with: povvesk --batch ...").
  std::string stderr_but_again_line() {
    std::string err = testing::read_file(dir_ / "stderr");
    const std::size_t last = err.rfind('\n', err.size() >= 2 ? err.size() - 2 : 0);
    const std::size_t start = last == std::string::npos ? 0 : last + 1;
    const std::string line = err.substr(start);
    if (line.starts_with("povvesk: ") &&
        line.find("; again with: " + program_ + " --batch --seed ") != std::string::npos) {
      err.erase(start);
    }
    return err;
  }

  // libfaketime keeps a semaphore and a shared memory object in /dev/shm, named by
  // the process id, and removes them when the process exits; a program ended by a
  // signal leaves them behind. Removed here once the program is gone, so that a run
  // leaves nothing outside its folder.
  void forget_clock_of_program() {
    const std::string pid = testing::read_file(dir_ / "pid");
    if (pid.empty() || !fs::exists(dir_ / "status")) return;
    const long id = std::stol(pid);
    if (id <= 0 || kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH) return;
    std::error_code ignored;
    for (const char* name : {"/dev/shm/sem.faketime_sem_", "/dev/shm/faketime_shm_"}) {
      fs::remove(name + std::to_string(id), ignored);
    }
  }

  std::string program_ = binary;  // the program start() runs
  fs::path dir_;
  std::string socket_;
  bool started_ = false;
  bool stderr_on_terminal_ = false;  // set before start: standard error is the terminal too
  std::string stdout_to_;            // set before start: standard output into this file
  std::string shown_;
};

}  // namespace povvesk::pty
