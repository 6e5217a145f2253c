// The built program with --batch, from outside: with no terminal and no display it
// writes the golden files at their seed and settings; the command that a W in the
// terminal names makes that file again, byte for byte; its progress shows on a
// terminal and nowhere else; a stop signal ends it by that signal with the file as it
// was.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/files.h"
#include "tests/run_program.h"
#include "tests/tmux_harness.h"

namespace povvesk {
namespace {

namespace fs = std::filesystem;
using pty::binary;
using testing::read_file;
using testing::run_result;

const std::string mine = "#declare Mine = sphere { <0, 0, 0> 1 }\n";

// No terminal and no desktop: standard input /dev/null, standard output a pipe (to
// cat), DISPLAY and WAYLAND_DISPLAY unset, TERM=dumb.
testing::command without_a_terminal(const fs::path& dir, std::vector<std::string> args) {
  std::vector<std::string> argv = {"sh", "-c", "{ \"$@\"; echo $? > status; } | cat", "sh", binary};
  argv.insert(argv.end(), args.begin(), args.end());
  return {.argv = argv,
          .env = testing::environment({"TERM=dumb"}, {"DISPLAY", "WAYLAND_DISPLAY"}),
          .cwd = dir};
}

// The golden files came from a dialogue at 2026-01-01 00:00:00 UTC, whose second
// 1767225600 is 47360 in 16 bits; the answers were these settings.
TEST(Batch, WithoutATerminalWritesTheGoldenFilesAtTheirSeed) {
  const fs::path dir = make_test_dir("batch-golden");
  ASSERT_FALSE(dir.empty());
  for (const char* dialect : {"2.0", "1.0"}) {
    const std::string name = std::string("deep-") + dialect + ".inc";
    const std::string kind = dialect[0] == '2' ? "1" : "2";
    const run_result r = testing::run(
        without_a_terminal(dir, {"--batch", "--seed", "47360", "--ray-tracer", kind, "--depth",
                                 "123.45", "--textures", "12", "--spheres", "30", "--min-radius",
                                 "0.1234", "--max-radius", "12.34", "--distribution", "2", name}),
        pty::wait_limit);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir / "status"), "0\n");
    EXPECT_EQ(r.out, "") << "nothing on standard output";
    EXPECT_EQ(r.err, "povvesk: " + name + ": 30 spheres; again with: " + binary +
                         " --batch --seed 47360 --ray-tracer " + kind +
                         " --bounds 1 --depth 123.45 --textures 12 --spheres 30 --min-radius "
                         "0.1234 --max-radius 12.34 --distribution 2 " +
                         name + "\n");
    EXPECT_TRUE(read_file(dir / name) == read_file(fs::path(POVVESK_TEST_DATA) / name))
        << "differs from tests/data/" << name << ": " << dir / name;
  }
  fs::remove_all(dir);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// --palette: the file of the same seed and settings with the texture colours the
// palette's, each component the fraction of 255 it is, and every other line as it was
// (the colours are still drawn, so nothing after them moves), with either generator.
TEST(Batch, APaletteChangesTheColourLinesOnly) {
  const fs::path dir = make_test_dir("batch-palette");
  ASSERT_FALSE(dir.empty());
  const struct {
    const char* kind;
    std::vector<std::string> generator;  // the seed and the generator
    std::vector<std::string> colours;
  } dialects[] = {
      {"1",
       {"--seed", "4711"},
       {"    color rgb <1,0.501961,0>", "    color rgb <0,0,0>", "    color rgb <0.2,0.4,0.8>"}},
      {"2",
       {"--seed", "4711"},
       {"  color red 1 green 0.501961 blue 0", "  color red 0 green 0 blue 0",
        "  color red 0.2 green 0.4 blue 0.8"}},
      {"1",
       {"--seed", "18446744073709551615", "--generator", "pcg64"},
       {"    color rgb <1,0.501961,0>", "    color rgb <0,0,0>", "    color rgb <0.2,0.4,0.8>"}},
  };
  for (const auto& d : dialects) {
    const std::string row = std::string("dialect ") + d.kind + " " + d.generator.back();
    std::vector<std::string> common = {"--batch", "--ray-tracer", d.kind, "--depth",
                                       "50",      "--textures",   "3",    "--spheres",
                                       "40",      "--bounds",     "3"};
    common.insert(common.end(), d.generator.begin(), d.generator.end());
    std::vector<std::string> drawn = common, own = common;
    drawn.push_back("drawn.inc");
    own.insert(own.end(), {"--palette", "#FF8000,#000000,#3366cc", "own.inc"});
    ASSERT_EQ(testing::run(without_a_terminal(dir, drawn), pty::wait_limit).status, 0) << row;
    ASSERT_EQ(testing::run(without_a_terminal(dir, own), pty::wait_limit).status, 0) << row;
    const std::vector<std::string> a = lines_of(read_file(dir / "drawn.inc"));
    const std::vector<std::string> b = lines_of(read_file(dir / "own.inc"));
    ASSERT_EQ(a.size(), b.size()) << row;
    ASSERT_GT(a.size(), 60u);
    std::vector<std::string> changed_to;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] == b[i]) continue;
      EXPECT_TRUE(a[i].find("color") != std::string::npos)
          << row << ", line " << i + 1 << ": " << a[i];
      changed_to.push_back(b[i]);
    }
    EXPECT_EQ(changed_to, d.colours) << row;
  }
  fs::remove_all(dir);
}

