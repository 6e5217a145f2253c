// Bad answers typed into the built program in a pseudo-terminal, where the terminal
// reads the line itself: a line longer than the answer buffer, a line edited with
// Backspace, and a control character. Each leaves its value in the file's settings
// block, and the terminal is as it was. The whole table of bad answers runs in-process
// (bad_answers_test.cpp); these are the answers whose reading is the terminal's own.
#include <algorithm>

#include "tests/bad_answers.h"
#include "tests/files.h"
#include "tests/tmux_harness.h"

namespace povvesk {
namespace {

using testing::bad_answer;
using testing::read_file;

// A row of the shared table, by its name.
bad_answer from_table(const std::string& name) {
  const std::vector<bad_answer> table = testing::bad_answers();
  const auto at =
      std::find_if(table.begin(), table.end(), [&](const bad_answer& b) { return b.name == name; });
  return at == table.end() ? bad_answer{name, testing::spheres, "", "not in the table"} : *at;
}

std::vector<bad_answer> terminal_answers() {
  const std::string twelve = " Max Spheres        =       12 ";
  return {
      // 10000 characters typed in pieces: only the first 199 reach the answer.
      from_table("long_line_spheres"),
      // Letters typed and erased again, one Backspace more than there is to erase,
      // then the digits.
      {"edited_spheres", testing::spheres, "abc\b\b\b\b12", twelve},
      // The terminal takes no control character but its editing keys into the line:
      // Ctrl+@ (a NUL) is no part of it, where a NUL byte read in-process ends it.
      {"nul_then_digits_spheres", testing::spheres, std::string(1, '\0') + "12", twelve},
  };
}

class BadAnswerInATerminal : public pty::terminal_run,
                             public ::testing::WithParamInterface<bad_answer> {};

TEST_P(BadAnswerInATerminal, LeavesItsValue) {
  const bad_answer& b = GetParam();
  start();
  dialogue(testing::first_pass);
  ASSERT_TRUE(wait_for_choice()) << shown_;
  keys({"R"});
  dialogue(testing::second_pass(b));
  ASSERT_TRUE(wait_for_choice()) << shown_;
  keys({"W"});
  ASSERT_EQ(status(), 0);
  expect_terminal_restored();
  const std::string text = read_file(out());
  const std::size_t settings = text.rfind("// ---");
  ASSERT_NE(settings, std::string::npos) << "no settings block";
  EXPECT_NE(text.find("\n//" + b.file_line + "\n"), std::string::npos)
      << "no line \"//" << b.file_line << "\" in the settings:\n"
      << text.substr(settings);
  EXPECT_EQ(stderr_but_again_line(), "");
}

INSTANTIATE_TEST_SUITE_P(Terminal, BadAnswerInATerminal, ::testing::ValuesIn(terminal_answers()),
                         [](const ::testing::TestParamInfo<bad_answer>& param) {
                           return param.param.name;
                         });

}  // namespace
}  // namespace povvesk
