// The built program's entry from outside: the options it answers without touching a
// file, and an existing output file that only the write key may change, whatever
// else ends the program (no screen, a signal, Ctrl+C, the quit key).
#include <sys/stat.h>

#include <functional>

#include "tests/files.h"
#include "tests/tmux_harness.h"

namespace povvesk {
namespace {

namespace fs = std::filesystem;
using pty::binary;
using testing::read_file;
using testing::run_result;

const std::string usage = "\nPOV Vesk\n  Usage: POVVESK <outfile>\n";

// A scratch folder of the test's own, removed afterwards.
class scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/povvesk-entry-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The program with `args`, in the scratch folder, with no screen to open.
  run_result program(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {binary};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::run(
        {.argv = argv, .env = testing::environment({"DISPLAY=", "WAYLAND_DISPLAY="}), .cwd = dir_},
        pty::wait_limit);
  }
  fs::path dir_;
};

struct option_case {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* starts;  // what standard output starts with
  const char* ends;    // and ends with
};

void PrintTo(const option_case& c, std::ostream* os) {
  *os << c.name;
}

class Options : public scratch, public ::testing::WithParamInterface<option_case> {};

TEST_P(Options, AnswerWithoutTouchingAFile) {
  const option_case& c = GetParam();
  const run_result r = program(c.args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_TRUE(r.out.starts_with(c.starts)) << r.out;
  EXPECT_TRUE(r.out.ends_with(c.ends)) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_empty(dir_)) << "a file was created";
}

INSTANTIATE_TEST_SUITE_P(
    Program, Options,
    ::testing::Values(option_case{"Help",
                                  {"--help"},
                                  0,
                                  "\nPOV Vesk\n  Usage: POVVESK <outfile>\n\n",
                                  "The manual: man povvesk\n"},
                      option_case{"ShortHelp", {"-h"}, 0, "\nPOV Vesk\n", "man povvesk\n"},
                      option_case{"Version", {"--version"}, 0, "povvesk 2.0\n", "povvesk 2.0\n"},
                      option_case{"UnknownOption", {"-o"}, 1, usage.c_str(), usage.c_str()},
                      option_case{"UnknownLongOption", {"--out=vesk.inc"}, 1, usage.c_str(), ""},
                      option_case{"Dash", {"-"}, 1, usage.c_str(), ""},
                      option_case{"HelpAndAFile", {"--help", "vesk.inc"}, 1, usage.c_str(), ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(scratch, ADashNamesAFileAfterDotSlash) {
  const run_result r = program({"./-vesk.inc"});
  EXPECT_EQ(r.status, 1);  // no screen here
  EXPECT_EQ(r.err, "Graphics error: Graphics hardware not detected\nPress any key to halt.\n");
  EXPECT_TRUE(fs::exists(dir_ / "-vesk.inc"));
  EXPECT_EQ(fs::file_size(dir_ / "-vesk.inc"), 0u);
}

TEST_F(scratch, NoScreenLeavesAnExistingFileAsItWas) {
  const std::string old = "#declare Mine = sphere { <0, 0, 0> 1 }\n";
  std::ofstream(dir_ / "mine.inc") << old;
  chmod((dir_ / "mine.inc").c_str(), 0640);
  const run_result r = program({"mine.inc"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Graphics error: Graphics hardware not detected\nPress any key to halt.\n");
  EXPECT_EQ(read_file(dir_ / "mine.inc"), old);
  struct stat st {};
  ASSERT_EQ(stat((dir_ / "mine.inc").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A signal or Ctrl+C in the dialogue, during placement or at the key, and the quit
// key: the program ends, the terminal is given back, the file is as it was.
struct kept_end {
  const char* name;
  int sig;              // sent to the program; 0 for the keys below
  const char* key;      // a tmux key name typed instead
  bool after_dialogue;  // during placement or at the key, else at the third prompt
  int status;
};

void PrintTo(const kept_end& e, std::ostream* os) {
  *os << e.name;
}

class KeptFile : public pty::terminal_run, public ::testing::WithParamInterface<kept_end> {};

TEST_P(KeptFile, OnEveryEndButWrite) {
  const kept_end& e = GetParam();
  const std::string old(5000, 'v');
  std::ofstream(out()) << old;
  start();
  if (e.after_dialogue) {
    // Seconds of placement (5000 small spheres in a shallow box), ended at once by
    // the signal, or the quick default pass when the key prompt is meant.
    dialogue(e.sig == SIGTERM ? std::vector<std::string>{"1", "2", "40", "1", "5000", "4", "6", "1"}
                              : std::vector<std::string>(8, ""));
    if (e.sig == SIGTERM) {
      ASSERT_TRUE(wait_for_text(" Units")) << shown_;
    } else {
      ASSERT_TRUE(wait_for_choice()) << shown_;
    }
  } else {
    dialogue({"1", "1"});
    ASSERT_TRUE(wait_for_prompt(2)) << shown_;
  }
  if (e.sig != 0) {
    const pid_t pid = program_pid();
    ASSERT_GT(pid, 0);
    kill(pid, e.sig);
  } else {
    keys({e.key});
  }
  ASSERT_EQ(status(), e.status);
  expect_terminal_restored();
  EXPECT_EQ(read_file(out()), old);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, KeptFile,
    ::testing::Values(kept_end{"TerminateDuringPlacement", SIGTERM, "", true, 128 + SIGTERM},
                      kept_end{"HangUpAtTheKey", SIGHUP, "", true, 128 + SIGHUP},
                      kept_end{"InterruptInTheDialogue", 0, "C-c", false, 128 + SIGINT},
                      kept_end{"QuitKey", 0, "q", true, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// The file changed under the program while the dialogue is open: W writes to the name
// on the command line as it is then, or says that it can't, with the user's file as it
// was.
struct changed_file {
  const char* name;
  std::function<void(const fs::path& dir)> change;
  int status;
  bool written;  // the packing is at the name afterwards, else nothing is
};

void PrintTo(const changed_file& c, std::ostream* os) {
  *os << c.name;
}

class ChangedFile : public pty::terminal_run, public ::testing::WithParamInterface<changed_file> {};

TEST_P(ChangedFile, WriteGoesToTheNameAsItIsThen) {
  const changed_file& c = GetParam();
  const std::string mine = "#declare Mine = sphere { <0, 0, 0> 1 }\n";
  fs::create_directory(dir_ / "sub");
  const fs::path name = dir_ / "sub" / "scene.inc";
  std::ofstream(name) << mine;
  start({name.string()});
  dialogue(std::vector<std::string>(8, ""));
  ASSERT_TRUE(wait_for_choice()) << shown_;
  c.change(dir_);
  keys({"W"});
  ASSERT_EQ(status(), c.status);
  expect_terminal_restored();
  if (c.written) {
    EXPECT_TRUE(read_file(name).starts_with("//  File generated with POV-Vesk Utility"))
        << read_file(name).substr(0, 80);
  } else {
    EXPECT_FALSE(fs::exists(name));
    EXPECT_EQ(testing::lines_of(screen())[0],
              "## Error!  Can't write " + name.string() + " ... aborting");
  }
  if (fs::exists(dir_ / "moved.inc")) {
    EXPECT_EQ(read_file(dir_ / "moved.inc"), mine) << "the user's file was overwritten";
  }
  // Nothing but what the test and the program's run left.
  for (const auto& e : fs::recursive_directory_iterator(dir_)) {
    EXPECT_FALSE(e.path().filename().string().starts_with(".povvesk-")) << e.path();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, ChangedFile,
    ::testing::Values(
        changed_file{"Moved",
                     [](const fs::path& d) { fs::rename(d / "sub/scene.inc", d / "moved.inc"); }, 0,
                     true},
        changed_file{"Removed", [](const fs::path& d) { fs::remove(d / "sub/scene.inc"); }, 0,
                     true},
        changed_file{"FolderRemoved", [](const fs::path& d) { fs::remove_all(d / "sub"); }, 1,
                     false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace povvesk