// Standard output as the file: "-", /dev/stdout and /dev/fd/1 into a pipe read by
// gzip, and a FIFO; each gets byte for byte the file that a name gets, and nothing
// but the packing reaches it. The script runs the program as "$@" NAME, the named
// file first, and leaves what the target received in `got`.
struct to_stream {
  const char* name;
  const char* target;
  const char* script;
};

void PrintTo(const to_stream& t, std::ostream* os) {
  *os << t.name;
}

class BatchToAStream : public ::testing::TestWithParam<to_stream> {};

TEST_P(BatchToAStream, GetsTheBytesANamedFileGets) {
  const to_stream& t = GetParam();
  const fs::path dir = make_test_dir("batch-stream");
  ASSERT_FALSE(dir.empty());
  const std::string script = std::string("\"$@\" named.inc >named.out 2>named.err; ") + t.script;
  std::vector<std::string> argv = {"sh",     "-c", script,      "sh", binary,       "--batch",
                                   "--seed", "3",  "--spheres", "30", "--textures", "2"};
  const run_result r =
      testing::run({.argv = argv,
                    .env = testing::environment({"TERM=dumb"}, {"DISPLAY", "WAYLAND_DISPLAY"}),
                    .cwd = dir},
                   pty::wait_limit);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(read_file(dir / "status"), "0\n");
  const std::string named = read_file(dir / "named.inc");
  ASSERT_TRUE(named.starts_with("//  File generated with POV-Vesk")) << named.substr(0, 80);
  EXPECT_TRUE(read_file(dir / "got") == named) << "differs from the named file: " << dir / "got";
  EXPECT_EQ(read_file(dir / "named.out"), "") << "the named run wrote to standard output";
  // The again-line names the target as given, "-" too, so that it runs as printed.
  const std::string again = "povvesk: " + std::string(t.target) +
                            ": 30 spheres; again with: " + binary +
                            " --batch --seed 3 --ray-tracer 1 --bounds 1 --depth 0 --textures 2 "
                            "--spheres 30 --min-radius 0.01 --max-radius 75 --distribution 1 " +
                            t.target + "\n";
  EXPECT_EQ(read_file(dir / "err"), again);
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Batch, BatchToAStream,
    ::testing::Values(
        to_stream{"Dash", "-",
                  "{ \"$@\" - 2>err; echo $? >status; } | gzip >z.gz && gunzip <z.gz >got"},
        to_stream{"DevStdout", "/dev/stdout",
                  "{ \"$@\" /dev/stdout 2>err; echo $? >status; } | gzip >z.gz && "
                  "gunzip <z.gz >got"},
        to_stream{"DevFd1", "/dev/fd/1",
                  "{ \"$@\" /dev/fd/1 2>err; echo $? >status; } | gzip >z.gz && gunzip <z.gz >got"},
        // Standard output a file: it is that file that gets the packing.
        to_stream{"DevStdoutAFile", "/dev/stdout",
                  "\"$@\" /dev/stdout 2>err >got; echo $? >status"},
        // The FIFO is held open for reading (and writing, so that nothing blocks) before
        // the run; the packing waits in it and is read afterwards.
        to_stream{"Fifo", "fifo",
                  "mkfifo fifo && exec 3<>fifo && \"$@\" fifo 2>err >out; echo $? >status; "
                  "head -c \"$(wc -c <named.inc)\" <&3 >got; [ ! -s out ]"}),
    [](const auto& p) { return std::string(p.param.name); });

