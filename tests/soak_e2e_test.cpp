// Random whole sessions in a terminal (tmux_harness.h), each made from one seed: a
// size from 20 x 8 to 200 x 60, a terminal type, a locale, an output file that existed
// or not; passes of answers (junk, edited, long, with arrows, function keys and other
// escape sequences typed among them), redone with any key but W and Q; resizes at any
// stage; and one of every way to end. After each, what a user would look at: the exit
// status of that end; the file byte for byte a known golden after W (tests/data/
// soak-N.inc: the last pass's answers are one of three known sets, whatever came
// before), else as it was; no other file beside it; the terminal's mode given back and
// its screen blank; and after a resize at the key prompt, the screen a fresh start at
// the new size shows for the same keys, cell for cell and colour for colour.
//
// A failing session names its seed: POVVESK_SOAK_SEED=N runs that one alone (with
// POVVESK_E2E_KEEP=1 its folder is kept). POVVESK_SOAK_COUNT=N (tools/soak.sh) runs N
// sessions from POVVESK_SOAK_FIRST on and counts the clean ones; POVVESK_SOAK_BINARY
// runs another build of the program.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <set>
#include <sstream>

#include "tests/files.h"
#include "tests/tmux_harness.h"

namespace povvesk {
namespace {

namespace fs = std::filesystem;
using testing::lines_of;
using testing::read_file;

const std::string data_dir = POVVESK_TEST_DATA;

// splitmix64: the same numbers from a seed on every machine.
class random_source {
 public:
  explicit random_source(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  bool chance(int percent) { return below(100) < percent; }
  template <typename T>
  const T& pick(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(below(static_cast<int>(v.size())))];
  }

