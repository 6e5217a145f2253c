// Bad answers and faults with the built program in a pseudo-terminal: the value
// each bad answer leaves, the end of input at every prompt, and signals during
// placement and at the key prompt. After each, nothing is lost and the terminal is
// as it was.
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

// 5000 spheres of radius 4 to 6 in a shallow box: seconds of placement, in which
// many spheres need more than 31 candidates, so the stop is seen at a poll.
const std::vector<std::string> long_placement = {"1", "2", "40", "1", "5000", "4", "6", "1"};

TEST_P(SignalInATerminal, EndsAsTheSignalWouldWithNothingWritten) {
  const signal_case& s = GetParam();
  start();
  dialogue(long_placement);
  if (s.during_placement) {
    ASSERT_TRUE(wait_for_text(" Units")) << shown_;
    ASSERT_EQ(shown_.find(pty::choice_prompt), std::string::npos) << "placement already done";
  } else {
    ASSERT_TRUE(wait_for_choice()) << shown_;
  }
  const pid_t pid = program_pid();
  ASSERT_GT(pid, 0);
  kill(pid, s.sig);
  ASSERT_EQ(status(), 128 + s.sig);
  expect_terminal_restored();
  EXPECT_EQ(read_file(out()), "");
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
