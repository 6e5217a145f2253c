// Every way a run in a terminal ends but the write key: the quit key, 0 at the first
// prompt, a key during placement, the end of input, each stop signal in the dialogue,
// during placement and at the key, Ctrl+C, a hung-up terminal, and each fatal signal
// that the program catches to give the terminal back. Each row gives the status, and
// whether the output file existed before the run: it must then hold what it held, byte
// for byte, with its mode; else a chosen end (Q, 0) leaves it made and empty, and a
// failure or a stop removes the file it made, so that make sees no target (a crash
// tidies nothing but the terminal, and leaves it). The terminal is as it was afterwards
// (tmux_harness.h says what that means).
#include <sys/stat.h>
#include <sys/syscall.h>

#include <algorithm>
#include <csignal>
#include <sstream>

#include "tests/files.h"
#include "tests/tmux_harness.h"

namespace povvesk {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// Where the run is when it is ended.
enum class moment {
  at_prompt,  // at the prompt after the row's answers
  placement,  // while the spheres of a long placement are placed, the program held there
  at_key,     // at the key after a default pass
};

// How it is ended.
enum class by {
  keys,    // tmux key names, in one send-keys
  signal,  // a signal sent to the program
  hangup,  // the pane closed: the terminal hung up under the program
};

struct end_case {
  const char* name;
  moment when;
  by how;
  std::vector<std::string> answers = {};  // typed first, each at its prompt (at_prompt)
  std::vector<std::string> keys = {};
  int sig = 0;
  int redo = 0;  // passes redone with the redo key and default answers before the end
  bool existed = false;
  int status = 0;                  // for a hangup, 1 (end of input) or 129 (SIGHUP) both do
  bool sanitizer_reports = false;  // a sanitizer's own handler takes the signal over
};

void PrintTo(const end_case& e, std::ostream* os) {
  *os << e.name;
}

// What a file that existed before holds: longer than any buffer of a line, with bytes
// that are no text and no line end at the end.
const std::string old_content = std::string(5000, 'v') + "\nold\x01\xff no line end";
constexpr mode_t old_mode = 0640;

// 5000 spheres of radius 4 to 6 in a shallow box: from the first spheres on, many need
// more than 31 candidates, so the placement polls at once.
const std::vector<std::string> long_placement = {"1", "2", "40", "1", "5000", "4", "6", "1"};

// Whether the process is held in a write: the system call it is in, as the kernel
// tells it, is write.
bool held_writing(pid_t pid) {
  std::istringstream call(read_file("/proc/" + std::to_string(pid) + "/syscall"));
  long number = -1;
  call >> number;
  return number == SYS_write;
}

class Ends : public pty::terminal_run, public ::testing::WithParamInterface<end_case> {
 protected:
  // Types the long placement's answers and holds the program once it has read the
  // last one, before the placement starts: a placement takes a fraction of a second,
  // less than a look at the screen may take on a busy machine. The last answer is
  // typed; once it shows, the terminal's output is stopped (Ctrl+S) as the answer is
  // ended, so that the program, having read it, waits to write the line end. What
  // the test sends then comes before the placement's first poll; the output flows
  // again with release_placement.
  void hold_placement(pid_t pid) {
    dialogue({long_placement.begin(), long_placement.end() - 1});
    ASSERT_TRUE(wait_for_prompt(7)) << shown_;
    tmux({"send-keys", "-t", "pty", "-l", long_placement.back()});
    ASSERT_TRUE(wait_for([](const std::vector<std::string>& rows) {
      return std::any_of(rows.begin(), rows.end(),
                         [](const std::string& r) { return r.ends_with("] : 1"); });
    })) << shown_;
    keys({"C-s", "Enter"});
    const auto deadline = std::chrono::steady_clock::now() + pty::wait_limit;
    while (!held_writing(pid) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(held_writing(pid)) << "the program is not held in a write";
  }
  void release_placement() { keys({"C-q"}); }
};

TEST_P(Ends, GiveTheTerminalBackAndLeaveTheFile) {
  const end_case& e = GetParam();
  if (e.existed) {
    std::ofstream(out(), std::ios::binary) << old_content;
    ASSERT_EQ(chmod(out().c_str(), old_mode), 0);
  }
  start();
  // What the program writes to the terminal, as it comes.
  tmux({"pipe-pane", "-t", "pty", "-o", "cat >> " + pty::quoted((dir_ / "written").string())});
  const pid_t pid = program_pid();
  ASSERT_GT(pid, 0);

  switch (e.when) {
    case moment::at_prompt:
      dialogue(e.answers);
      ASSERT_TRUE(wait_for_prompt(static_cast<int>(e.answers.size()))) << shown_;
      break;
    case moment::placement:
      hold_placement(pid);
      if (HasFatalFailure()) return;
      break;
    case moment::at_key:
      for (int pass = 0; pass <= e.redo; ++pass) {
        if (pass > 0) keys({"r"});
        dialogue(std::vector<std::string>(8, ""));
        ASSERT_TRUE(wait_for_choice()) << shown_;
      }
      break;
  }
  switch (e.how) {
    case by::keys:
      keys(e.keys);
      break;
    case by::signal:
      ASSERT_EQ(kill(pid, e.sig), 0);
      break;
    case by::hangup:
      tmux({"kill-pane", "-t", "pty"});
      break;
  }
  if (e.when == moment::placement) release_placement();

  const std::optional<int> ended = status();
  ASSERT_TRUE(ended.has_value()) << "the program did not end";
  const bool reported = POVVESK_SANITIZED && e.sanitizer_reports;
  if (e.how == by::hangup) {
    EXPECT_TRUE(*ended == 1 || *ended == 128 + SIGHUP) << *ended;
  } else {
    // A sanitizer's handler reports the crash once the terminal is restored, and
    // exits with 1.
    EXPECT_EQ(*ended, reported ? 1 : e.status);
    expect_terminal_restored();
  }
  // (The shell around the program names the signal that ended it there.)
  if (!reported && *ended < 128) {
    EXPECT_EQ(read_file(dir_ / "stderr"), "");
  }

  const bool crashed =
      e.how == by::signal && e.sig != SIGTERM && e.sig != SIGHUP && e.sig != SIGINT;
  if (!e.existed && *ended != 0 && !crashed) {
    EXPECT_FALSE(fs::exists(out())) << "the file the run made is left behind";
  } else if (e.existed) {
    ASSERT_TRUE(fs::exists(out()));
    EXPECT_TRUE(read_file(out()) == old_content) << "the file that existed was changed";
    struct stat st {};
    ASSERT_EQ(stat(out().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, old_mode);
  } else {
    ASSERT_TRUE(fs::exists(out()));
    EXPECT_EQ(fs::file_size(out()), 0u);
  }
  if (e.when == moment::placement) {
    EXPECT_EQ(read_file(dir_ / "written").find("W>rite"), std::string::npos)
        << "the placement ran to its end";
  }
}

const std::vector<std::string> first_page = {"1", "1"};  // then the depth prompt
const std::vector<std::string> defaults(8, "");

INSTANTIATE_TEST_SUITE_P(
    Terminal, Ends,
    ::testing::Values(
        // The program's own ends.
        end_case{.name = "QuitKey",
                 .when = moment::at_key,
                 .how = by::keys,
                 .keys = {"q"},
                 .existed = true},
        end_case{.name = "QuitKeepsTheFileItMade",
                 .when = moment::at_key,
                 .how = by::keys,
                 .keys = {"Q"}},
        end_case{.name = "RedoThenQuit",
                 .when = moment::at_key,
                 .how = by::keys,
                 .keys = {"Q"},
                 .redo = 1,
                 .existed = true},
        end_case{.name = "ZeroAtTheFirstPrompt",
                 .when = moment::at_prompt,
                 .how = by::keys,
                 .keys = {"0", "Enter"},
                 .existed = true},
        // The last answer and a key in one write: the key already waits when the
        // placement first polls, and ends the program.
        end_case{.name = "KeyDuringPlacement",
                 .when = moment::at_prompt,
                 .how = by::keys,
                 .answers = {"1", "1", "0", "1", "5000", "10", "75"},
                 .keys = {"1", "Enter", "x"},
                 .existed = true,
                 .status = 1},
        // The end of input (Ctrl+D on an empty line): no more answers can come.
        end_case{.name = "EndOfInputAtTheFirstPrompt",
                 .when = moment::at_prompt,
                 .how = by::keys,
                 .keys = {"C-d"},
                 .status = 1},
        end_case{.name = "EndOfInputInTheDialogue",
                 .when = moment::at_prompt,
                 .how = by::keys,
                 .answers = {"1", "2"},
                 .keys = {"C-d"},
                 .existed = true,
                 .status = 1},
        end_case{.name = "EndOfInputOnTheSecondPage",
                 .when = moment::at_prompt,
                 .how = by::keys,
                 .answers = {"1", "2", "0"},
                 .keys = {"C-d"},
                 .existed = true,
                 .status = 1},
        end_case{.name = "EndOfInputAtTheLastPrompt",
                 .when = moment::at_prompt,
                 .how = by::keys,
                 .answers = {defaults.begin(), defaults.end() - 1},
                 .keys = {"C-d"},
                 .status = 1},
        // Typed and erased again: the line is empty when the end of input comes.
        end_case{.name = "EndOfInputAfterTyping",
                 .when = moment::at_prompt,
                 .how = by::keys,
                 .answers = {"1"},
                 .keys = {"4", "BSpace", "C-d"},
                 .existed = true,
                 .status = 1},
        // The stop signals: the program ends as the signal would end it.
        end_case{.name = "TerminateInTheDialogue",
                 .when = moment::at_prompt,
                 .how = by::signal,
                 .answers = first_page,
                 .sig = SIGTERM,
                 .status = 128 + SIGTERM},
        end_case{.name = "TerminateDuringPlacement",
                 .when = moment::placement,
                 .how = by::signal,
                 .sig = SIGTERM,
                 .existed = true,
                 .status = 128 + SIGTERM},
        end_case{.name = "TerminateAtTheKey",
                 .when = moment::at_key,
                 .how = by::signal,
                 .sig = SIGTERM,
                 .status = 128 + SIGTERM},
        end_case{.name = "HangUpInTheDialogue",
                 .when = moment::at_prompt,
                 .how = by::signal,
                 .answers = first_page,
                 .sig = SIGHUP,
                 .existed = true,
                 .status = 128 + SIGHUP},
        end_case{.name = "HangUpDuringPlacement",
                 .when = moment::placement,
                 .how = by::signal,
                 .sig = SIGHUP,
                 .status = 128 + SIGHUP},
        end_case{.name = "HangUpAtTheKey",
                 .when = moment::at_key,
                 .how = by::signal,
                 .sig = SIGHUP,
                 .existed = true,
                 .status = 128 + SIGHUP},
        end_case{.name = "InterruptDuringPlacement",
                 .when = moment::placement,
                 .how = by::signal,
                 .sig = SIGINT,
                 .status = 128 + SIGINT},
        // Ctrl+C: the terminal sends the interrupt.
        end_case{.name = "CtrlCInTheDialogue",
                 .when = moment::at_prompt,
                 .how = by::keys,
                 .answers = first_page,
                 .keys = {"C-c"},
                 .existed = true,
                 .status = 128 + SIGINT},
        end_case{.name = "CtrlCAtTheKey",
                 .when = moment::at_key,
                 .how = by::keys,
                 .keys = {"C-c"},
                 .status = 128 + SIGINT},
        // Closing the pane hangs the terminal up under the program, as a dropped ssh
        // connection does; the program must not wait on for input that can't come.
        end_case{.name = "TerminalHungUpInTheDialogue",
                 .when = moment::at_prompt,
                 .how = by::hangup,
                 .answers = first_page},
        end_case{.name = "TerminalHungUpAtTheKey",
                 .when = moment::at_key,
                 .how = by::hangup,
                 .existed = true},
        // The fatal signals (a crash) are caught only to give the terminal back first.
        end_case{.name = "Segfault",
                 .when = moment::at_prompt,
                 .how = by::signal,
                 .answers = first_page,
                 .sig = SIGSEGV,
                 .existed = true,
                 .status = 128 + SIGSEGV,
                 .sanitizer_reports = true},
        end_case{.name = "BusError",
                 .when = moment::at_prompt,
                 .how = by::signal,
                 .answers = first_page,
                 .sig = SIGBUS,
                 .status = 128 + SIGBUS,
                 .sanitizer_reports = true},
        end_case{.name = "FloatingPointError",
                 .when = moment::at_prompt,
                 .how = by::signal,
                 .answers = first_page,
                 .sig = SIGFPE,
                 .existed = true,
                 .status = 128 + SIGFPE,
                 .sanitizer_reports = true},
        end_case{.name = "IllegalInstruction",
                 .when = moment::at_prompt,
                 .how = by::signal,
                 .answers = first_page,
                 .sig = SIGILL,
                 .status = 128 + SIGILL},
        end_case{.name = "Abort",
                 .when = moment::at_prompt,
                 .how = by::signal,
                 .answers = first_page,
                 .sig = SIGABRT,
                 .existed = true,
                 .status = 128 + SIGABRT}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace povvesk