 private:
  std::uint64_t state_;
};

// One thing the user does.
struct action {
  enum kind {
    text,      // typed as it is (tmux send-keys -l)
    keys,      // tmux key names, in one send-keys
    resize,    // the terminal becomes cols x rows
    key_wait,  // waits for the key prompt of pass `pass` (its bell)
    signal,    // a signal to the program
    hang_up,   // the terminal goes away
  } what;
  std::string chars = {};
  std::vector<std::string> names = {};
  int cols = 0, rows = 0, pass = 0, sig = 0;
};

// The three answer sets a session may end with W on, and the files they write under
// the frozen clock.
const std::vector<std::vector<std::string>> golden_answers = {
    {"1", "1", "0", "1", "20", "1", "30", "1"},
    {"2", "3", "120", "3", "15", "2", "40", "2"},
    {"1", "2", "60", "2", "25", "0.5", "20", "3"},
};
// What each of them says on standard error after W: the spheres placed and the
// command that makes the file again, with the seed of the frozen clock's second; PROGRAM
// is the program as started.
const std::vector<std::string> golden_again = {
    "20 spheres; again with: PROGRAM --batch --seed 18439 --ray-tracer 1 --bounds 1 --depth 0 "
    "--textures 1 --spheres 20 --min-radius 1 --max-radius 30 --distribution 1",
    "15 spheres; again with: PROGRAM --batch --seed 18439 --ray-tracer 2 --bounds 3 --depth 120 "
    "--textures 3 --spheres 15 --min-radius 2 --max-radius 40 --distribution 2",
    "25 spheres; again with: PROGRAM --batch --seed 18439 --ray-tracer 1 --bounds 2 --depth 60 "
    "--textures 2 --spheres 25 --min-radius 0.5 --max-radius 20 --distribution 3",
};

// Keys that are no part of an answer line: arrows but Left (which takes back a
// character), function keys, keys with modifiers, an Alt+key, keys of no code.
const std::vector<std::string> ignored_keys = {
    "Up",   "Down",  "Home",    "End",    "PPage", "NPage",  "IC",     "DC",  "F1",
    "F5",   "F12",   "C-Right", "C-Left", "S-Up",  "S-F5",   "BTab",   "M-x", "C-Up",
    "M-F3", "S-End", "C-Home",  "M-Left", "F11",   "S-Down", "C-PPage"};

// Keys at the key prompt that start another pass.
const std::vector<std::string> redo_keys = {"r",  "R",       "Space", "Enter", "F5",
                                            "Up", "C-Right", "S-F5",  "BTab",  "M-x"};

// What each prompt may be answered with in a pass that is not the last: kept values,
// values in and out of range, junk. None is 0 at the first prompt, and none asks for
// more than 200 spheres.
const std::vector<std::vector<std::string>> random_answers = {
    {"", "1", "2", "7", "abc"},    {"", "1", "2", "3", "9", "z"}, {"", "0", "50", "-3", "q"},
    {"", "1", "4", "0", "xx"},     {"", "5", "40", "120", "abc"}, {"", "1", "0.5", "3", "-1", "k"},
    {"", "10", "40", "75", "500"}, {"", "1", "2", "3", "5", "u"},
};

enum class ending {
  write,            // W or w at the key prompt
  quit,             // Q or q
  zero,             // 0 at the first prompt
  end_of_input,     // Ctrl+D on an empty line
  signal_dialogue,  // SIGTERM, SIGHUP or SIGINT in the dialogue
  signal_key,       // ... at the key prompt
  ctrl_c,           // Ctrl+C at the key prompt
  hang_up,          // the terminal closed at the key prompt
};

struct session {
  std::uint64_t seed = 0;
  int cols = 80, rows = 24;
  std::string term, locale;
  bool existed = false;
  std::vector<action> actions;
  ending end = ending::quit;
  int golden = -1;  // W: the golden file
  int status = 0;   // the status of the end (a hangup: 1 or 129)
  bool check_screen = false;
  std::size_t replay_to = 0;  // the fresh start replays actions [0, replay_to) but resizes
  int final_cols = 0, final_rows = 0;
  std::string description;
};

// The keys that type `answer`, maybe edited, maybe with keys among them that type
// nothing, then Enter.
void type_answer(random_source& r, session& s, const std::string& answer, bool utf8) {
  const auto ignored = [&] { s.actions.push_back({action::keys, "", {r.pick(ignored_keys)}}); };
  if (r.chance(15)) {  // junk first, killed with Ctrl+U
    s.actions.push_back({action::text, utf8 && r.chance(50) ? "j\u00e9nk" : "junk"});
    s.actions.push_back({action::keys, "", {"C-u"}});
  }
  if (answer.size() > 20) {  // a long answer goes as it is
    s.actions.push_back({action::text, answer});
    s.actions.push_back({action::keys, "", {"Enter"}});
    return;
  }
  std::string piece;
  for (char ch : answer) {
    piece += ch;
    if (r.chance(20)) {
      s.actions.push_back({action::text, piece});
      piece.clear();
      ignored();
    }
  }
  if (!piece.empty()) s.actions.push_back({action::text, piece});
  if (r.chance(15)) {  // a slip taken back
    s.actions.push_back({action::text, "x"});
    s.actions.push_back({action::keys, "", {"BSpace"}});
  }
  if (r.chance(10)) ignored();
  s.actions.push_back({action::keys, "", {"Enter"}});
}

void maybe_resize(random_source& r, session& s, int percent) {
  if (!r.chance(percent)) return;
  s.actions.push_back({action::resize, "", {}, r.between(20, 200), r.between(8, 60)});
}

session plan(std::uint64_t seed) {
  random_source r(seed * 2654435761u + 12345);
  session s;
  s.seed = seed;
  s.cols = r.between(20, 200);
  s.rows = r.between(8, 60);
  s.term = r.pick(
      std::vector<std::string>{"xterm", "xterm-256color", "screen", "tmux-256color", "linux"});
  s.locale = r.chance(50) ? "C.UTF-8" : "C";
  const bool utf8 = s.locale != "C";
  s.existed = r.chance(50);
  const int passes = r.between(1, 3);
  const ending endings[] = {
      ending::write,      ending::write,  ending::write,        ending::quit,
      ending::quit,       ending::zero,   ending::end_of_input, ending::signal_dialogue,
      ending::signal_key, ending::ctrl_c, ending::hang_up};
  s.end = endings[r.below(static_cast<int>(std::size(endings)))];
  for (int pass = 1; pass <= passes; ++pass) {
    const bool last = pass == passes;
    const bool ends_in_dialogue = last && (s.end == ending::zero || s.end == ending::end_of_input ||
                                           s.end == ending::signal_dialogue);
    if (ends_in_dialogue) {
      const int at = s.end == ending::zero ? 0 : r.between(0, 7);
      for (int k = 0; k < at; ++k) {
        maybe_resize(r, s, 8);
        type_answer(r, s, r.pick(random_answers[static_cast<std::size_t>(k)]), utf8);
      }
      maybe_resize(r, s, 15);
      if (s.end == ending::zero) {
        type_answer(r, s, "0", utf8);
      } else if (s.end == ending::end_of_input) {
        if (r.chance(40)) {  // typed and taken back: the line is empty again
          s.actions.push_back({action::text, "4"});
          s.actions.push_back({action::keys, "", {"BSpace"}});
        }
        s.actions.push_back({action::keys, "", {"C-d"}});
        s.status = 1;
      } else {
        const int sigs[] = {SIGTERM, SIGHUP, SIGINT};
        const int sig = sigs[r.below(3)];
        s.actions.push_back({action::signal, "", {}, 0, 0, 0, sig});
        s.status = 128 + sig;
      }
      break;
    }
    const bool golden = last && s.end == ending::write;
    if (golden) s.golden = r.below(static_cast<int>(golden_answers.size()));
    for (int k = 0; k < 8; ++k) {
      maybe_resize(r, s, 8);
      const std::string answer =
          golden ? golden_answers[static_cast<std::size_t>(s.golden)][static_cast<std::size_t>(k)]
          : r.chance(8)
              ? std::string(static_cast<std::size_t>(r.between(100, 5000)), utf8 ? 'w' : 'c')
              : r.pick(random_answers[static_cast<std::size_t>(k)]);
      type_answer(r, s, answer, utf8);
    }
    s.actions.push_back({action::key_wait, "", {}, 0, 0, pass});
    if (!last) {
      maybe_resize(r, s, 25);
      std::string redo = r.pick(redo_keys);
      // A character beyond ASCII is one key in UTF-8 (without, its bytes would be two
      // keys, the second typed into the next answer).
      if (utf8 && r.chance(15)) redo = "\u00e9";
      if (redo == "\u00e9") {
        s.actions.push_back({action::text, redo});
      } else {
        s.actions.push_back({action::keys, "", {redo}});
      }
      continue;
    }
    // At the last key prompt: maybe a resize whose screen is checked, then the end.
    if (s.end != ending::hang_up && r.chance(40)) {
      s.check_screen = true;
      s.replay_to = s.actions.size();
      s.final_cols = r.between(20, 200);
      s.final_rows = r.between(8, 60);
      s.actions.push_back({action::resize, "", {}, s.final_cols, s.final_rows});
    } else {
      maybe_resize(r, s, 25);
    }
    switch (s.end) {
      case ending::write:
        s.actions.push_back({action::keys, "", {r.chance(50) ? "W" : "w"}});
        break;
      case ending::quit:
        s.actions.push_back({action::keys, "", {r.chance(50) ? "Q" : "q"}});
        break;
      case ending::signal_key: {
        const int sigs[] = {SIGTERM, SIGHUP, SIGINT};
        const int sig = sigs[r.below(3)];
        s.actions.push_back({action::signal, "", {}, 0, 0, 0, sig});
        s.status = 128 + sig;
        break;
      }
      case ending::ctrl_c:
        s.actions.push_back({action::keys, "", {"C-c"}});
        s.status = 128 + SIGINT;
        break;
      case ending::hang_up:
        s.actions.push_back({action::hang_up});
        s.status = 1;
        break;
      default:
        break;
    }
  }
  std::ostringstream d;
  d << "seed " << seed << ": " << s.cols << " x " << s.rows << ", TERM=" << s.term
    << ", LC_ALL=" << s.locale << ", " << passes << " pass(es), " << s.actions.size()
    << " actions, end " << static_cast<int>(s.end) << (s.check_screen ? ", screen checked" : "");
  s.description = d.str();
  return s;
}

// What a file that existed before holds.
const std::string old_content = "old content\n\x01\xff no line end";

// A cell of the screen as tmux shows it: the character and its colours.
struct cell {
  std::string ch;
  std::string fg = "d", bg = "d";
  bool operator==(const cell&) const = default;
};

// The cells of `capture-pane -e`, row by row; its colours carry on from row to row.
std::vector<std::vector<cell>> cells_of(const std::string& captured) {
  std::vector<std::vector<cell>> rows;
  std::string fg = "d", bg = "d";
  for (const std::string& line : lines_of(captured)) {
    std::vector<cell> row;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        const std::size_t m = line.find('m', i);
        if (m == std::string::npos) break;
        std::vector<int> p;
        std::istringstream params(line.substr(i + 2, m - i - 2));
        for (std::string one; std::getline(params, one, ';');) {
          p.push_back(one.empty() ? 0 : std::stoi(one));
        }
        if (p.empty()) p.push_back(0);
        for (std::size_t j = 0; j < p.size(); ++j) {
          const int v = p[j];
          if (v == 0) {
            fg = bg = "d";
          } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
            fg = std::to_string(v);
          } else if (v == 39) {
            fg = "d";
          } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
            bg = std::to_string(v);
          } else if (v == 49) {
            bg = "d";
          } else if ((v == 38 || v == 48) && j + 1 < p.size()) {
            std::string c;
            const std::size_t n = p[j + 1] == 5 ? 1 : 3;
            for (std::size_t k = 0; k <= n && j + 1 + k < p.size(); ++k) {
              c += std::to_string(p[j + 1 + k]) + ":";
            }
            (v == 38 ? fg : bg) = c;
            j += 1 + n;
          }
        }
        i = m + 1;
        continue;
      }
      std::size_t len = 1;
      const auto b = static_cast<unsigned char>(line[i]);
      if (b >= 0xF0) {
        len = 4;
      } else if (b >= 0xE0) {
        len = 3;
      } else if (b >= 0xC0) {
        len = 2;
      }
      row.push_back({line.substr(i, len), fg, bg});
      i += len;
    }
    rows.push_back(row);
  }
  return rows;
}

