#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "control/again.h"
#include "control/options.h"
#include "control/program.h"
#include "core/settings.h"
#include "display/scripted_backend.h"
#include "tests/files.h"
#include "tests/screen_fixture.h"

namespace povvesk {
namespace {

namespace fs = std::filesystem;
using display::screen;
using display::script;
using testing::lines_of;
using testing::read_file;

// Text of one screen row, counted from 1, without its trailing blanks.
std::string row(const screen& s, int r) {
  std::string text = s.row_text(r - 1);
  return text.erase(text.find_last_not_of(' ') + 1);
}

// One sphere as the 2.0 dialect writes it.
struct written_sphere {
  double x, y, z, r;
};

std::vector<written_sphere> spheres_in(const std::string& text) {
  std::vector<written_sphere> spheres;
  for (const std::string& line : lines_of(text)) {
    written_sphere s{};
    double r2, r3;
    if (std::sscanf(line.c_str(),
                    "    object { VeskObject scale <%lf, %lf, %lf> translate <%lf, %lf, %lf>", &s.r,
                    &r2, &r3, &s.x, &s.y, &s.z) == 6) {
      spheres.push_back(s);
    }
  }
  return spheres;
}

// Runs the whole program on the scripted screen with `keys` as the user's input.
class Program : public testing::screen_state {
 protected:
  void SetUp() override {
    screen_state::SetUp();
    dir_ = fs::temp_directory_path() /
           ("povvesk-test-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    out_ = dir_ / "vesk.inc";
  }
  void TearDown() override {
    screen_state::TearDown();
    fs::remove_all(dir_);
  }
  int run(const std::string& out) {
    display::use_backend(std::make_unique<display::scripted_backend>(keys_));
    std::string name = "povvesk";
    std::vector<char*> argv = {name.data(), const_cast<char*>(out.c_str()), nullptr};
    const int status = program_main(2, argv.data());
    take_last_pass();
    return status;
  }
  // The settings of the run's last pass, as the placement left them, under their own
  // names here.
  void take_last_pass() {
    if (const std::optional<pass_note> p = last_pass()) pk.config = p->used;
  }
  int run() { return run(out_.string()); }
  // The program with these arguments before the output file.
  int run_with(std::vector<std::string> options) {
    display::use_backend(std::make_unique<display::scripted_backend>(keys_));
    options.insert(options.begin(), "povvesk");
    options.push_back(out_.string());
    std::vector<char*> argv;
    for (std::string& a : options) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int status = program_main(static_cast<int>(options.size()), argv.data());
    take_last_pass();
    return status;
  }
  // Answers to all eight prompts.
  script& answers(std::vector<std::string> a) {
    for (auto& text : a) keys_->answer(text);
    return *keys_;
  }

  std::shared_ptr<script> keys_ = std::make_shared<script>();
  fs::path dir_, out_;
};

TEST_F(Program, DialogueShowsTheDefaultsOnTwoPages) {
  answers({"", "", "", "", "", "", "", ""}).key('q');
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(keys_->line_waits.size(), 8u);
  const screen& first = keys_->line_waits[2];  // at the depth prompt
  const std::vector<std::string> page1 = {
      "",
      "POV VESK - Generate Osculating Objects",
      "",
      "Press <Return> to keep same values",
      "Current values shown in []",
      "",
      "Enter Ray Tracer",
      "1=POV-Ray v2.0",
      "2=POV-Ray v1.0",
      "Choice [1] :",
      "",
      "Enter Type of Bounds",
      "1=centers constrained to rectangular region",
      "2=objects constrained to rectangular region",
      "3=objects constrained to spherical region",
      "Choice [1] :",
      "",
      "Region Containing Spheres:",
      "   X from 0 to 639 (fixed to screen resolution)",
      "   Y from 0 to 479 (fixed to screen resolution)",
      "   Z from 0 to zmax (user set)",
      "Enter zmax (depth of region ) [0] :",
  };
  for (std::size_t r = 0; r < page1.size(); ++r) EXPECT_EQ(row(first, r + 1), page1[r]);

  const screen& second = keys_->line_waits[7];  // at the distribution prompt
  const std::vector<std::string> page2 = {
      "",
      "POV VESK - Generate Osculating Objects",
      "",
      "Press <Return> to keep same values",
      "Current values shown in []",
      "",
      "Enter Number Textures [1] :",
      "",
      "Enter Max Spheres (1-5000) [200] :",
      "",
      "Enter Min Radius (0.01-10) [0.0100 ] :",
      "",
      "Enter Max Radius (1-100) [75.000000] :",
      "",
      "Enter Distribution Type",
      "1=Even (Random) Distribution",
      "2=Gaussian Distribution,  5 samples",
      "3=Gaussian Distribution, 10 Samples",
      "Choice [1] :",
  };
  for (std::size_t r = 0; r < page2.size(); ++r) EXPECT_EQ(row(second, r + 1), page2[r]);
  EXPECT_EQ(row(second, 20), "");
  // The prompt ends with a blank before the cursor.
  EXPECT_EQ(second.row_text(18).substr(0, 13), "Choice [1] : ");
  EXPECT_EQ(second.cursor_col, 13);
}

TEST_F(Program, AnswersAreForcedIntoTheirRanges) {
  struct {
    std::vector<std::string> answers;
    std::int16_t tracer, bounds;
    double depth;
    std::int16_t textures, spheres;
    double min_r, max_r;
    std::int16_t dist;
  } cases[] = {
      {{"3", "0", "-5", "0", "0", "0.001", "100", "4"}, 1, 1, 0, 1, 1, 0.01, 75, 1},
      {{"2 more", "4", "100", "40", "5001", "50", "", "0"}, 2, 1, 100, 40, 5000, 10, 75, 1},
      {{"-1", "3", "", "", "-3", "5", "2", "3"}, 1, 3, 0, 1, 1, 5, 5, 3},
      {{"", "2", "", "", "5000", "10", "0.5", "2"}, 1, 2, 0, 1, 5000, 10, 10, 2},
      {{"", "", "", "", "2.7", "", "0.5", ""}, 1, 1, 0, 1, 2, 0.01, 0.5, 1},
  };
  for (const auto& t : cases) {
    keys_->events.clear();
    answers(t.answers).key('q');
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(raytracer_kind, t.tracer);
    EXPECT_EQ(constrain, t.bounds);
    EXPECT_EQ(zmax, t.depth);
    EXPECT_EQ(num_textures, t.textures);
    EXPECT_EQ(num_circles <= t.spheres, true);  // a give-up may lower it
    EXPECT_EQ(min_radius, t.min_r);
    EXPECT_EQ(max_radius, t.max_r);
    EXPECT_EQ(distMethod, t.dist);
    EXPECT_EQ(bailout_max, 12000);
  }
}

TEST_F(Program, WholePassWritesThePackingShownOnScreen) {
  answers({"", "", "", "3", "", "", "", ""}).key('W');
  ASSERT_EQ(run(), 0);
  EXPECT_TRUE(keys_->closed);
  EXPECT_EQ(keys_->bells, 1);

  // The screen when the key was asked for: progress, prompt, frame, discs.
  ASSERT_EQ(keys_->key_waits.size(), 1u);
  const screen& s = keys_->key_waits[0];
  EXPECT_EQ(row(s, 1), " 199 Units");
  EXPECT_EQ(row(s, 3), "<W>rite <Q>uit <R>edo");
  EXPECT_EQ(s.cursor_row, 2);
  EXPECT_EQ(s.cursor_col, 21);
  for (auto [x, y] : {std::pair{0, 0}, {639, 479}, {0, 479}, {639, 0}, {320, 0}, {0, 240}}) {
    EXPECT_EQ(s.pixel(x, y), 15);
  }

  const std::string text = read_file(out_);
  const std::vector<written_sphere> spheres = spheres_in(text);
  ASSERT_EQ(spheres.size(), 200u);
  EXPECT_NE(text.find("//  Objects generated :   200 \n"), std::string::npos);
  EXPECT_NE(text.find("// Max Spheres        =      200 \n"), std::string::npos);
  for (std::size_t i = 1; i < spheres.size(); ++i) {
    EXPECT_EQ(spheres[i].z, 0);
    EXPECT_GE(spheres[i - 1].r, spheres[i].r);  // flat: larger first
  }
  // Textures are used in turn: line i names texture i mod 3 + 1.
  EXPECT_NE(text.find("texture {veskTex3 } }\n    object"), std::string::npos);
  // The last disc drawn lies on top: its centre shows its fill colour.
  const written_sphere& top = spheres.back();
  const int r = static_cast<int>(top.r);
  const int want = r >= 1 ? r % 15 + 1 : 15;  // a disc of radius 0 is its outline
  EXPECT_EQ(s.pixel(static_cast<int>(top.x), static_cast<int>(top.y)), want);
}

TEST_F(Program, FillColourFollowsTheTruncatedRadius) {
  display::use_backend(std::make_unique<display::scripted_backend>(keys_));
  init_graphics();
  struct {
    double x, r;
    int colour;
  } discs[] = {{50, 14.9, 15}, {100, 15, 1}, {200, 29.99, 15}, {400, 75, 1}, {560.9, 3.99, 4}};
  std::vector<circle_type> spheres;
  for (const auto& d : discs) spheres.push_back({d.x, 240, 0, d.r});
  place(spheres);
  num_circles = static_cast<std::int32_t>(spheres.size());
  redraw(pk);
  EXPECT_EQ(N, num_circles);
  const screen& s = *display::active_screen();
  for (const auto& d : discs) {
    EXPECT_EQ(s.pixel(static_cast<int>(d.x), 240), d.colour) << "radius " << d.r;
  }
  // Truncated, not rounded: centre column 560, radius 3.
  EXPECT_EQ(s.pixel(563, 240), 15);
  EXPECT_EQ(s.pixel(564, 240), 0);
}

TEST_F(Program, RedoAfterAGiveUpOffersTheLoweredCount) {
  answers({"", "", "", "", "5000", "10", "", ""}).key('r');
  answers({"", "", "", ""});  // the second dialogue, up to the spheres prompt
  ASSERT_EQ(run(), 1);        // where the script ends
  ASSERT_GE(keys_->key_waits.size(), 1u);
  const int placed = num_circles;
  ASSERT_GT(placed, 0);
  ASSERT_LT(placed, 5000);
  // The message starts where the last candidate's blanks left the cursor, at the start
  // of row 3, and so stands on row 4, under the prompt; row 1 counts the last sphere.
  const screen& after = keys_->key_waits[0];
  char count[16];
  std::snprintf(count, sizeof count, "%4d Units", placed - 1);
  EXPECT_EQ(row(after, 1), count);
  EXPECT_EQ(row(after, 3), "<W>rite <Q>uit <R>edo");
  EXPECT_EQ(row(after, 4), "ERROR! couldn't place circle #" + std::to_string(placed) +
                               " after 12000 tries... giving up.");
  // The second dialogue offers the number placed.
  ASSERT_GE(keys_->line_waits.size(), 13u);
  const screen& spheres_prompt = keys_->line_waits[12];
  EXPECT_EQ(row(spheres_prompt, 9),
            "Enter Max Spheres (1-5000) [" + std::to_string(placed) + "] :");
  EXPECT_EQ(read_file(out_), "");
}

TEST_F(Program, KeyDuringPlacementEndsWithStatusOne) {
  answers({"", "", "", "", "5000", "", "", ""}).key_waiting('x').key('W');
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(keys_->closed);
  EXPECT_TRUE(keys_->key_waits.empty());  // never reached the prompt
  EXPECT_EQ(read_file(out_), "");
}

TEST_F(Program, EndOfInputEndsWithStatusOne) {
  for (int answered = 0; answered <= 8; ++answered) {
    keys_ = std::make_shared<script>();
    for (int i = 0; i < answered; ++i) keys_->answer("");
    EXPECT_EQ(run(), 1) << answered << " answers";
    EXPECT_TRUE(keys_->closed);
    EXPECT_EQ(read_file(out_), "");
  }
}

// The write key replaces the file whole: a longer old content leaves nothing behind,
// a link stays a link to the file it named, and the file keeps its mode.
TEST_F(Program, WriteReplacesTheWholeFile) {
  const fs::path target = dir_ / "target.inc";
  std::ofstream(target, std::ios::binary) << std::string(1 << 20, '\x01');
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(target, out_);
  answers({"", "", "", "", "3", "", "", ""}).key('w');
  ASSERT_EQ(run(), 0);
  EXPECT_TRUE(fs::is_symlink(out_));
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  const std::string text = read_file(target);
  EXPECT_EQ(text.find('\x01'), std::string::npos) << "old content left behind";
  EXPECT_EQ(spheres_in(text).size(), 3u);
  EXPECT_TRUE(text.starts_with("//  File generated with POV-Vesk Utility (version 2.0a) \n"))
      << text.substr(0, 80);
  EXPECT_TRUE(text.ends_with("// Max Radius         =       75 \n"))
      << text.substr(text.size() - 80);
}

TEST_F(Program, FailedWriteIsReportedAfterGraphicsCloses) {
  answers({"", "", "", "", "20", "", "", ""}).key('w');
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(run("/dev/full"), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "## Error!  Can't write /dev/full ... aborting\n");
  EXPECT_TRUE(keys_->closed);
}

TEST_F(Program, SameSecondSameSettingsSamePacking) {
  std::string first, second;
  std::time_t second_of_both = -1;
  for (int attempt = 0; attempt < 20 && second_of_both < 0; ++attempt) {
    const std::time_t before = std::time(nullptr);
    for (std::string* text : {&first, &second}) {
      keys_ = std::make_shared<script>();
      answers({"", "", "", "", "50", "", "", ""}).key('w');
      ASSERT_EQ(run(), 0);
      *text = read_file(out_);
    }
    if (std::time(nullptr) == before) second_of_both = before;  // both had the same seed
  }
  ASSERT_GE(second_of_both, 0) << "no two runs within one second";
  EXPECT_EQ(spheres_in(first).size(), 50u);
  // Same seed: same spheres; the colours differ only if the draws did.
  EXPECT_EQ(first, second);

  // The seed is the low 16 bits of the second. The first sphere, of the largest
  // radius, is the first candidate: the first two draws, over 32767, of the width and
  // the height. The generator's rule, worked out here: s = s * 22695477 + 1 (mod
  // 2^32), each draw (s >> 16) & 32767.
  std::uint32_t s = static_cast<std::uint16_t>(second_of_both);
  const auto draw = [&s] {
    s = s * 22695477u + 1u;
    return static_cast<double>((s >> 16) & 32767u);
  };
  const double x = draw() / 32767 * 639;
  const double y = draw() / 32767 * 479;
  char line[200];
  std::snprintf(line, sizeof line, "scale <75, 75, 75> translate <%g, %g, 0>", x, y);
  EXPECT_NE(first.find(line), std::string::npos) << line;
}

// The text of the prompt being answered: the cursor's row.
std::string prompt_row(const screen& s) {
  return row(s, s.cursor_row + 1);
}

// The number of spheres the next dialogue offers after the pass whose key wait
// showed `s`: those asked for, or fewer when the placement gave up.
std::string spheres_after(const screen& s, const std::string& asked) {
  const std::string give_up = "ERROR! couldn't place circle #";
  for (int r = 1; r <= s.rows; ++r) {
    const std::string text = row(s, r);
    if (text.starts_with(give_up)) {
      return text.substr(give_up.size(), text.find(' ', give_up.size()) - give_up.size());
    }
  }
  return asked;
}

TEST_F(Program, RedoOffersEveryAnswerInItsOwnBrackets) {
  // Three passes: the second and the third dialogue offer the answers of the pass
  // before. Every answer differs from the other settings' answers of its pass and from
  // its own answer of the other pass.
  answers({"2", "3", "123.45", "12", "37", "0.1234", "12.34", "1"}).key('r');
  answers({"1", "2", "75.5", "3", "21", "2.5", "40", "3"}).key('r');
  answers({"", "", "", "", "", "", "", ""}).key('q');
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(keys_->line_waits.size(), 24u);
  ASSERT_EQ(keys_->key_waits.size(), 3u);
  const std::string first_count = spheres_after(keys_->key_waits[0], "37");
  const std::string second_count = spheres_after(keys_->key_waits[1], "21");
  const std::vector<std::string> second = {
      "Choice [2] :",
      "Choice [3] :",
      "Enter zmax (depth of region ) [123.45] :",
      "Enter Number Textures [12] :",
      "Enter Max Spheres (1-5000) [" + first_count + "] :",
      "Enter Min Radius (0.01-10) [0.1234 ] :",
      "Enter Max Radius (1-100) [12.340000] :",
      "Choice [1] :",
  };
  const std::vector<std::string> third = {
      "Choice [1] :",
      "Choice [2] :",
      "Enter zmax (depth of region ) [75.5] :",
      "Enter Number Textures [3] :",
      "Enter Max Spheres (1-5000) [" + second_count + "] :",
      "Enter Min Radius (0.01-10) [2.5000 ] :",
      "Enter Max Radius (1-100) [40.000000] :",
      "Choice [3] :",
  };
  for (std::size_t p = 0; p < 8; ++p) {
    EXPECT_EQ(prompt_row(keys_->line_waits[8 + p]), second[p]) << "second pass, prompt " << p;
    EXPECT_EQ(prompt_row(keys_->line_waits[16 + p]), third[p]) << "third pass, prompt " << p;
  }
  // The menus above the choice prompts are the menus of their own settings.
  EXPECT_EQ(row(keys_->line_waits[9], 15), "3=objects constrained to spherical region");
  EXPECT_EQ(row(keys_->line_waits[15], 18), "3=Gaussian Distribution, 10 Samples");
  // Empty answers kept the second pass's settings.
  EXPECT_EQ(raytracer_kind, 1);
  EXPECT_EQ(constrain, 2);
  EXPECT_EQ(zmax, 75.5);
  EXPECT_EQ(num_textures, 3);
  EXPECT_EQ(min_radius, 2.5);
  EXPECT_EQ(max_radius, 40);
  EXPECT_EQ(distMethod, 3);
  EXPECT_EQ(read_file(out_), "");
}

// The options are the first values the dialogue offers, each in its own brackets as
// a redo offers the answers before; Return keeps them, a typed answer replaces them as
// ever, and a redo offers the answers of the pass before.
TEST_F(Program, OptionsAreTheDialoguesFirstValues) {
  answers({"", "", "", "7", "", "", "", ""}).key('r');
  answers({"", "", "", "", "", "", "", ""}).key('w');
  ASSERT_EQ(run_with({"--ray-tracer=2", "--bounds", "3", "--depth", "12.5", "--textures", "4",
                      "--spheres", "42", "--min-radius", "1.5", "--max-radius=20", "--distribution",
                      "3"}),
            0);
  ASSERT_EQ(keys_->line_waits.size(), 16u);
  const std::vector<std::string> first = {
      "Choice [2] :",
      "Choice [3] :",
      "Enter zmax (depth of region ) [12.5] :",
      "Enter Number Textures [4] :",
      "Enter Max Spheres (1-5000) [42] :",
      "Enter Min Radius (0.01-10) [1.5000 ] :",
      "Enter Max Radius (1-100) [20.000000] :",
      "Choice [3] :",
  };
  for (std::size_t p = 0; p < 8; ++p) {
    EXPECT_EQ(prompt_row(keys_->line_waits[p]), first[p]) << "first pass, prompt " << p;
  }
  EXPECT_EQ(prompt_row(keys_->line_waits[11]), "Enter Number Textures [7] :");
  const std::string text = read_file(out_);
  for (const char* line :
       {"// Ray Tracer         = 2 (POV-Ray v1.0) ", "// Type of Bounds     = 3 (",
        "//    Z from 0 to   12.50 (user setting of zmax) ", "// Number of Textures =        7 ",
        "// Min Radius         =      1.5 ", "// Max Radius         =       20 "}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

// The seed in place of the clock's second: the golden files were written by a run at
// 2026-01-01 00:00:00 UTC, whose second 1767225600 is 47360 in 16 bits. Answered with
// Return only, the options make the same file; the options to make it again say so.
TEST_F(Program, SeedAndOptionsGiveTheGoldenFile) {
  answers({"", "", "", "", "", "", "", ""}).key('w');
  ASSERT_EQ(run_with({"--seed", "47360", "--depth", "123.45", "--textures", "12", "--spheres", "30",
                      "--min-radius", "0.1234", "--max-radius", "12.34", "--distribution", "2"}),
            0);
  EXPECT_TRUE(read_file(out_) == read_file(fs::path(POVVESK_TEST_DATA) / "deep-2.0.inc"))
      << "the file differs from tests/data/deep-2.0.inc";
  const std::vector<std::pair<std::string, std::string>> again = {
      {"seed", "47360"},        {"ray-tracer", "1"},     {"bounds", "1"},
      {"depth", "123.45"},      {"textures", "12"},      {"spheres", "30"},
      {"min-radius", "0.1234"}, {"max-radius", "12.34"}, {"distribution", "2"}};
  EXPECT_EQ(again_options(), again);
}

// The scripted screen, with each wait of a replay noted and answered at once, as if
// its time had passed: the time it asked for and the count on row 1 then. A key comes
// at the wait numbered `key_at` (from 1; 0 for none).
class replay_backend final : public display::backend {
 public:
  struct noted_wait {
    int ms;
    std::string row1;
  };
  replay_backend(std::shared_ptr<script> s, std::vector<noted_wait>& waits, std::size_t key_at)
      : inner_(std::move(s)), waits_(waits), key_at_(key_at) {}
  int text_cols() const override { return inner_.text_cols(); }
  int text_rows() const override { return inner_.text_rows(); }
  void present(screen& s, bool urgent) override {
    shown_ = &s;
    inner_.present(s, urgent);
  }
  int read_key(bool wait) override { return inner_.read_key(wait); }
  bool read_line(std::string& line, display::line_echo& echo) override {
    return inner_.read_line(line, echo);
  }
  int read_key_within(int ms) override {
    waits_.push_back({ms, row(*shown_, 1)});
    return waits_.size() == key_at_ ? 0 : display::key_none;  // a key of two codes
  }
  void bell() override { inner_.bell(); }
  void close() override { inner_.close(); }

 private:
  display::scripted_backend inner_;
  std::vector<noted_wait>& waits_;
  std::size_t key_at_;
  screen* shown_ = nullptr;
};

// --grow: the replay's frames, at most 30 a second, each with the spheres of its share
// in the order placed, the count on row 1 rising to the last; the screen at the prompt
// is the one without it. A key (here one of two codes) ends it, the rest drawn, and is
// taken whole: Q is then the prompt's own key.
TEST_F(Program, TheReplaysFramesShareOutTheSpheres) {
  const auto prompt_screen = [&](std::vector<std::string> options,
                                 std::vector<replay_backend::noted_wait>& waits,
                                 std::size_t key_at) {
    keys_ = std::make_shared<script>();
    answers({"", "", "", "", "100", "", "", ""});
    if (key_at > 0) keys_->key(';');  // the second code of the key
    keys_->key('q');
    display::use_backend(std::make_unique<replay_backend>(keys_, waits, key_at));
    options.insert(options.begin(), "povvesk");
    options.insert(options.end(), {"--seed", "9", out_.string()});
    std::vector<char*> argv;
    for (std::string& a : options) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(program_main(static_cast<int>(options.size()), argv.data()), 0);
    // The prompt's wait (after the second code's, for a key).
    EXPECT_EQ(keys_->key_waits.size(), key_at > 0 ? 2u : 1u);
    return keys_->key_waits.empty() ? screen(80, 25) : keys_->key_waits.back();
  };
  std::vector<replay_backend::noted_wait> none, two_seconds, to_a_key;
  const screen without = prompt_screen({}, none, 0);
  EXPECT_TRUE(none.empty());

  // 100 spheres in 2 s: 60 frames of 1 or 2 spheres, the kth shown until k / 60 of
  // the 2 s have passed (the waits here take no time, so each asks for all of that
  // but what the run took).
  const auto begun = std::chrono::steady_clock::now();
  const screen with = prompt_screen({"--grow", "2"}, two_seconds, 0);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - begun)
                        .count();
  ASSERT_EQ(two_seconds.size(), 60u);
  int last = -1;
  for (std::size_t k = 0; k < two_seconds.size(); ++k) {
    const int shown = (k + 1) * 100 / 60 - 1;  // the slot of the frame's last sphere
    EXPECT_EQ(two_seconds[k].row1, (shown < 10 ? "   " : "  ") + std::to_string(shown) + " Units")
        << "frame " << k + 1;
    EXPECT_GE(shown - last, 1);
    EXPECT_LE(shown - last, 2);
    last = shown;
    const long until = (static_cast<long>(k) + 1) * 2000;  // 60ths of a millisecond
    EXPECT_LE(two_seconds[k].ms, (until + 59) / 60) << "frame " << k + 1;
    EXPECT_GE(two_seconds[k].ms, until / 60 - took) << "frame " << k + 1;
  }
  EXPECT_TRUE(with.cells == without.cells && with.pixels == without.pixels);

  // A key at the 10th frame: no more waits, the rest at once, the screen as without.
  const screen stopped = prompt_screen({"--grow", "2"}, to_a_key, 10);
  EXPECT_EQ(to_a_key.size(), 10u);
  EXPECT_TRUE(stopped.cells == without.cells && stopped.pixels == without.pixels);
  EXPECT_EQ(read_file(out_), "");
}

// The palette is the colours of the file while the textures' answer keeps its count;
// a pass with another count writes the drawn colours, and its again-line names no
// palette.
TEST_F(Program, APaletteHoldsWhileTheTexturesFitIt) {
  const std::string palette_lines[] = {"    color rgb <1,0.501961,0>",
                                       "    color rgb <0.2,0.4,0.8>"};
  for (const bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "two textures" : "three textures");
    answers({"", "", "", kept ? "" : "3", "20", "", "", ""}).key('w');
    ASSERT_EQ(run_with({"--seed", "5", "--textures", "2", "--palette", "#ff8000,#3366cc"}), 0);
    std::vector<std::string> colours;
    for (const std::string& line : lines_of(read_file(out_))) {
      if (line.starts_with("    color rgb")) colours.push_back(line);
    }
    ASSERT_EQ(colours.size(), kept ? 2u : 3u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(colours[i] == palette_lines[i], kept) << i;
    const auto again = again_options();
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.back().first == "palette", kept);
    if (kept) {
      EXPECT_EQ(again.back().second, "#ff8000,#3366cc");
    }
  }
}

// The again-line after a give-up names the sphere that found no room with its English
// ordinal, irregular from 11 to 13 in every hundred; and the program as started.
TEST(AgainLine, OrdinalsAndTheProgramAsStarted) {
  settings used;
  const struct {
    std::int32_t placed;
    const char* said;
  } gave_up[] = {{0, "1st"},     {1, "2nd"},     {2, "3rd"},     {3, "4th"},     {10, "11th"},
                 {11, "12th"},   {12, "13th"},   {20, "21st"},   {21, "22nd"},   {22, "23rd"},
                 {110, "111th"}, {111, "112th"}, {112, "113th"}, {120, "121st"}, {1000, "1001st"}};
  set_again_program("povvesk");
  for (const auto& g : gave_up) {
    used.num_circles = g.placed;
    note_pass(0, used, 2000);
    const std::string line = again_line("v.inc");
    EXPECT_TRUE(line.starts_with("v.inc: " + std::to_string(g.placed) +
                                 " of 2000 spheres: no room for the " + g.said + " after "))
        << line;
  }
  used.num_circles = 5;
  note_pass(0, used, 5);
  const struct {
    const char* argv0;
    const char* file;
    const char* start;
    const char* end;
  } named[] = {
      {"povvesk", "v.inc", "v.inc: 5 spheres; again with: povvesk --batch --seed ", " v.inc"},
      {"build-run/povvesk", "v.inc", "v.inc: 5 spheres; again with: build-run/povvesk --batch ",
       " v.inc"},
      {"/opt/my tools/povvesk", "-", "-: 5 spheres; again with: '/opt/my tools/povvesk' --batch ",
       " -"},
      {"./povvesk", "-x.inc", "-x.inc: 5 spheres; again with: ./povvesk --batch ", " ./-x.inc"},
  };
  for (const auto& n : named) {
    set_again_program(n.argv0);
    const std::string line = again_line(n.file);
    EXPECT_TRUE(line.starts_with(n.start) && line.ends_with(n.end)) << line;
  }
  set_again_program("povvesk");
  forget_pass();
}

}  // namespace
}  // namespace povvesk