// What a batch run says goes to standard error, never to standard output, which may be
// the packing: the give-up, a file that cannot be written (/dev/full, a pipe closed
// early), one that cannot be opened (a folder).
struct batch_message {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::vector<std::string> said;  // in standard error
};

void PrintTo(const batch_message& m, std::ostream* os) {
  *os << m.name;
}

class BatchMessages : public ::testing::TestWithParam<batch_message> {};

TEST_P(BatchMessages, GoToStandardErrorOnly) {
  const batch_message& m = GetParam();
  const fs::path dir = make_test_dir("batch-message");
  ASSERT_FALSE(dir.empty());
  std::vector<std::string> argv = {binary, "--batch"};
  argv.insert(argv.end(), m.args.begin(), m.args.end());
  const run_result r =
      testing::run({.argv = argv,
                    .env = testing::environment({"TERM=dumb"}, {"DISPLAY", "WAYLAND_DISPLAY"}),
                    .cwd = dir},
                   pty::wait_limit);
  EXPECT_EQ(r.status, m.status) << r.err;
  EXPECT_EQ(r.out, "");
  for (const std::string& piece : m.said) {
    EXPECT_NE(r.err.find(piece), std::string::npos) << piece << " not in:\n" << r.err;
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Batch, BatchMessages,
    ::testing::Values(
        // Spheres of radius 10 in the flat box: far fewer than 3000 fit.
        batch_message{"GiveUp",
                      {"--seed", "5", "--bounds", "2", "--min-radius", "10", "--max-radius", "10",
                       "--spheres", "3000", "given-up.inc"},
                      3,
                      {" of 3000 spheres: no room for the ", " after 12000 tries; again with: "}},
        batch_message{"FullDevice",
                      {"--seed", "5", "--spheres", "50", "/dev/full"},
                      1,
                      {"## Error!  Can't write /dev/full ... aborting\n",
                       "povvesk: /dev/full: No space left on device\n"}},
        batch_message{"Folder",
                      {"--spheres", "5", "/"},
                      1,
                      {"## Error!  Can't open / ... aborting\n", "povvesk: /: Is a directory\n"}}),
    [](const auto& p) { return std::string(p.param.name); });

// A pipe closed before the packing is all in: "Can't write" with the reason, status 1,
// not a silent end by the signal.
TEST(Batch, APipeClosedEarlyIsCantWrite) {
  const fs::path dir = make_test_dir("batch-closed-pipe");
  ASSERT_FALSE(dir.empty());
  const run_result r =
      testing::run({.argv = {"sh", "-c", "{ \"$@\"; echo $? >status; } | head -c 10 >/dev/null",
                             "sh", binary, "--batch", "--seed", "5", "--spheres", "3000", "-"},
                    .env = testing::environment({"TERM=dumb"}, {"DISPLAY", "WAYLAND_DISPLAY"}),
                    .cwd = dir},
                   pty::wait_limit);
  EXPECT_EQ(read_file(dir / "status"), "1\n") << r.err;
  EXPECT_NE(r.err.find("## Error!  Can't write - ... aborting\npovvesk: -: Broken pipe\n"),
            std::string::npos)
      << r.err;
  fs::remove_all(dir);
}

// The seconds of processor time the process has used so far, from /proc.
double cpu_seconds(pid_t pid) {
  std::istringstream stat(read_file("/proc/" + std::to_string(pid) + "/stat"));
  std::string field;
  // The name, field 2, is in parentheses and may hold blanks: read on from its end.
  std::getline(stat, field, ')');
  long ticks[2] = {};
  for (int k = 3; k <= 15 && stat >> field; ++k) {
    if (k == 14) ticks[0] = std::stol(field);
    if (k == 15) ticks[1] = std::stol(field);
  }
  return static_cast<double>(ticks[0] + ticks[1]) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A placement of a million spheres, long enough to be caught in the middle.
const std::vector<std::string> long_run = {
    "--batch", "--seed", "1", "--depth", "1000", "--spheres", "1000000", "--distribution", "3"};

// The process `pid`, stopped (SIGSTOP), has not begun to replace its file in `dir`:
// no temporary file is there and SIGTERM is not held, so a SIGTERM sent now ends it
// as soon as it goes on. False (the process stays stopped) when it is too late.
bool stopped_before_the_write(pid_t pid, const fs::path& dir) {
  if (kill(pid, SIGSTOP) != 0) return false;
  const std::string proc = "/proc/" + std::to_string(pid);
  const auto deadline = std::chrono::steady_clock::now() + pty::wait_limit;
  for (;;) {
    const std::string stat = read_file(proc + "/stat");
    const std::size_t end = stat.rfind(')');
    if (end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'T') break;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().starts_with(".povvesk-")) return false;
  }
  std::istringstream status(read_file(proc + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigBlk:")) {
      const unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
      return (blocked & (1ull << (SIGTERM - 1))) == 0;
    }
  }
  return false;
}

// Ends the stopped process with SIGTERM.
void terminate_stopped(pid_t pid) {
  kill(pid, SIGTERM);
  kill(pid, SIGCONT);
}

// Standard error a file: no progress, even after more than a second of placement.
// SIGTERM then ends the run by its signal, the file as it was and nothing beside it.
TEST(Batch, NoProgressOffATerminalAndATerminationLeavesTheFile) {
  const fs::path dir = make_test_dir("batch-term");
  ASSERT_FALSE(dir.empty());
  std::ofstream(dir / "scene.inc") << mine;
  std::vector<std::string> args = long_run;
  args.push_back("scene.inc");
  std::vector<std::string> argv = {binary};
  argv.insert(argv.end(), args.begin(), args.end());
  testing::child run({.argv = argv,
                      .env = testing::environment({"TERM=dumb"}, {"DISPLAY", "WAYLAND_DISPLAY"}),
                      .cwd = dir});
  ASSERT_TRUE(run.started());
  // More than a second of its own processor time, so more than a second of placement.
  const auto deadline = std::chrono::steady_clock::now() + pty::wait_limit;
  while (cpu_seconds(run.pid()) < 1.2 && std::chrono::steady_clock::now() < deadline) {
    if (run.wait_for(std::chrono::milliseconds(20))) {
      GTEST_SKIP() << "the million spheres took less than 1.2 s of processor time";
    }
  }
  EXPECT_EQ(run.err(), "") << "progress written to a file";
  if (!stopped_before_the_write(run.pid(), dir)) {
    kill(run.pid(), SIGCONT);
    GTEST_SKIP() << "the placement was over before it could be stopped";
  }
  terminate_stopped(run.pid());
  const std::optional<int> status = run.wait_for(pty::wait_limit);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 128 + SIGTERM);
  EXPECT_EQ(run.err(), "");
  EXPECT_EQ(run.out(), "");
  EXPECT_EQ(read_file(dir / "scene.inc"), mine);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"scene.inc"});
  fs::remove_all(dir);
}

