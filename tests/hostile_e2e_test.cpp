// Bad answers and faults with the built program in a pseudo-terminal: the value
// each bad answer leaves, the end of input at every prompt, and signals during
// placement and at the key prompt. After each, nothing is lost and the terminal is
// as it was.
#include <sys/syscall.h>

#include <algorithm>
#include <sstream>

#include "tests/bad_answers.h"
#include "tests/files.h"
#include "tests/tmux_harness.h"

namespace povvesk {
namespace {

using testing::bad_answer;
using testing::read_file;

class BadAnswerInATerminal : public pty::terminal_run,
                             public ::testing::WithParamInterface<bad_answer> {};

TEST_P(BadAnswerInATerminal, LeavesItsValue) {
  const bad_answer& b = GetParam();
  start();
  dialogue(testing::first_pass);
  ASSERT_TRUE(wait_for_choice()) << shown_;
  keys({"R"});
  std::vector<std::string> answers = testing::second_pass(b);
  if (b.file_line.empty()) answers.resize(static_cast<std::size_t>(b.at) + 1);  // ends there
  dialogue(answers);
  const std::string& want = b.terminal_file_line.empty() ? b.file_line : b.terminal_file_line;
  if (want.empty()) {
    ASSERT_EQ(status(), 0);
    EXPECT_EQ(read_file(out()), "");
  } else {
    ASSERT_TRUE(wait_for_choice()) << shown_;
    keys({"W"});
    ASSERT_EQ(status(), 0);
    const std::string text = read_file(out());
    const std::size_t settings = text.rfind("// ---");
    ASSERT_NE(settings, std::string::npos) << "no settings block";
    EXPECT_NE(text.find("\n//" + want + "\n"), std::string::npos)
        << "no line \"//" << want << "\" in the settings:\n"
        << text.substr(settings);
  }
  expect_terminal_restored();
  EXPECT_EQ(read_file(dir_ / "stderr"), "");
}

INSTANTIATE_TEST_SUITE_P(Table, BadAnswerInATerminal, ::testing::ValuesIn(testing::bad_answers()),
                         [](const ::testing::TestParamInfo<bad_answer>& param) {
                           return param.param.name;
                         });

// Ctrl+D at each of the eight prompts: no more answers can come, so the program
// ends with status 1 and writes nothing.
class InputEndsInATerminal : public pty::terminal_run, public ::testing::WithParamInterface<int> {};

TEST_P(InputEndsInATerminal, AtThePrompt) {
  const int k = GetParam();
  start();
  dialogue(std::vector<std::string>(static_cast<std::size_t>(k), ""));
  ASSERT_TRUE(wait_for_prompt(k)) << shown_;
  keys({"C-d"});
  ASSERT_EQ(status(), 1);
  expect_terminal_restored();
  EXPECT_EQ(read_file(out()), "");
  EXPECT_EQ(read_file(dir_ / "stderr"), "");
}

INSTANTIATE_TEST_SUITE_P(EveryPrompt, InputEndsInATerminal, ::testing::Range(0, 8),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return std::string("prompt_") + std::to_string(param.param + 1);
                         });

struct signal_case {
  const char* name;
  int sig;
  bool during_placement;  // else at the key prompt after it
};

void PrintTo(const signal_case& s, std::ostream* os) {
  *os << s.name;
}

class SignalInATerminal : public pty::terminal_run,
                          public ::testing::WithParamInterface<signal_case> {};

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

TEST_P(SignalInATerminal, EndsAsTheSignalWouldWithNothingWritten) {
  const signal_case& s = GetParam();
  start();
  // What the program writes to the terminal, as it comes.
  tmux({"pipe-pane", "-t", "pty", "-o", "cat >> " + pty::quoted((dir_ / "written").string())});
  const pid_t pid = program_pid();
  ASSERT_GT(pid, 0);
  if (s.during_placement) {
    // A placement takes a fraction of a second, less than a look at the screen may
    // take on a busy machine; so the program is held where the test says. The last
    // answer is typed; once it shows, the terminal's output is stopped (Ctrl+S) as the
    // answer is ended, so that the program, having read it, waits to write the line
    // end. The signal comes then, and the output flows again (Ctrl+Q): the dialogue
    // is over, and the placement's first poll sees the stop.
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
    kill(pid, s.sig);
    keys({"C-q"});
  } else {
    dialogue(long_placement);
    ASSERT_TRUE(wait_for_choice()) << shown_;
    kill(pid, s.sig);
  }
  ASSERT_EQ(status(), 128 + s.sig);
  expect_terminal_restored();
  EXPECT_EQ(read_file(out()), "");
  if (s.during_placement) {
    EXPECT_EQ(read_file(dir_ / "written").find("W>rite"), std::string::npos)
        << "the placement ran to its end";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, SignalInATerminal,
    ::testing::Values(signal_case{"TerminateDuringPlacement", SIGTERM, true},
                      signal_case{"HangUpDuringPlacement", SIGHUP, true},
                      // The terminal going away while the program waits for the key.
                      signal_case{"HangUpAtTheKey", SIGHUP, false},
                      signal_case{"TerminateAtTheKey", SIGTERM, false}),
    [](const ::testing::TestParamInfo<signal_case>& param) { return param.param.name; });

}  // namespace
}  // namespace povvesk
