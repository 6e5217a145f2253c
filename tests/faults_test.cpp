// Faults around the program: the output cannot be created or written, the input
// ends at any prompt, a key comes during placement. After each, nothing is lost:
// the file is complete, or empty and the program says it is not written; and the
// screen is given back.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "control/program.h"
#include "display/backend.h"
#include "display/scripted_backend.h"
#include "tests/files.h"
#include "tests/run_program.h"
#include "tests/screen_fixture.h"

namespace povvesk {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

struct outcome {
  int status;
  std::string out;  // standard output
};

class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    script = std::make_shared<display::script>();
    dir = fs::path(::testing::TempDir()) /
          ("povvesk-faults-" + std::to_string(getpid()) + "-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    closegraph();
    fs::remove_all(dir);
  }

  // Runs the whole program in-process on the scripted screen.
  outcome run(const std::string& outfile) {
    display::use_backend(std::make_unique<display::scripted_backend>(script));
    std::string name = outfile;
    char program[] = "povvesk";
    char* argv[] = {program, name.data(), nullptr};
    ::testing::internal::CaptureStdout();
    const int status = program_main(2, argv);
    std::fflush(stdout);
    return {status, ::testing::internal::GetCapturedStdout()};
  }

  void answers(int n) {
    for (int i = 0; i < n; ++i) script->answer("");
  }

  std::shared_ptr<display::script> script;
  fs::path dir;
};

TEST_F(Faults, FullDiskIsReportedAsNotWritten) {
  answers(8);
  script->key('W');
  const outcome o = run("/dev/full");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "## Error!  Can't write /dev/full ... aborting\n");
  EXPECT_TRUE(script->closed) << "the screen is given back before the message";
}

// "-" is standard output, here no terminal: W writes the packing there, all of it and
// nothing else, and makes no file of that name.
TEST_F(Faults, DashWritesThePackingToStandardOutput) {
  answers(8);
  script->key('W');
  const outcome o = run("-");
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(o.out.starts_with("//  File generated with POV-Vesk Utility (version 2.0a) \n"))
      << o.out.substr(0, 80);
  EXPECT_NE(o.out.find("//  Objects generated :   200 \n"), std::string::npos);
  EXPECT_TRUE(o.out.ends_with("// Max Radius         =       75 \n")) << o.out;
  EXPECT_FALSE(fs::exists("-"));
}

TEST_F(Faults, OutputThatCannotBeCreated) {
  ASSERT_EQ(mkdir((dir / "a-folder").c_str(), 0755), 0);
  const std::string cases[] = {
      (dir / "missing" / "vesk.inc").string(),  // the folder is missing
      (dir / "a-folder").string(),              // the path is a folder
      "/proc/vesk.inc",                         // a folder no one can create files in
  };
  for (const std::string& path : cases) {
    script = std::make_shared<display::script>();
    const outcome o = run(path);
    EXPECT_EQ(o.status, 1) << path;
    EXPECT_EQ(o.out, "## Error!  Can't open " + path + " ... aborting\n");
    EXPECT_FALSE(script->closed) << "graphics never started for " << path;
  }
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_TRUE(fs::is_directory(dir / "a-folder"));
  EXPECT_TRUE(fs::is_empty(dir / "a-folder"));
}

TEST_F(Faults, ReadOnlyFolder) {
  const fs::path ro = dir / "read-only";
  ASSERT_EQ(mkdir(ro.c_str(), 0555), 0);
  const std::string file = (ro / "vesk.inc").string();
  if (geteuid() != 0) {
    const outcome o = run(file);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "## Error!  Can't open " + file + " ... aborting\n");
    EXPECT_FALSE(fs::exists(file));
    return;
  }
  // Root writes into a folder whatever its mode says; a read-only mount stops it.
  // The program runs in a mount namespace of its own where the folder is mounted
  // read-only over itself.
  const std::string remount = "mount --bind \"$0\" \"$0\" && mount -o remount,ro,bind \"$0\"";
  const std::string probe =
      "unshare --mount sh -c '" + remount + "' '" + ro.string() + "' >/dev/null 2>&1";
  if (std::system(probe.c_str()) != 0) {
    GTEST_SKIP() << "running as root without the right to mount a read-only folder; "
                    "/proc stands in for it in OutputThatCannotBeCreated";
  }
  const run_result r = run_program(
      file, {}, "", {"unshare", "--mount", "sh", "-c", remount + " && exec \"$@\"", ro.string()});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.out, "## Error!  Can't open " + file + " ... aborting\npovvesk: " + file +
                       ": Read-only file system\n");
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(Faults, InputEndsAtEveryPromptAndAtTheKey) {
  // n answers, then nothing: n = 0 to 7 stop at a prompt of the first pass, 8 at the
  // key after its placement, 9 to 15 at a prompt of the second pass (after R), 16 at
  // the key after the second placement.
  for (int n = 0; n <= 16; ++n) {
    script = std::make_shared<display::script>();
    answers(std::min(n, 8));
    if (n > 8) {
      script->key('R');
      answers(n - 8);
    }
    const fs::path file = dir / ("ends-" + std::to_string(n) + ".inc");
    const outcome o = run(file.string());
    EXPECT_EQ(o.status, 1) << n << " answers";
    EXPECT_EQ(o.out, "") << n << " answers";
    // Created at start-up, and removed again: nothing was written into it.
    EXPECT_FALSE(fs::exists(file)) << "left behind after " << n << " answers";
    EXPECT_TRUE(script->closed) << n << " answers";
    const std::size_t key_prompts = n < 8 ? 0 : n < 16 ? 1 : 2;
    EXPECT_EQ(script->key_waits.size(), key_prompts) << n << " answers";
  }
}

TEST_F(Faults, KeyDuringPlacementEndsWithNothingWritten) {
  // 5000 spheres: some of them need more than 31 candidates, so the key is seen.
  for (const char* a : {"", "", "", "", "5000", "", "", ""}) script->answer(a);
  script->key_waiting('x');
  const fs::path file = dir / "key.inc";
  const outcome o = run(file.string());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(read_file(file), "");
  EXPECT_TRUE(script->closed);
  EXPECT_TRUE(script->key_waits.empty()) << "the placement never finished";
  EXPECT_TRUE(script->events.empty()) << "the key was taken";
}

// A disk that fills in the middle of the file: the size limit cuts it short.
TEST(FaultsInAChild, FileCutShortIsReportedAsNotWritten) {
  const fs::path dir = make_test_dir("file-size-limit");
  const fs::path file = dir / "vesk.inc";
  const run_result r = run_program(file, {"", "", "", "", "", "", "", ""}, "W",
                                   {"env", "TZ=UTC", "prlimit", "--fsize=3000"});
  EXPECT_EQ(r.status, 1) << r.out;
  // The message, the system's reason, and the command that makes the packing again
  // (the seed is the fixed clock's second, 1767225600, in 16 bits).
  const std::string f = file.string();
  EXPECT_EQ(r.out, "## Error!  Can't write " + f + " ... aborting\npovvesk: " + f +
                       ": File too large\npovvesk: " + f +
                       ": 200 spheres; again with: povvesk --batch --seed 47360 --ray-tracer 1 "
                       "--bounds 1 --depth 0 --textures 1 --spheres 200 --min-radius 0.01 "
                       "--max-radius 75 --distribution 1 " +
                       f + "\n");
  // The file the run made for it is not left behind, empty, as if made.
  EXPECT_FALSE(fs::exists(file));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace povvesk
