// The output file replaced at the write key: at the name as it is then, whole or not at
// all, through links, keeping the mode, and never leaving a temporary file behind.
#include "control/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "tests/files.h"

namespace povvesk {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

const std::string old_content = "// the user's own\n";
const std::string new_content = "#declare Vesk = union {\n}\n";

bool put_new(std::FILE* f) {
  return std::fputs(new_content.c_str(), f) >= 0;
}

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

class OutputFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/povvesk-output-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "sub");
    saved_mask_ = umask(022);
  }
  void TearDown() override {
    umask(saved_mask_);
    fs::remove_all(dir_);
  }
  // The names in the folder, links included, as "sub/name".
  std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> found;
    for (const auto& e : fs::directory_iterator(folder)) {
      found.insert(e.path().lexically_relative(dir_).string());
    }
    return found;
  }
  void write_old(const fs::path& p, mode_t mode) {
    std::ofstream(p, std::ios::binary) << old_content;
    chmod(p.c_str(), mode);
  }
  fs::path dir_;
  mode_t saved_mask_ = 0;
};

TEST_F(OutputFile, ReplacesTheFileAtTheNameWhole) {
  const fs::path name = dir_ / "sub" / "scene.inc";
  struct replace_case {
    const char* name;
    std::function<void()> arrange;
    fs::path written;  // where the new content is to be
    mode_t mode;
    std::set<std::string> left;  // the folder's names afterwards
  } cases[] = {
      {"an existing file keeps its mode",
       [&] { write_old(name, 0640); },
       name,
       0640,
       {"sub/scene.inc"}},
      {"a missing file gets the mode of a new one", [] {}, name, 0644, {"sub/scene.inc"}},
      {"a relative link keeps naming its target",
       [&] {
         write_old(dir_ / "sub" / "target.inc", 0600);
         fs::create_symlink("target.inc", name);
       },
       dir_ / "sub" / "target.inc",
       0600,
       {"sub/scene.inc", "sub/target.inc"}},
      {"a chain of links, to a folder elsewhere",
       [&] {
         write_old(dir_ / "far.inc", 0604);
         fs::create_symlink("../far.inc", dir_ / "sub" / "middle.inc");
         fs::create_symlink(dir_ / "sub" / "middle.inc", name);
       },
       dir_ / "far.inc",
       0604,
       {"sub/middle.inc", "sub/scene.inc"}},
      {"a dangling link names the file to make",
       [&] { fs::create_symlink("made.inc", name); },
       dir_ / "sub" / "made.inc",
       0644,
       {"sub/made.inc", "sub/scene.inc"}},
  };
  for (const replace_case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    ASSERT_TRUE(replace_output(name.c_str(), put_new));
    EXPECT_EQ(read_file(c.written), new_content);
    EXPECT_EQ(mode_of(c.written), c.mode);
    EXPECT_EQ(names(dir_ / "sub"), c.left) << "a temporary file left behind";
    EXPECT_EQ(fs::is_symlink(name), c.written != name) << "the link was replaced";
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    fs::create_directory(dir_ / "sub");
  }
}

TEST_F(OutputFile, FailsWithTheFileAsItWas) {
  const fs::path name = dir_ / "sub" / "scene.inc";
  struct failure_case {
    const char* name;
    std::function<void()> arrange;
    std::function<bool(std::FILE*)> write;
  } cases[] = {
      {"the folder is gone", [&] { fs::remove_all(dir_ / "sub"); }, put_new},
      {"the write fails", [&] { write_old(name, 0640); },
       [](std::FILE* f) {
         std::fputs("half", f);
         return false;
       }},
      {"a folder stands at the name", [&] { fs::create_directory(name); }, put_new},
      {"a loop of links",
       [&] {
         fs::create_symlink("other.inc", name);
         fs::create_symlink("scene.inc", dir_ / "sub" / "other.inc");
       },
       put_new},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    const std::set<std::string> before =
        fs::exists(dir_ / "sub") ? names(dir_ / "sub") : std::set<std::string>{};
    std::error_code no_file;  // a loop of links is no file
    const bool file = fs::is_regular_file(name, no_file);
    const std::string content = file ? read_file(name) : "";
    EXPECT_FALSE(replace_output(name.c_str(), c.write));
    if (fs::exists(dir_ / "sub")) {
      EXPECT_EQ(names(dir_ / "sub"), before) << "a temporary file left behind";
    }
    if (file) {
      EXPECT_EQ(read_file(name), content);
      EXPECT_EQ(mode_of(name), 0640u);
    }
    fs::remove_all(dir_ / "sub");
    fs::create_directory(dir_ / "sub");
  }
}

TEST_F(OutputFile, ADeviceIsWrittenAsItIs) {
  EXPECT_TRUE(replace_output("/dev/null", put_new));
  EXPECT_FALSE(replace_output("/dev/full", put_new));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// The file made at the start is removed again only while it is the very file made,
// still empty; a name that was there, a file since written, or one put in its place
// stays.
TEST_F(OutputFile, OnlyTheEmptyFileMadeAtTheStartIsRemoved) {
  const fs::path name = dir_ / "sub" / "scene.inc";
  const struct {
    const char* name;
    bool existed;
    std::function<void()> meanwhile;
    bool removed;
  } cases[] = {
      {"made and left empty", false, [] {}, true},
      {"there before", true, [] {}, false},
      {"made, then written", false, [&] { std::ofstream(name) << new_content; }, false},
      {"made, then another put in its place", false,
       [&] {
         std::ofstream{dir_ / "other.inc"};
         fs::rename(dir_ / "other.inc", name);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(name);
    if (c.existed) std::ofstream{name};
    ASSERT_TRUE(check_output(name.c_str()));
    ASSERT_TRUE(fs::exists(name));
    c.meanwhile();
    remove_created_output();
    EXPECT_EQ(fs::exists(name), !c.removed);
  }
  // Kept, it is no longer the program's to remove.
  fs::remove(name);
  ASSERT_TRUE(check_output(name.c_str()));
  keep_created_output();
  remove_created_output();
  EXPECT_TRUE(fs::exists(name));
}

// A pipe that nobody reads fails at once instead of waiting, with every signal held,
// for a reader that may never come; the pipe stays a pipe.
TEST_F(OutputFile, APipeThatNobodyReadsFails) {
  const fs::path pipe = dir_ / "sub" / "scene.inc";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(replace_output(pipe.c_str(), put_new));
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(names(dir_ / "sub"), std::set<std::string>{"sub/scene.inc"});
}

// A signal that ends the program while the file is written waits until the file is
// replaced: the process then ends by it, with the new file whole and nothing else left.
TEST_F(OutputFile, ASignalDuringTheWriteLeavesNoTemporaryFile) {
  const fs::path name = dir_ / "sub" / "scene.inc";
  write_old(name, 0640);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1}) {
    SCOPED_TRACE(sig);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::signal(sig, SIG_DFL);
      std::signal(SIGQUIT, SIG_DFL);
      replace_output(name.c_str(), [sig](std::FILE* f) {
        std::fputs("half", f);
        std::fflush(f);
        raise(sig);
        return put_new(f);
      });
      _exit(0);  // not reached: the signal ends the process after the replacement
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the signal did not end the process";
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(read_file(name), "half" + new_content);
    EXPECT_EQ(mode_of(name), 0640u);
    EXPECT_EQ(names(dir_ / "sub"), std::set<std::string>{"sub/scene.inc"});
  }
}

}  // namespace
}  // namespace povvesk