class BatchInATerminal : public pty::terminal_run {};

// On a terminal the progress line shows once placement has taken a second; SIGTERM
// then clears it and ends the run by its signal, the file as it was.
TEST_F(BatchInATerminal, ShowsProgressAndATerminationClearsIt) {
  std::ofstream(out()) << mine;
  stderr_on_terminal_ = true;
  std::vector<std::string> args = long_run;
  args.push_back(out().string());
  start(args);
  const std::regex progress(R"(povvesk: \d+ of 1000000 spheres, \d+ a second)");
  ASSERT_TRUE(wait_for([&](const std::vector<std::string>& rows) {
    return !rows.empty() && std::regex_search(rows[0], progress);
  })) << shown_;
  const pid_t pid = program_pid();
  if (!stopped_before_the_write(pid, dir_)) {
    kill(pid, SIGCONT);
    GTEST_SKIP() << "the placement was over before it could be stopped";
  }
  terminate_stopped(pid);
  ASSERT_EQ(status(), 128 + SIGTERM);
  expect_terminal_restored();
  EXPECT_EQ(shown_.find("spheres"), std::string::npos) << "the progress line stays:\n" << shown_;
  EXPECT_EQ(read_file(out()), mine);
  for (const auto& e : fs::directory_iterator(dir_)) {
    EXPECT_FALSE(e.path().filename().string().starts_with(".povvesk-")) << e.path();
  }
}