// The cells that differ. `erased` says that curses may have cleared runs of cells
// with the terminal's erase sequences, as it does on a terminal that says it erases in
// the background colour: tmux keeps no foreground for such cells and does not tell the
// colour of those it erased to a line's end, so a blank's foreground and the cells past
// the end of the shorter of two rows are left aside.
int differences(const std::vector<std::vector<cell>>& a, const std::vector<std::vector<cell>>& b,
                bool erased, std::string& first) {
  const bool tails = !erased;
  int n = 0;
  const cell blank{" "};
  for (std::size_t r = 0; r < std::max(a.size(), b.size()); ++r) {
    const std::vector<cell> none;
    const auto& ra = r < a.size() ? a[r] : none;
    const auto& rb = r < b.size() ? b[r] : none;
    const std::size_t width =
        tails ? std::max(ra.size(), rb.size()) : std::min(ra.size(), rb.size());
    for (std::size_t c = 0; c < width; ++c) {
      const cell& x = c < ra.size() ? ra[c] : blank;
      const cell& y = c < rb.size() ? rb[c] : blank;
      if (x == y || (erased && x.ch == " " && y.ch == " " && x.bg == y.bg)) continue;
      if (n++ == 0) {
        first = "row " + std::to_string(r) + " column " + std::to_string(c) + ": '" + x.ch + "' " +
                x.fg + "/" + x.bg + " where a fresh start shows '" + y.ch + "' " + y.fg + "/" +
                y.bg;
      }
    }
  }
  return n;
}

