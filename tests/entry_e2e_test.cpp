// The built program's entry from outside: its command line, answered before any
// screen opens or, with no screen to open here, with the graphics error; and an
// existing output file changed under the program before the write key.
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
const std::string no_graphics =
    "Graphics error: Graphics hardware not detected\nPress any key to halt.\n";

// The program started with a command line, in a folder of its own, with no desktop and
// standard input and output no terminals: no screen can be detected, and the wait for
// a key ends at once since no key can come.
struct command_line {
  const char* name;
  std::vector<std::string> args;
  int status;
  // Standard output: these pieces in order, the first at its start and the last at its
  // end; a single piece is all of it.
  std::vector<std::string> out;
  std::string err = "";
  const char* made = nullptr;  // the one file the run leaves in the folder; none else
  bool existed = false;        // `made` was there before: its content and mode are kept
};

void PrintTo(const command_line& c, std::ostream* os) {
  *os << c.name;
}

bool holds_in_order(const std::string& text, const std::vector<std::string>& pieces) {
  if (pieces.size() == 1) return text == pieces[0];
  if (pieces.empty() || !text.starts_with(pieces.front()) || !text.ends_with(pieces.back())) {
    return false;
  }
  std::size_t at = pieces.front().size();
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
    at = text.find(pieces[i], at);
    if (at == std::string::npos) return false;
    at += pieces[i].size();
  }
  return at + pieces.back().size() <= text.size();
}

class CommandLine : public ::testing::TestWithParam<command_line> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/povvesk-entry-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(CommandLine, AnswersAndTouchesNoOtherFile) {
  const command_line& c = GetParam();
  const std::string old = "#declare Mine = sphere { <0, 0, 0> 1 }\n";
  if (c.existed) {
    std::ofstream(dir_ / c.made) << old;
    ASSERT_EQ(chmod((dir_ / c.made).c_str(), 0640), 0);
  }
  std::vector<std::string> argv = {binary};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  const run_result r = testing::run(
      {.argv = argv, .env = testing::environment({"DISPLAY=", "WAYLAND_DISPLAY="}), .cwd = dir_},
      pty::wait_limit);
  EXPECT_EQ(r.status, c.status);
  EXPECT_TRUE(holds_in_order(r.out, c.out)) << r.out;
  EXPECT_EQ(r.err, c.err);

  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename());
  if (c.made == nullptr) {
    EXPECT_TRUE(left.empty()) << "a file was made: " << left.front();
    return;
  }
  EXPECT_EQ(left, std::vector<std::string>{c.made});
  if (c.existed) {
    EXPECT_EQ(read_file(dir_ / c.made), old);
    struct stat st {};
    ASSERT_EQ(stat((dir_ / c.made).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  } else {
    EXPECT_EQ(read_file(dir_ / c.made), "");
  }
}

const std::vector<std::string> help = {usage + "\n", "include file for the POV-Ray ray tracer",
                                       "The manual: man povvesk\n"};

INSTANTIATE_TEST_SUITE_P(
    Program, CommandLine,
    ::testing::Values(
        command_line{"NoArgument", {}, 1, {usage}},
        command_line{"TwoArguments", {"a.inc", "b.inc"}, 1, {usage}},
        command_line{"UnknownOption", {"-x"}, 1, {usage}},
        command_line{"UnknownLongOption", {"--out=vesk.inc"}, 1, {usage}},
        command_line{"LongerThanHelp", {"--helpme"}, 1, {usage}},
        command_line{"TwoOptionsInOne", {"-hv"}, 1, {usage}},
        command_line{"DoubleDash", {"--"}, 1, {usage}},
        // Standard input is no name for the output.
        command_line{"Dash", {"-"}, 1, {usage}},
        command_line{"HelpAndAFile", {"--help", "vesk.inc"}, 1, {usage}},
        command_line{"Help", {"--help"}, 0, help}, command_line{"ShortHelp", {"-h"}, 0, help},
        command_line{"Version", {"--version"}, 0, {"povvesk 2.0\n"}},
        command_line{"UnopenablePath",
                     {"no-such-dir/scene.inc"},
                     1,
                     {"## Error!  Can't open no-such-dir/scene.inc ... aborting\n"}},
        // A name: the file is made before the screen is looked for.
        command_line{"NoScreen", {"scene.inc"}, 1, {""}, no_graphics, "scene.inc"},
        command_line{"DashNameAfterDotSlash", {"./-vesk.inc"}, 1, {""}, no_graphics, "-vesk.inc"},
        command_line{
            "NoScreenKeepsAnExistingFile", {"mine.inc"}, 1, {""}, no_graphics, "mine.inc", true}),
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