// Only standard error a terminal, standard output the packing ("-" into a file): the
// progress shows on the terminal, and none of it reaches the packing.
TEST_F(BatchInATerminal, ShowsProgressWhenOnlyStandardErrorIsATerminal) {
  stderr_on_terminal_ = true;
  stdout_to_ = (dir_ / "packing.inc").string();
  std::vector<std::string> args = long_run;
  args.push_back("-");
  start(args);
  const std::regex progress(R"(povvesk: \d+ of 1000000 spheres, \d+ a second)");
  ASSERT_TRUE(wait_for([&](const std::vector<std::string>& rows) {
    return !rows.empty() && std::regex_search(rows[0], progress);
  })) << shown_;
  const pid_t pid = program_pid();
  if (!stopped_before_the_write(pid, dir_)) {
    kill(pid, SIGCONT);
    GTEST_SKIP() << "the placement was over before it could be stopped";
  }
  EXPECT_EQ(read_file(dir_ / "packing.inc"), "") << "progress in the packing";
  terminate_stopped(pid);
  ASSERT_EQ(status(), 128 + SIGTERM);
  expect_terminal_restored();
  EXPECT_EQ(read_file(dir_ / "packing.inc"), "");
}

// Only standard output a terminal: standard error, a file, gets no progress after more
// than a second of placement, and the terminal none either.
TEST_F(BatchInATerminal, NoProgressWhenOnlyStandardOutputIsATerminal) {
  std::ofstream(out()) << mine;
  std::vector<std::string> args = long_run;
  args.push_back(out().string());
  start(args);
  const pid_t pid = program_pid();
  ASSERT_GT(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + pty::wait_limit;
  while (cpu_seconds(pid) < 1.5 && std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(dir_ / "status")) GTEST_SKIP() << "the million spheres took less than 1.5 s";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!stopped_before_the_write(pid, dir_)) {
    kill(pid, SIGCONT);
    GTEST_SKIP() << "the placement was over before it could be stopped";
  }
  EXPECT_EQ(read_file(dir_ / "stderr"), "") << "progress written to a file";
  EXPECT_EQ(screen().find("spheres"), std::string::npos) << "progress on standard output";
  terminate_stopped(pid);
  ASSERT_EQ(status(), 128 + SIGTERM);
  EXPECT_EQ(read_file(out()), mine);
}

// A run that ends by itself: the progress line, once shown, is gone at the end, where
// the line that makes the packing again stands. A million spheres of the benchmarks'
// setting that places them all (some 4 s here), written to /dev/null.
TEST_F(BatchInATerminal, ClearsTheProgressLineAtTheEnd) {
  stderr_on_terminal_ = true;
  start({"--batch", "--seed", "1994", "--bounds", "2", "--depth", "100", "--min-radius", "0.1",
         "--max-radius", "12", "--spheres", "1000000", "/dev/null"});
  const std::regex progress(R"(povvesk: \d+ of 1000000 spheres, \d+ a second)");
  bool seen = false;
  ASSERT_TRUE(wait_for([&](const std::vector<std::string>& rows) {
    seen = seen || (!rows.empty() && std::regex_search(rows[0], progress));
    return shown_.find("povvesk ended") != std::string::npos;
  })) << shown_;
  ASSERT_EQ(status(), 0);
  if (!seen) GTEST_SKIP() << "the placement took less than a second";
  // The again-line wraps at the terminal's 80 columns, and each row comes without its
  // trailing blanks: padded back to 80 and joined, the rows read as the line did.
  std::string joined;
  for (const std::string& row : testing::lines_of(shown_))
    joined += row + std::string(80 - std::min<std::size_t>(row.size(), 80), ' ');
  EXPECT_TRUE(joined.starts_with("povvesk: /dev/null: 1000000 spheres; again with: " + binary +
                                 " --batch --seed 1994 --ray-tracer 1 --bounds 2 --depth 100 "))
      << shown_;
  EXPECT_EQ(shown_.find("a second"), std::string::npos) << "the progress line stays:\n" << shown_;
}

// A pass in the terminal, written with W: the line after it names the command that
// makes the same file again, and so it does, byte for byte, in another folder under
// the same name (one that needs quoting). The clock stands at 2026-12-20 03:14:15
// UTC, whose second is 18439 in 16 bits.
struct again_case {
  const char* name;
  std::vector<std::string> options;  // before the name
  std::vector<std::string> answers;  // the first pass's
  bool redo;                         // then R and a second pass of Return only
  std::string seed;                  // the seed the line must name
};

