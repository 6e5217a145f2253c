// The built program end to end: in a real pseudo-terminal (a tmux server of the
// test's own, 80 x 24), with the clock frozen by libfaketime so the seed and so the
// packing are known, answers typed when their prompts show. What a run writes is
// compared with what the same answers give on the scripted screen under the same
// clock (povvesk_expect). After every run the terminal must be as it was: the same
// mode, the normal screen, the cursor shown, no colours left on.
#include <algorithm>
#include <set>

#include "tests/files.h"
#include "tests/tmux_harness.h"

namespace povvesk {
namespace {

namespace fs = std::filesystem;
using testing::environment;
using testing::lines_of;
using testing::read_file;
using testing::run;
using testing::run_result;

const std::string expect_binary = POVVESK_EXPECT_BINARY;

// One step of a run: an answer line typed at its prompt, or a key at a wait.
struct step {
  enum { line, key } what;
  std::string text;  // the answer
  int code = 0;      // the key's code
};
step answer(std::string text) {
  return {step::line, std::move(text), 0};
}
step key(char ch) {
  return {step::key, "", ch};
}

class EndToEnd : public pty::terminal_run {
 protected:
  // What the same steps give on the scripted screen under the same frozen clock.
  std::string expected_file(const std::vector<step>& steps) {
    std::vector<std::string> args = {expect_binary, (dir_ / "expected.inc").string()};
    for (const step& s : steps) {
      args.push_back(s.what == step::line ? "line:" + s.text : "key:" + std::to_string(s.code));
    }
    const run_result r = run(
        {.argv = args,
         .env = environment({"LD_PRELOAD=" + pty::faketime_library, "FAKETIME=" + pty::frozen_time,
                             "FAKETIME_DONT_FAKE_MONOTONIC=1"})},
        pty::wait_limit);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return read_file(dir_ / "expected.inc");
  }
};

std::vector<step> answers_then(const std::vector<std::string>& answers, std::vector<step> rest) {
  std::vector<step> steps;
  for (const std::string& a : answers) steps.push_back(answer(a));
  steps.insert(steps.end(), rest.begin(), rest.end());
  return steps;
}

// The colours a screen capture sets, as their SGR parameters (30-37, 90-97 for the
// foreground, 40-47, 100-107 for the background).
// The background colours other than black that SGR sequences of a capture set: "41"
// to "47" and "100" to "107" of the 16 colours, "48;5;N" of the 256, "48;2;R;G;B" of
// direct colour.
std::set<std::string> backgrounds_in(const std::string& capture) {
  std::set<std::string> found;
  for (std::size_t at = capture.find("\x1b["); at != std::string::npos;
       at = capture.find("\x1b[", at + 1)) {
    const std::size_t end = capture.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || capture[end] != 'm') continue;
    std::vector<std::string> p;
    std::istringstream params(capture.substr(at + 2, end - at - 2));
    for (std::string one; std::getline(params, one, ';');) p.push_back(one);
    for (std::size_t i = 0; i < p.size(); ++i) {
      const int n = p[i].empty() ? 0 : std::stoi(p[i]);
      if (n == 38 || n == 48) {  // an extended colour: its parameters belong to it
        const std::size_t more = i + 1 < p.size() && p[i + 1] == "5" ? 2 : 4;
        std::string colour = p[i];
        for (std::size_t k = 1; k <= more && i + k < p.size(); ++k) colour += ";" + p[i + k];
        if (n == 48 && colour != "48;5;16" && colour != "48;2;0;0;0") found.insert(colour);
        i += more;
      } else if ((n >= 41 && n <= 47) || (n >= 100 && n <= 107)) {
        found.insert(p[i]);
      }
    }
  }
  return found;
}

TEST_F(EndToEnd, WritesTheFileThatTheSeedGives) {
  const std::vector<std::string> answers = {"1", "3", "100", "3", "300", "2", "40", "2"};
  start();

  ASSERT_TRUE(wait_for_prompt(0)) << shown_;
  const std::vector<std::string> first_page = lines_of(shown_);
  ASSERT_GE(first_page.size(), 10u);
  EXPECT_EQ(first_page[1], "POV VESK - Generate Osculating Objects");
  EXPECT_EQ(first_page[3], "Press <Return> to keep same values");
  EXPECT_EQ(first_page[9], "Choice [1] :");
  std::ofstream(dir_ / "first-page.txt") << shown_;

  dialogue(answers);
  ASSERT_TRUE(wait_for_choice()) << shown_;
  const std::string picture = screen(true);
  std::ofstream(dir_ / "redraw.txt") << shown_;
  std::ofstream(dir_ / "redraw-colours.txt") << picture;
  // The filled discs show as coloured block symbols under the prompt and progress line.
  EXPECT_NE(picture.find("\u2580"), std::string::npos);
  EXPECT_GE(backgrounds_in(picture).size(), 4u) << picture;
  EXPECT_TRUE(lines_of(shown_)[0].starts_with(" 299 Units")) << shown_;

  keys({"W"});
  ASSERT_EQ(status(), 0);
  expect_terminal_restored();
  const std::string expected = expected_file(answers_then(answers, {key('W')}));
  EXPECT_NE(expected.find("#declare Vesk = union"), std::string::npos);
  EXPECT_EQ(read_file(out()), expected);
}

// What a terminal that can do less shows of the picture after the redraw.
struct lesser_terminal {
  const char* name;
  const char* env;
  const char* must_show;  // a character the picture is drawn with
  bool half_blocks;       // the upper half block shows
  bool colours;           // backgrounds in colours other than black
};

void PrintTo(const lesser_terminal& t, std::ostream* os) {
  *os << t.name;
}

class LesserTerminal : public EndToEnd, public ::testing::WithParamInterface<lesser_terminal> {};

TEST_P(LesserTerminal, StillShowsThePicture) {
  const lesser_terminal& t = GetParam();
  start({}, t.env);
  dialogue({"1", "3", "100", "3", "300", "2", "40", "2"});
  ASSERT_TRUE(wait_for_choice()) << shown_;
  const std::string picture = screen(true);
  EXPECT_NE(picture.find(t.must_show), std::string::npos) << picture;
  EXPECT_EQ(picture.find("\u2580") != std::string::npos, t.half_blocks) << picture;
  EXPECT_EQ(backgrounds_in(picture).size() >= 3, t.colours) << picture;
  keys({"q"});
  ASSERT_EQ(status(), 0);
  expect_terminal_restored();
}

INSTANTIATE_TEST_SUITE_P(Terminal, LesserTerminal,
                         ::testing::Values(
                             // Eight colours: still two blocks a cell, in the eight basic colours.
                             lesser_terminal{"EightColours", "TERM=screen", "\u2580", true, true},
                             // No UTF-8: one block a cell, a blank in the block's colour.
                             lesser_terminal{"NoUtf8", "LC_ALL=C", " ", false, true},
                             // No colours: block characters.
                             lesser_terminal{"Monochrome", "TERM=vt100", "\u2588", true, false},
                             lesser_terminal{"MonochromeNoUtf8", "TERM=vt100 LC_ALL=C", "#", false,
                                             false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(EndToEnd, RedoAfterAGiveUpOffersTheCountPlaced) {
  // Spheres of radius 10 to 75 fill the screen long before 5000 are placed.
  const std::vector<std::string> answers = {"1", "1", "0", "1", "5000", "10", "75", "1"};
  start();
  dialogue(answers);
  ASSERT_TRUE(wait_for_choice()) << shown_;
  const std::string give_up = "ERROR! couldn't place circle #";
  const std::size_t at = shown_.find(give_up);
  ASSERT_NE(at, std::string::npos) << shown_;
  const std::size_t digits = at + give_up.size();
  const std::string placed =
      shown_.substr(digits, shown_.find_first_not_of("0123456789", digits) - digits);
  ASSERT_FALSE(placed.empty()) << shown_;
  EXPECT_NE(shown_.find(give_up + placed + " after 12000 tries... giving up."), std::string::npos)
      << shown_;

  keys({"r"});
  const std::vector<std::string> keep(8, "");
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(wait_for_prompt(k)) << shown_;
    type("");
  }
  ASSERT_TRUE(wait_for_prompt(4)) << shown_;
  EXPECT_NE(shown_.find("Enter Max Spheres (1-5000) [" + placed + "] :"), std::string::npos)
      << shown_;
  for (int k = 4; k < 8; ++k) {
    ASSERT_TRUE(wait_for_prompt(k)) << shown_;
    type("");
  }
  ASSERT_TRUE(wait_for_choice()) << shown_;
  keys({"w"});
  ASSERT_EQ(status(), 0);
  expect_terminal_restored();

  std::vector<step> steps = answers_then(answers, {key('r')});
  for (const std::string& a : keep) steps.push_back(answer(a));
  steps.push_back(key('w'));
  const std::string expected = expected_file(steps);
  EXPECT_NE(expected.find(placed), std::string::npos);
  EXPECT_EQ(read_file(out()), expected);
}

// --grow: after the placement the growth is shown again from the cleared screen, the
// progress line counting the spheres as they come, and ends on the screen the
// placement left, which the redraw and the prompt then cover as without it.
class Replay : public EndToEnd {
 protected:
  using clock = std::chrono::steady_clock;

  // A run with `options` before the file and these answers, up to its prompt, where Q
  // ends it. Gives the screen at the prompt, with its colours; `seen` gets each
  // progress count the screen showed meanwhile, with the time it was seen.
  std::string screen_at_choice(std::vector<std::string> options,
                               const std::vector<std::string>& answers,
                               std::vector<std::pair<int, clock::time_point>>* seen = nullptr) {
    options.push_back(out().string());
    // Each run a tmux server of its own: the last one may not be gone yet.
    socket_ = (dir_ / ("tmux-" + std::to_string(++runs_) + ".sock")).string();
    start(options);
    dialogue(answers);
    const bool shown = wait_for([&](const std::vector<std::string>& rows) {
      int count = -1;
      if (seen != nullptr && !rows.empty() &&
          std::sscanf(rows[0].c_str(), "%d Units", &count) == 1) {
        seen->emplace_back(count, clock::now());
      }
      return rows.size() > 2 && rows[2].starts_with(pty::choice_prompt);
    });
    EXPECT_TRUE(shown) << shown_;
    const std::string picture = screen(true);
    keys({"q"});
    EXPECT_EQ(status(), 0);
    // Ready for another run in the same folder.
    tmux({"kill-server"});
    started_ = false;
    for (const char* f : {"status", "pid", "stty.before", "stty.after"}) fs::remove(dir_ / f);
    return picture;
  }
  int runs_ = 0;
};

TEST_F(Replay, ShowsTheSpheresComingOverTheTimeAskedAndEndsAsWithout) {
  const std::vector<std::string> keep(8, "");
  const std::string without = screen_at_choice({}, keep);
  std::vector<std::pair<int, clock::time_point>> seen;
  const std::string with = screen_at_choice({"--grow", "4"}, keep, &seen);
  const clock::time_point prompt = clock::now();
  EXPECT_TRUE(with == without) << "the screens at the prompt differ";
  // Counts of some spheres but not all, more than one, rising; the first of them at
  // least half the time asked before the prompt.
  std::vector<std::pair<int, clock::time_point>> some;
  for (const auto& s : seen) {
    if (s.first < 199) some.push_back(s);
  }
  ASSERT_GE(some.size(), 2u);
  EXPECT_LT(some.front().first, some.back().first);
  EXPECT_GE(prompt - some.front().second, std::chrono::seconds(2));
}

// Where the placement gave up, so does the replay, with its message.
TEST_F(Replay, EndsWithTheGiveUpMessageAsWithout) {
  const std::vector<std::string> answers = {"1", "1", "0", "1", "5000", "10", "75", "1"};
  const std::string without = screen_at_choice({}, answers);
  EXPECT_NE(without.find("ERROR! couldn't place circle #"), std::string::npos) << without;
  EXPECT_TRUE(screen_at_choice({"--grow=0.5"}, answers) == without)
      << "the screens at the prompt differ";
}

// A key during the replay ends it at once and is taken: what is left shows without a
// pause, and the prompt then waits for a key of its own (Q ends the run; had the first key been
// taken as the prompt's, the next dialogue would have had the Q).
TEST_F(Replay, AKeyEndsItAtOnce) {
  start({"--grow", "3000", out().string()});
  dialogue(std::vector<std::string>(8, ""));
  // One sphere of 200 at a frame each 15 s: the first frame is the replay's.
  ASSERT_TRUE(wait_for([](const std::vector<std::string>& rows) {
    return !rows.empty() && rows[0].starts_with("   0 Units");
  })) << shown_;
  keys({"x"});
  ASSERT_TRUE(wait_for_choice()) << shown_;
  EXPECT_TRUE(lines_of(shown_)[0].starts_with(" 199 Units")) << shown_;
  keys({"q"});
  ASSERT_EQ(status(), 0);
  EXPECT_EQ(read_file(out()), "");
  expect_terminal_restored();
}

TEST_F(EndToEnd, TwoCodeKeysEscapeAndResizesAreTakenRight) {
  const std::vector<std::string> keep(8, "");
  start();
  ASSERT_TRUE(wait_for_prompt(0)) << shown_;
  // A resize is no key: the answer line goes on, and the text stays where it was.
  tmux({"resize-window", "-t", "pty", "-x", "100", "-y", "30"});
  ASSERT_TRUE(wait_for([](const std::vector<std::string>& rows) { return rows.size() == 30; }));
  EXPECT_EQ(lines_of(shown_)[9], "Choice [1] :");
  type("");
  tmux({"resize-window", "-t", "pty", "-x", "80", "-y", "24"});
  dialogue({keep.begin() + 1, keep.end()}, 1);
  // Up gives 0, then 72: the 0 runs another pass. Its 72 must not wait for the
  // placement's poll, which would end the program.
  ASSERT_TRUE(wait_for_choice()) << shown_;
  keys({"Up"});
  dialogue(keep);
  // Escape alone is a key too.
  ASSERT_TRUE(wait_for_choice()) << shown_;
  keys({"Escape"});
  dialogue(keep);
  // Alt+Enter, sent as Escape and Return in one write: the Return belongs to no
  // sequence, so it ends the Escape's and is a key of its own, the first prompt's
  // empty answer of the pass that the Escape starts.
  ASSERT_TRUE(wait_for_choice()) << shown_;
  tmux({"send-keys", "-t", "pty", "-H", "1b", "0d"});
  ASSERT_TRUE(wait_for_prompt(1)) << "the Return after the Escape was lost:\n" << shown_;
  dialogue({keep.begin() + 1, keep.end()}, 1);
  ASSERT_TRUE(wait_for_choice()) << shown_;
  keys({"q"});
  ASSERT_EQ(status(), 0);
  expect_terminal_restored();
  EXPECT_EQ(read_file(out()), "");
}

// In each way of drawing, the cursor stands where the answer is typed: on the
// prompt's row and in the column after its blank (wait_for_prompt checks both, with
// tmux's cursor_x and cursor_y), at every prompt of both pages.
class CursorInEveryWay : public pty::terminal_run,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(CursorInEveryWay, StandsWhereTheAnswerIsTyped) {
  start({out().string()}, std::string("POVVESK_PICTURE=") + GetParam());
  dialogue({"", "", "", "", "5", "", "", ""});
  ASSERT_TRUE(wait_for_choice()) << shown_;
  keys({"q"});
  ASSERT_EQ(status(), 0);
  expect_terminal_restored();
}

INSTANTIATE_TEST_SUITE_P(Terminal, CursorInEveryWay,
                         ::testing::Values("symbols", "sextants", "halfblocks", "cells"));

TEST_F(EndToEnd, FullDiskIsReportedAfterTheTerminalIsBack) {
  start({"/dev/full"});
  dialogue(std::vector<std::string>(8, ""));
  ASSERT_TRUE(wait_for_choice()) << shown_;
  keys({"W"});
  ASSERT_EQ(status(), 1);
  expect_terminal_restored();
  // On the normal screen, above the shell's line: readable after the program.
  const std::vector<std::string> rows = lines_of(screen());
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "## Error!  Can't write /dev/full ... aborting");
  EXPECT_EQ(rows[1], "povvesk ended");
}

// A desktop named in the environment that is not there: no invisible window waits for
// keys; the terminal is the screen, and nothing of the video library's complaints shows.
struct absent_desktop {
  const char* name;
  const char* env;
};

void PrintTo(const absent_desktop& d, std::ostream* os) {
  *os << d.name;
}

class AbsentDesktop : public EndToEnd, public ::testing::WithParamInterface<absent_desktop> {};

// The video library and ncurses keep what they allocated for a screen they could not
// open to the end: a sanitized program's leak check is not for them.
const std::string library_leaks = "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 ";

TEST_P(AbsentDesktop, GivesTheDialogueInTheTerminal) {
  const std::vector<std::string> answers = {"1", "1", "0", "1", "60", "5", "40", "1"};
  start({}, library_leaks + GetParam().env);
  dialogue(answers);
  ASSERT_TRUE(wait_for_choice()) << shown_;
  keys({"w"});
  ASSERT_EQ(status(), 0);
  expect_terminal_restored();
  EXPECT_EQ(read_file(out()), expected_file(answers_then(answers, {key('w')})));
  EXPECT_EQ(stderr_but_again_line(), "");
}

INSTANTIATE_TEST_SUITE_P(Terminal, AbsentDesktop,
                         ::testing::Values(
                             // A display number no X server here has (a stale ssh forwarding, say).
                             absent_desktop{"StaleDisplay", "DISPLAY=:65071"},
                             absent_desktop{"DeadWayland", "WAYLAND_DISPLAY=povvesk-no-compositor"},
                             absent_desktop{
                                 "Both", "DISPLAY=:65071 WAYLAND_DISPLAY=povvesk-no-compositor"}),
                         [](const auto& p) { return std::string(p.param.name); });

// A terminal that cannot place its cursor cannot show the screen: the graphics error,
// the wait for a key, and the line ended after the key.
struct screenless_terminal {
  const char* name;
  const char* env;
};

void PrintTo(const screenless_terminal& t, std::ostream* os) {
  *os << t.name;
}

class ScreenlessTerminal : public EndToEnd,
                           public ::testing::WithParamInterface<screenless_terminal> {};

TEST_P(ScreenlessTerminal, IsNoGraphicsHardware) {
  start({}, library_leaks + GetParam().env);
  const std::string message =
      "Graphics error: Graphics hardware not detected\nPress any key to halt.";
  const auto deadline = std::chrono::steady_clock::now() + pty::wait_limit;
  while (read_file(dir_ / "stderr") != message && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(read_file(dir_ / "stderr"), message);
  keys({"x"});
  ASSERT_EQ(status(), 1);
  EXPECT_EQ(read_file(dir_ / "stderr"), message + "\n");
  EXPECT_FALSE(fs::exists(out())) << "the file made at the start is left behind";
}

INSTANTIATE_TEST_SUITE_P(Terminal, ScreenlessTerminal,
                         ::testing::Values(screenless_terminal{"Dumb", "TERM=dumb"},
                                           screenless_terminal{"Unset", "env -u TERM"}),
                         [](const auto& p) { return std::string(p.param.name); });

// A terminal resized at a moment of the run: everything is laid out again at once for
// the new size, text and picture, as a fresh start at that size shows it.
struct resize_moment {
  const char* name;
  enum { first_prompt, placement, choice } when;
  int cols, rows;
};

void PrintTo(const resize_moment& m, std::ostream* os) {
  *os << m.name;
}

class ResizedTerminal : public EndToEnd, public ::testing::WithParamInterface<resize_moment> {
 protected:
  void resize(int cols, int rows) {
    tmux({"resize-window", "-t", "pty", "-x", std::to_string(cols), "-y", std::to_string(rows)});
  }
};

// The code points of a row of the screen.
std::u32string code_points(const std::string& row) {
  std::u32string out;
  for (std::size_t i = 0; i < row.size();) {
    const auto lead = static_cast<unsigned char>(row[i]);
    const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t u = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < row.size(); ++k) u = u << 6 | (row[i + k] & 0x3F);
    out.push_back(u);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

bool is_block(char32_t ch) {
  return ch == U'\u2580' || ch == U'\u2584' || ch == U'\u2588';
}

TEST_P(ResizedTerminal, LaysTheScreenOutAgainAtTheNewSize) {
  const resize_moment& m = GetParam();
  // Without colours the picture shows in block characters, and so does the frame in
  // every cell along the screen's edges that holds no text. A few spheres leave most
  // cells blank, so the frame shows only where the edges are.
  start({}, "TERM=vt100");
  const std::vector<std::string> answers = {"1", "1", "0", "1", "60", "5", "40", "1"};
  if (m.when == resize_moment::first_prompt) {
    ASSERT_TRUE(wait_for_prompt(0)) << shown_;
    resize(m.cols, m.rows);
    // The first page goes on at the new size: on 20 rows its last prompt, on row 22 of
    // a taller window, is on the last row, the page scrolled up under it.
    dialogue({answers[0], answers[1]});
    ASSERT_TRUE(wait_for_prompt(2)) << shown_;
    const std::vector<std::string> rows = lines_of(shown_);
    const std::size_t last = std::min<std::size_t>(21, static_cast<std::size_t>(m.rows) - 1);
    ASSERT_GT(rows.size(), last) << shown_;
    EXPECT_EQ(rows[last], "Enter zmax (depth of region ) [0] :") << shown_;
    dialogue({answers.begin() + 2, answers.end()}, 2);
  } else if (m.when == resize_moment::placement) {
    dialogue({answers.begin(), answers.end() - 1});
    ASSERT_TRUE(wait_for_prompt(7)) << shown_;
    type(answers.back());
    resize(m.cols, m.rows);  // as the spheres are placed, or soon after
  } else {
    dialogue(answers);
    ASSERT_TRUE(wait_for_choice()) << shown_;
    resize(m.cols, m.rows);
  }
  // The picture and the text at the new size: the prompt and the progress line in
  // their rows, the frame along the new edges.
  const bool framed = wait_for([&](const std::vector<std::string>& rows) {
    if (rows.size() != static_cast<std::size_t>(m.rows)) return false;
    if (!rows[2].starts_with(pty::choice_prompt)) return false;
    const std::u32string bottom = code_points(rows.back());
    if (bottom.size() != static_cast<std::size_t>(m.cols)) return false;
    if (!std::all_of(bottom.begin(), bottom.end(), is_block)) return false;
    for (std::size_t r = 3; r < rows.size(); ++r) {
      const std::u32string row = code_points(rows[r]);
      if (row.size() != static_cast<std::size_t>(m.cols) || !is_block(row.front()) ||
          !is_block(row.back())) {
        return false;
      }
    }
    return true;
  });
  EXPECT_TRUE(framed) << shown_;
  EXPECT_NE(lines_of(shown_)[0].find("Units"), std::string::npos) << shown_;
  keys({"q"});
  ASSERT_EQ(status(), 0);
  expect_terminal_restored();
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, ResizedTerminal,
    ::testing::Values(resize_moment{"SmallerAtTheFirstPrompt", resize_moment::first_prompt, 60, 20},
                      resize_moment{"SmallerDuringPlacement", resize_moment::placement, 60, 20},
                      resize_moment{"SmallerAtTheChoice", resize_moment::choice, 60, 20},
                      resize_moment{"LargerAtTheFirstPrompt", resize_moment::first_prompt, 120, 45},
                      resize_moment{"LargerAtTheChoice", resize_moment::choice, 120, 45}),
    [](const auto& p) { return std::string(p.param.name); });

// Block symbols on a terminal that draws no pixels (tmux answers no sixel): the
// picture keeps 4:3 on cells twice as tall as wide, centred with blank columns beside
// it, and the frame along its edges is half a cell wide, not a whole block; so again
// after a resize.
TEST_F(EndToEnd, SymbolsKeep4To3AndAThinFrameAfterAResize) {
  start();
  // Twenty whole spheres in the box leave the edges mostly clear.
  dialogue({"1", "2", "0", "1", "20", "5", "20", "1"});
  ASSERT_TRUE(wait_for_choice()) << shown_;
  struct layout {
    int cols, rows, left, right;  // the picture's first and last column
  };
  for (const layout l : {layout{80, 24, 8, 71}, layout{100, 30, 10, 89}}) {
    if (l.cols != 80) {
      tmux({"resize-window", "-t", "pty", "-x", std::to_string(l.cols), "-y",
            std::to_string(l.rows)});
    }
    int thin = 0;
    const bool laid_out = wait_for([&](const std::vector<std::string>& rows) {
      if (rows.size() != static_cast<std::size_t>(l.rows)) return false;
      thin = 0;
      for (std::size_t r = 3; r + 1 < rows.size(); ++r) {
        const std::u32string row = code_points(rows[r]);
        // Blank beside the picture; tmux leaves trailing blanks out of a capture.
        for (int c = 0; c < l.left; ++c) {
          if (c >= static_cast<int>(row.size()) || row[c] != U' ') return false;
        }
        for (int c = l.right + 1; c < static_cast<int>(row.size()); ++c) {
          if (row[c] != U' ') return false;
        }
        if (static_cast<int>(row.size()) <= l.right) return false;
        if (row[l.left] == U'\u2588' || row[l.right] == U'\u2588') return false;
        thin += row[l.left] == U'\u258C' && row[l.right] == U'\u2590';
      }
      return thin >= (l.rows - 4) * 3 / 4;
    });
    EXPECT_TRUE(laid_out) << l.cols << " x " << l.rows << ", thin edges in " << thin << " rows:\n"
                          << shown_;
    EXPECT_TRUE(lines_of(shown_)[2].starts_with(pty::choice_prompt)) << shown_;
  }
  keys({"q"});
  ASSERT_EQ(status(), 0);
  expect_terminal_restored();
}

}  // namespace
}  // namespace povvesk
