// The table of bad answers, run in-process on the scripted screen: two passes, the
// bad answer in the second, then the write key; the file shows what it left.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "control/program.h"
#include "display/backend.h"
#include "display/scripted_backend.h"
#include "tests/bad_answers.h"
#include "tests/files.h"
#include "tests/screen_fixture.h"

namespace povvesk {
namespace {

namespace fs = std::filesystem;
using testing::bad_answer;
using testing::read_file;

class BadAnswer : public ::testing::TestWithParam<bad_answer> {
 protected:
  // Runs before as well as after each case, so that a case does not start with graphics left open
  // by an earlier test in the same process.
  void SetUp() override { closegraph(); }
  void TearDown() override { closegraph(); }
};

TEST_P(BadAnswer, LeavesItsValue) {
  const bad_answer& b = GetParam();
  // Shared with the backend, so that the test can still read key_waits and closed once the program
  // has returned.
  auto script = std::make_shared<display::script>();
  for (const std::string& a : testing::first_pass) script->answer(a);
  script->key('R');
  for (const std::string& a : testing::second_pass(b)) script->answer(a);
  script->key('W');
  display::use_backend(std::make_unique<display::scripted_backend>(script));

  const fs::path file = fs::path(::testing::TempDir()) /
                        ("povvesk-bad-answer-" + std::to_string(getpid()) + "-" + b.name + ".inc");
  // A named string, because argv needs writable characters that outlive the call.
  std::string name = file.string();
  char program[] = "povvesk";
  char* argv[] = {program, name.data(), nullptr};
  const int status = program_main(2, argv);
  const std::string text = read_file(file);
  // EXPECT rather than ASSERT from here on, so that a failed check still reaches the remove at the
  // end.
  EXPECT_EQ(status, 0);
  if (b.file_line.empty()) {
    EXPECT_EQ(text, "") << "the answer should have ended the program";
    // The one wait is the one that took R after the first pass; a second would mean that the
    // program went on to ask for W.
    EXPECT_EQ(script->key_waits.size(), 1u) << "ended in the second dialogue";
  } else {
    // The line breaks on both sides make it a whole-line match, trailing blank included: a value
    // of 2 is not found in a line that ends in 27.
    EXPECT_NE(text.find("\n//" + b.file_line + "\n"), std::string::npos)
        << "no line \"//" << b.file_line << "\" in the settings:\n"
        << text.substr(text.rfind("// ---"));
  }
  EXPECT_TRUE(script->closed);
  fs::remove(file);
}

INSTANTIATE_TEST_SUITE_P(Table, BadAnswer, ::testing::ValuesIn(testing::bad_answers()),
                         [](const ::testing::TestParamInfo<bad_answer>& param) {
                           // Becomes part of the test's name, so each row's name must be unique
                           // and hold only letters, digits and underscores.
                           return param.param.name;
                         });

}  // namespace
}  // namespace povvesk