class Soak : public pty::terminal_run {
 protected:
  // A golden again-line with the program as this run started it in place of PROGRAM.
  std::string again_from(const std::string& golden) const {
    const std::size_t at = golden.find("PROGRAM");
    return golden.substr(0, at) + program_ + golden.substr(at + 7);
  }
  // Runs one session and checks it; false when a check failed.
  bool run_session(const session& s) {
    const int failures_before = failed_parts();
    SCOPED_TRACE(s.description);
    const char* other = std::getenv("POVVESK_SOAK_BINARY");
    if (other != nullptr && *other != '\0') program_ = other;
    const std::string env = "TERM=" + s.term + " LC_ALL=" + s.locale;
    const fs::path home = dir_;

    std::vector<std::vector<cell>> fresh;
    if (s.check_screen) {
      // First the fresh start at the size the screen ends at, the same keys but no
      // resize, as far as the key prompt.
      dir_ = home / "fresh";
      fs::create_directories(dir_);
      const std::string socket = socket_;
      socket_ = (dir_ / "tmux.sock").string();
      start({out().string()}, env, s.final_cols, s.final_rows);
      tmux({"pipe-pane", "-t", "pty", "-o", "cat >> " + pty::quoted((dir_ / "written").string())});
      EXPECT_TRUE(wait_for_text("Choice [")) << shown_;
      for (std::size_t i = 0; i < s.replay_to; ++i) {
        if (s.actions[i].what != action::resize && !perform(s.actions[i])) break;
      }
      fresh = settled_cells();
      keys({"q"});
      EXPECT_TRUE(status().has_value()) << "the fresh start did not end";
      tmux({"kill-server"});
      forget_clock_once_gone();
      started_ = false;
      dir_ = home;
      socket_ = socket;
    }

    if (s.existed) std::ofstream(out(), std::ios::binary) << old_content;
    start({out().string()}, env, s.cols, s.rows);
    tmux({"pipe-pane", "-t", "pty", "-o", "cat >> " + pty::quoted((dir_ / "written").string())});
    EXPECT_TRUE(wait_for_text("Choice [")) << shown_;
    for (std::size_t i = 0; i < s.actions.size(); ++i) {
      if (!perform(s.actions[i])) break;
      if (s.check_screen && i == s.replay_to) {
        std::string first;
        int n = 0;
        const bool erased = s.locale == "C" && s.term != "screen" && s.term != "tmux-256color";
        const bool same = wait_while_busy([&] {
          n = differences(cells_of(screen(true)), fresh, erased, first);
          return n == 0;
        });
        EXPECT_TRUE(same) << n << " cells differ from a fresh start's after the resize; first at "
                          << first;
      }
    }

    wait_while_busy([&] { return fs::exists(dir_ / "status"); });
    const std::optional<int> ended = fs::exists(dir_ / "status")
                                         ? std::optional<int>(std::stoi(read_file(dir_ / "status")))
                                         : std::nullopt;
    EXPECT_TRUE(ended.has_value()) << "the program did not end:\n" << shown_;
    if (ended.has_value()) {
      if (s.end == ending::hang_up) {
        EXPECT_TRUE(*ended == 1 || *ended == 128 + SIGHUP) << *ended;
      } else {
        EXPECT_EQ(*ended, s.status);
        expect_terminal_restored();
        expect_blank();
      }
      if (*ended < 128) {
        const std::string file = out().string();
        EXPECT_EQ(read_file(dir_ / "stderr"),
                  s.golden >= 0 ? "povvesk: " + file + ": " +
                                      again_from(golden_again[static_cast<std::size_t>(s.golden)]) +
                                      " " + file + "\n"
                                : "");
      }
    }
    if (s.golden >= 0) {
      const std::string golden =
          read_file(fs::path(data_dir) / ("soak-" + std::to_string(s.golden) + ".inc"));
      EXPECT_FALSE(golden.empty());
      EXPECT_TRUE(read_file(out()) == golden)
          << "the file written is not soak-" << s.golden << ".inc";
    } else if (s.existed) {
      EXPECT_TRUE(read_file(out()) == old_content) << "the file that existed was changed";
    } else if (ended == 0) {
      // A chosen end (Q, 0) keeps the file made at the start, empty.
      EXPECT_TRUE(fs::exists(out()) && fs::file_size(out()) == 0) << "the new file is not empty";
    } else if (ended.has_value()) {
      // Any other end removes it again: it was made only to be written.
      EXPECT_FALSE(fs::exists(out())) << "the file made at the start is left behind";
    }
    // Nothing beside the file but what the test itself keeps there.
    const std::set<std::string> own = {"tmux.sock",  "tmux.conf", "program.sh", "run.sh",
                                       "pid",        "stderr",    "status",     "stty.before",
                                       "stty.after", "written",   "fresh",      "scene.inc"};
    for (const auto& entry : fs::directory_iterator(dir_)) {
      EXPECT_TRUE(own.count(entry.path().filename().string()) == 1)
          << "a stray file: " << entry.path().filename();
    }
    forget_clock_once_gone();
    const bool clean = failed_parts() == failures_before;
    std::cout << (clean ? "clean: " : "FAILED: ") << s.description << std::endl;
    return clean;
  }