void PrintTo(const again_case& a, std::ostream* os) {
  *os << a.name;
}

class AgainLine : public pty::terminal_run, public ::testing::WithParamInterface<again_case> {};

TEST_P(AgainLine, MakesTheFileWrittenInTheTerminal) {
  const again_case& a = GetParam();
  const std::string name = "it's a scene.inc";
  std::vector<std::string> args = a.options;
  args.push_back(name);
  start(args);
  dialogue(a.answers);
  ASSERT_TRUE(wait_for_choice()) << shown_;
  if (a.redo) {
    keys({"R"});
    dialogue(std::vector<std::string>(8, ""));
    ASSERT_TRUE(wait_for_choice()) << shown_;
  }
  keys({"W"});
  ASSERT_EQ(status(), 0);
  expect_terminal_restored();
  const std::string written = read_file(dir_ / name);
  ASSERT_TRUE(written.starts_with("//  File generated with POV-Vesk"));

  const std::string line = read_file(dir_ / "stderr");
  const std::string again = "; again with: ";
  const std::size_t at = line.find(again);
  ASSERT_NE(at, std::string::npos) << line;
  ASSERT_TRUE(line.ends_with(" 'it'\\''s a scene.inc'\n")) << line;
  const std::string command = line.substr(at + again.size(), line.size() - at - again.size() - 1);
  // The program as it was started (a path here), so that the line runs as printed.
  EXPECT_TRUE(command.starts_with(binary + " --batch --seed " + a.seed + " ")) << command;

  // The count, or how the placement gave up, which the file's counts agree with.
  std::smatch m;
  const std::string said = line.substr(0, at);
  const std::regex placed(R"(povvesk: it's a scene\.inc: (\d+) spheres)");
  const std::regex gave_up(
      R"(povvesk: it's a scene\.inc: (\d+) of (\d+) spheres: no room for the (\d+)(?:st|nd|rd|th) after 12000 tries)");
  std::string count;
  const bool gave = std::regex_match(said, m, gave_up);
  if (gave) {
    count = m[1];
    EXPECT_EQ(std::stol(m[3]), std::stol(m[1]) + 1);
    EXPECT_TRUE(command.find(" --spheres " + m[2].str() + " ") != std::string::npos) << command;
  } else {
    ASSERT_TRUE(std::regex_match(said, m, placed)) << said;
    count = m[1];
  }
  char objects[64];
  std::snprintf(objects, sizeof objects, "//  Objects generated : %5d \n", std::stoi(count));
  EXPECT_NE(written.find(objects), std::string::npos) << objects;

  // The command as a shell runs it, from another folder.
  const fs::path again_dir = dir_ / "again";
  fs::create_directories(again_dir);
  const run_result r =
      testing::run({.argv = {"sh", "-c", command},
                    .env = testing::environment({}, {"DISPLAY", "WAYLAND_DISPLAY", "LD_PRELOAD"}),
                    .cwd = again_dir},
                   pty::wait_limit);
  // A batch run that gives up ends with status 3.
  EXPECT_EQ(r.status, gave ? 3 : 0) << r.err;
  EXPECT_EQ(r.err, line) << "the batch run's line differs";
  EXPECT_TRUE(read_file(again_dir / name) == written)
      << "the command's file differs from the one W wrote: " << again_dir / name;
}

INSTANTIATE_TEST_SUITE_P(Terminal, AgainLine,
                         ::testing::Values(
                             // Options as the first values, some answers over them.
                             again_case{"SeededWithAnswers",
                                        {"--seed", "4711", "--bounds", "2", "--depth", "300"},
                                        {"", "", "", "3", "150", "2", "", "3"},
                                        false,
                                        "4711"},
                             // The seed is the first pass's: a redo draws from the clock.
                             again_case{"RedoDrawsFromTheClock",
                                        {"--seed", "4711", "--spheres", "40", "--ray-tracer", "2"},
                                        std::vector<std::string>(8, ""),
                                        true,
                                        "18439"},
                             // A pass that gives up: the command asks for the 5000 again and gives
                             // up the same way, so the textures' colours come from the same draws.
                             again_case{"GaveUp",
                                        {"--bounds", "3", "--min-radius", "10", "--textures", "4"},
                                        {"", "", "", "", "5000", "", "", ""},
                                        false,
                                        "18439"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace povvesk