  // The screen after the program: blank but the shell's one line, in plain colours.
  void expect_blank() {
    for (const std::string& row : lines_of(screen(true))) {
      std::string plain = row;
      for (const char* reset : {"\x1b[0m", "\x1b[39m", "\x1b[49m", "\x1b[39;49m"}) {
        for (std::size_t at; (at = plain.find(reset)) != std::string::npos;) {
          plain.erase(at, std::strlen(reset));
        }
      }
      EXPECT_TRUE(plain.empty() || plain == "povvesk ended")
          << "the screen is not blank after the program:\n"
          << screen(true);
      if (!plain.empty() && plain != "povvesk ended") return;
    }
  }

  // Waits until `done` holds, or the program has written nothing for a while (it
  // then waits for a key that it will not get, or hangs), or the harness's limit;
  // whether `done` held.
  bool wait_while_busy(const std::function<bool()>& done) {
    constexpr auto quiet_limit = std::chrono::seconds(10);
    const auto start = std::chrono::steady_clock::now();
    auto last_change = start;
    std::uintmax_t written = 0;
    while (!done()) {
      const auto now = std::chrono::steady_clock::now();
      std::error_code ignored;
      const std::uintmax_t size = fs::file_size(dir_ / "written", ignored);
      if (size != written) {
        written = size;
        last_change = now;
      }
      if (now - last_change > quiet_limit || now - start > pty::wait_limit) return done();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Waits for the screen to settle and gives its cells.
  std::vector<std::vector<cell>> settled_cells() {
    std::string last;
    wait_for([&](const std::vector<std::string>&) {
      const std::string now = screen(true);
      const bool same = now == last;
      last = now;
      return same;
    });
    return cells_of(last);
  }

  bool perform(const action& a) {
    switch (a.what) {
      case action::text:
        tmux({"send-keys", "-t", "pty", "-l", "--", a.chars});
        return true;
      case action::keys:
        keys(a.names);
        return true;
      case action::resize:
        tmux({"resize-window", "-t", "pty", "-x", std::to_string(a.cols), "-y",
              std::to_string(a.rows)});
        return true;
      case action::key_wait: {
        // The bell rings before each key prompt, and nowhere else.
        const bool prompted = wait_while_busy([&] {
          return std::ranges::count(read_file(dir_ / "written"), '\a') >= a.pass ||
                 fs::exists(dir_ / "status");
        });
        if (!prompted || fs::exists(dir_ / "status")) {
          ADD_FAILURE() << "no key prompt of pass " << a.pass << ":\n" << screen();
          return false;
        }
        return true;
      }
      case action::signal:
        return kill(program_pid(), a.sig) == 0;
      case action::hang_up:
        tmux({"kill-pane", "-t", "pty"});
        return true;
    }
    return false;
  }

  static int failed_parts() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
  }

  // Once the program has gone (a hangup or a signal may leave it ending a moment
  // after its shell), the clock's files it leaves behind are removed.
  void forget_clock_once_gone() {
    const std::string pid = read_file(dir_ / "pid");
    if (pid.empty()) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (kill(static_cast<pid_t>(std::stol(pid)), 0) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    forget_clock_of_program();
  }

  // Ends this session's terminal and starts a new folder for the next.
  void next_session(bool keep) {
    if (started_) tmux({"kill-server"});
    started_ = false;
    forget_clock_once_gone();
    if (keep || std::getenv("POVVESK_E2E_KEEP") != nullptr) {
      std::cerr << "kept for a look: " << dir_ << "\n";
    } else {
      fs::remove_all(dir_);
    }
    dir_.clear();
    SetUp();
  }
};

// The sessions the suite runs: a few each, so that ctest runs them side by side.
class SoakSeeds : public Soak, public ::testing::WithParamInterface<int> {};

TEST_P(SoakSeeds, SessionsEndAsTheyShould) {
  constexpr int sessions_each = 12;
  std::vector<std::uint64_t> seeds;
  if (const char* one = std::getenv("POVVESK_SOAK_SEED"); one != nullptr && *one != '\0') {
    if (GetParam() != 0) GTEST_SKIP() << "one seed, run by the first";
    seeds.push_back(std::stoull(one));
  } else {
    for (int i = 0; i < sessions_each; ++i) {
      seeds.push_back(static_cast<std::uint64_t>(GetParam() * sessions_each + i + 1));
    }
  }
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    const session s = plan(seeds[i]);
    const bool clean = run_session(s);
    if (!clean) std::cerr << "failed: " << s.description << "\n";
    if (i + 1 < seeds.size()) next_session(!clean);
  }
}

INSTANTIATE_TEST_SUITE_P(Terminal, SoakSeeds, ::testing::Range(0, 8));

// The long run: POVVESK_SOAK_COUNT sessions, counted.
TEST_F(Soak, LongRun) {
  const char* count = std::getenv("POVVESK_SOAK_COUNT");
  if (count == nullptr || *count == '\0') GTEST_SKIP() << "set POVVESK_SOAK_COUNT (tools/soak.sh)";
  const char* first_text = std::getenv("POVVESK_SOAK_FIRST");
  const std::uint64_t first =
      first_text != nullptr && *first_text != '\0' ? std::stoull(first_text) : 1000;
  const int n = std::stoi(count);
  int clean = 0;
  for (int i = 0; i < n; ++i) {
    const session s = plan(first + static_cast<std::uint64_t>(i));
    const bool ok = run_session(s);
    clean += ok ? 1 : 0;
    if (!ok) std::cerr << "failed: " << s.description << "\n";
    if (i + 1 < n) next_session(!ok);
  }
  std::cout << "soak: " << clean << " of " << n << " sessions clean (seeds " << first << " to "
            << first + static_cast<std::uint64_t>(n) - 1 << ")\n";
}

}  // namespace
}  // namespace povvesk
