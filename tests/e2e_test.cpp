// The built program end to end: in a real pseudo-terminal (a tmux server of the
// test's own, 80 x 24), with the clock frozen by libfaketime so the seed and so the
// packing are known, answers typed when their prompts show. What a run writes is
// compared with what the same answers give on the scripted screen under the same
// clock (povvesk_expect). After every run the terminal must be as it was: the same
// mode, the normal screen, the cursor shown, no colours left on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string binary = POVVESK_BINARY;
const std::string expect_binary = POVVESK_EXPECT_BINARY;
const std::string tmux_program = POVVESK_TMUX;
const std::string faketime_library = POVVESK_FAKETIME_LIBRARY;
// Absolute and without '@': libfaketime then stops the clock at this time.
const std::string frozen_time = "2026-12-20 03:14:15";
constexpr auto wait_limit = 30s;  // the longest any one wait may take

struct run_result {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out, err;
};

// Runs a program to its end (killed after the wait limit), stdin from `input`.
run_result run(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
               const std::string& input = "/dev/null", const std::string& cwd = ".") {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(input.c_str(), O_RDONLY);
    dup2(in, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    for (int fd : {in, out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  run_result result;
  const auto deadline = std::chrono::steady_clock::now() + wait_limit;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_pipes = 2;
  bool killed = false;
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (killed) return result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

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

// The headings the dialogue writes before each of its eight prompts.
const char* const headings[] = {
    "Enter Ray Tracer",  "Enter Type of Bounds", "Enter zmax",       "Enter Number Textures",
    "Enter Max Spheres", "Enter Min Radius",     "Enter Max Radius", "Enter Distribution Type",
};
const char* const choice_prompt = "<W>rite <Q>uit <R>edo";

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (tmux_program.empty() || faketime_library.empty()) {
      GTEST_SKIP() << "needs tmux and libfaketime (Debian packages tmux and faketime)";
    }
    char pattern[] = "/tmp/povvesk-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    socket_ = "povvesk-e2e-" + std::to_string(getpid()) + "-" + dir_.filename().string();
  }

  void TearDown() override {
    if (started_) tmux({"kill-server"});
    if (dir_.empty()) return;
    if (HasFailure() || std::getenv("POVVESK_E2E_KEEP") != nullptr) {
      std::cerr << "kept for a look: " << dir_ << "\n";
    } else {
      fs::remove_all(dir_);
    }
  }

  run_result tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {tmux_program, "-u", "-L", socket_});
    return run(args);
  }

  // Starts the program in a fresh 80 x 24 terminal with these arguments (the
  // output file by default). A shell around it notes the terminal mode before and
  // after, the exit status, and shows a line of its own afterwards.
  void start(std::vector<std::string> args = {}) {
    if (args.empty()) args = {out().string()};
    std::ofstream conf(dir_ / "tmux.conf");
    conf << "set -g default-terminal tmux-256color\nset -g status off\n";
    conf.close();
    // The program keeps the shell's process id, so the test can signal it.
    std::ofstream program(dir_ / "program.sh");
    // Without a desktop in sight, so the program takes the terminal even on one.
    program << "echo $$ > pid\nexec env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 LD_PRELOAD="
            << quoted(faketime_library) << " FAKETIME=" << quoted(frozen_time)
            << " FAKETIME_DONT_FAKE_MONOTONIC=1 " << quoted(binary);
    for (const std::string& a : args) program << " " << quoted(a);
    program << "\n";
    program.close();
    std::ofstream script(dir_ / "run.sh");
    script << "trap : INT HUP\n"
           << "ulimit -c 0\n"
           << "cd " << quoted(dir_.string()) << "\n"
           << "stty -g > stty.before\n"
           << "sh program.sh 2>stderr\n"
           << "echo $? > status.tmp\n"
           << "stty -g > stty.after\n"
           << "mv status.tmp status\n"
           << "echo povvesk ended\n"
           // Held for a look until the terminal goes away (a minute at most).
           << "i=0; while [ $i -lt 300 ] && stty -g > /dev/null 2>&1; do sleep 0.2; "
              "i=$((i + 1)); done\n";
    script.close();
    const run_result r =
        tmux({"-f", (dir_ / "tmux.conf").string(), "new-session", "-d", "-s", "e2e", "-x", "80",
              "-y", "24", "sh " + quoted((dir_ / "run.sh").string())});
    ASSERT_EQ(r.status, 0) << r.err;
    started_ = true;
  }

  fs::path out() const { return dir_ / "scene.inc"; }

  std::string screen(bool colours = false) {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "e2e"};
    if (colours) args.push_back("-e");
    return tmux(args).out;
  }

  // Waits until `ready` holds for the screen; the last screen seen is kept in shown_.
  bool wait_for(const std::function<bool(const std::vector<std::string>&)>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + wait_limit;
    do {
      shown_ = screen();
      if (ready(lines_of(shown_))) return true;
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  bool wait_for_text(const std::string& text) {
    return wait_for(
        [&](const std::vector<std::string>&) { return shown_.find(text) != std::string::npos; });
  }

  // Waits until the prompt under heading `k` reads a line: that heading is the last
  // one on the screen, the cursor shows, and its row ends with the prompt's colon.
  bool wait_for_prompt(int k) {
    return wait_for([&](const std::vector<std::string>& rows) {
      std::size_t last = std::string::npos;
      int last_heading = -1;
      for (int h = 0; h < 8; ++h) {
        const std::size_t at = shown_.rfind(headings[h]);
        if (at != std::string::npos && (last == std::string::npos || at > last)) {
          last = at;
          last_heading = h;
        }
      }
      if (last_heading != k) return false;
      std::istringstream cursor(
          tmux({"display", "-p", "-t", "e2e", "#{cursor_flag} #{cursor_y}"}).out);
      int shown = 0;
      std::size_t y = 0;
      cursor >> shown >> y;
      return shown == 1 && y < rows.size() && !rows[y].empty() && rows[y].back() == ':';
    });
  }

  void type(const std::string& text) {
    if (!text.empty()) tmux({"send-keys", "-t", "e2e", "-l", text});
    tmux({"send-keys", "-t", "e2e", "Enter"});
  }

  // Types the answers of one dialogue from prompt `first` on, each when its prompt
  // shows.
  void dialogue(const std::vector<std::string>& answers, std::size_t first = 0) {
    for (std::size_t k = first; k < first + answers.size(); ++k) {
      ASSERT_TRUE(wait_for_prompt(static_cast<int>(k))) << headings[k] << "\n" << shown_;
      type(answers[k - first]);
    }
  }

  bool wait_for_choice() {
    return wait_for([](const std::vector<std::string>& rows) {
      return rows.size() > 2 && rows[2].starts_with(choice_prompt);
    });
  }

  // The exit status of the program, once it has ended.
  std::optional<int> status() {
    const auto deadline = std::chrono::steady_clock::now() + wait_limit;
    while (!fs::exists(dir_ / "status")) {
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(50ms);
    }
    return std::stoi(read_file(dir_ / "status"));
  }

  pid_t program_pid() {
    const auto deadline = std::chrono::steady_clock::now() + wait_limit;
    while (read_file(dir_ / "pid").empty()) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(20ms);
    }
    return std::stoi(read_file(dir_ / "pid"));
  }

  // The terminal as it was before the program: same mode, the normal screen, the
  // cursor shown, the keypad in normal mode, and the shell's line in plain colours.
  void expect_terminal_restored() {
    const std::string before = read_file(dir_ / "stty.before");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(read_file(dir_ / "stty.after"), before);
    ASSERT_TRUE(wait_for_text("povvesk ended")) << shown_;
    EXPECT_EQ(tmux({"display", "-p", "-t", "e2e",
                    "alternate=#{alternate_on} cursor=#{cursor_flag} "
                    "cursor-keys=#{keypad_cursor_flag} keypad=#{keypad_flag}"})
                  .out,
              "alternate=0 cursor=1 cursor-keys=0 keypad=0\n");
    bool plain = false;
    for (const std::string& row : lines_of(screen(true))) plain |= row == "povvesk ended";
    EXPECT_TRUE(plain) << "the line after the program is not in plain colours";
  }

  // What the same steps give on the scripted screen under the same frozen clock.
  std::string expected_file(const std::vector<step>& steps) {
    std::vector<std::string> args = {expect_binary, (dir_ / "expected.inc").string()};
    for (const step& s : steps) {
      args.push_back(s.what == step::line ? "line:" + s.text : "key:" + std::to_string(s.code));
    }
    const run_result r = run(args, {"LD_PRELOAD=" + faketime_library, "FAKETIME=" + frozen_time,
                                    "FAKETIME_DONT_FAKE_MONOTONIC=1"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return read_file(dir_ / "expected.inc");
  }

  fs::path dir_;
  std::string socket_;
  bool started_ = false;
  std::string shown_;
};

std::vector<step> answers_then(const std::vector<std::string>& answers, std::vector<step> rest) {
  std::vector<step> steps;
  for (const std::string& a : answers) steps.push_back(answer(a));
  steps.insert(steps.end(), rest.begin(), rest.end());
  return steps;
}

// The colours a screen capture sets, as their SGR parameters (30-37, 90-97 for the
// foreground, 40-47, 100-107 for the background).
std::set<int> colours_in(const std::string& capture) {
  std::set<int> colours;
  for (std::size_t at = capture.find("\x1b["); at != std::string::npos;
       at = capture.find("\x1b[", at + 1)) {
    const std::size_t end = capture.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || capture[end] != 'm') continue;
    std::istringstream params(capture.substr(at + 2, end - at - 2));
    for (std::string p; std::getline(params, p, ';');) {
      if (!p.empty()) colours.insert(std::stoi(p));
    }
  }
  return colours;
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
  // The filled discs show as coloured half blocks under the prompt and progress line.
  EXPECT_NE(picture.find("\u2580"), std::string::npos);
  std::set<int> backgrounds;
  for (int c : colours_in(picture)) {
    if ((c >= 41 && c <= 47) || (c >= 100 && c <= 107)) backgrounds.insert(c);
  }
  EXPECT_GE(backgrounds.size(), 4u) << picture;
  EXPECT_TRUE(lines_of(shown_)[0].starts_with(" 299 Units")) << shown_;

  tmux({"send-keys", "-t", "e2e", "W"});
  ASSERT_EQ(status(), 0);
  expect_terminal_restored();
  const std::string expected = expected_file(answers_then(answers, {key('W')}));
  EXPECT_NE(expected.find("#declare Vesk = union"), std::string::npos);
  EXPECT_EQ(read_file(out()), expected);
}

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

  tmux({"send-keys", "-t", "e2e", "r"});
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
  tmux({"send-keys", "-t", "e2e", "w"});
  ASSERT_EQ(status(), 0);
  expect_terminal_restored();

  std::vector<step> steps = answers_then(answers, {key('r')});
  for (const std::string& a : keep) steps.push_back(answer(a));
  steps.push_back(key('w'));
  const std::string expected = expected_file(steps);
  EXPECT_NE(expected.find(placed), std::string::npos);
  EXPECT_EQ(read_file(out()), expected);
}

TEST_F(EndToEnd, TwoCodeKeysEscapeAndResizesAreTakenRight) {
  const std::vector<std::string> keep(8, "");
  start();
  ASSERT_TRUE(wait_for_prompt(0)) << shown_;
  // A resize is no key: the answer line goes on, and the text stays where it was.
  tmux({"resize-window", "-t", "e2e", "-x", "100", "-y", "30"});
  ASSERT_TRUE(wait_for([](const std::vector<std::string>& rows) { return rows.size() == 30; }));
  EXPECT_EQ(lines_of(shown_)[9], "Choice [1] :");
  type("");
  tmux({"resize-window", "-t", "e2e", "-x", "80", "-y", "24"});
  dialogue({keep.begin() + 1, keep.end()}, 1);
  // Up gives 0, then 72: the 0 runs another pass. Its 72 must not wait for the
  // placement's poll, which would end the program.
  ASSERT_TRUE(wait_for_choice()) << shown_;
  tmux({"send-keys", "-t", "e2e", "Up"});
  dialogue(keep);
  // Escape alone is a key too.
  ASSERT_TRUE(wait_for_choice()) << shown_;
  tmux({"send-keys", "-t", "e2e", "Escape"});
  dialogue(keep);
  ASSERT_TRUE(wait_for_choice()) << shown_;
  tmux({"send-keys", "-t", "e2e", "q"});
  ASSERT_EQ(status(), 0);
  expect_terminal_restored();
  EXPECT_EQ(read_file(out()), "");
}

// Ends that leave the include file empty: the status, and what the screen shows.
struct empty_end {
  const char* name;
  std::vector<std::string> answers;  // typed at their prompts
  const char* then;                  // tmux keys sent after them (one send-keys)
  int status;
};

void PrintTo(const empty_end& e, std::ostream* os) {
  *os << e.name;
}

class EmptyEnd : public EndToEnd, public ::testing::WithParamInterface<empty_end> {};

TEST_P(EmptyEnd, LeavesTheFileEmpty) {
  const empty_end& e = GetParam();
  std::ofstream(out()) << "old contents\n";  // emptied at start-up, whatever follows
  start();
  dialogue(e.answers);
  if (std::string(e.then) == "choice") {
    ASSERT_TRUE(wait_for_choice()) << shown_;
    tmux({"send-keys", "-t", "e2e", "q"});
  } else if (e.then[0] != '\0') {
    ASSERT_TRUE(wait_for_prompt(static_cast<int>(e.answers.size()))) << shown_;
    std::vector<std::string> keys = {"send-keys", "-t", "e2e"};
    std::istringstream names(e.then);
    for (std::string k; names >> k;) keys.push_back(k);
    tmux(keys);
  }
  ASSERT_EQ(status(), e.status);
  expect_terminal_restored();
  EXPECT_EQ(read_file(out()), "");
  EXPECT_EQ(read_file(dir_ / "stderr"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, EmptyEnd,
    ::testing::Values(
        empty_end{"Quit", std::vector<std::string>(8, ""), "choice", 0},
        empty_end{"ZeroAtTheFirstPrompt", {"0"}, "", 0},
        // The last answer and a key in one write: the key already waits when the
        // placement first polls, and ends the program.
        empty_end{"KeyDuringPlacement", {"1", "1", "0", "1", "5000", "10", "75"}, "1 Enter x", 1},
        empty_end{"EndOfInputInAnAnswer", {"1", "2"}, "C-d", 1},
        empty_end{"EndOfInputAfterTyping", {"1"}, "4 BSpace C-d", 1}),
    [](const auto& p) { return std::string(p.param.name); });

// A signal during the dialogue: the program ends as the signal would end it, with
// the terminal given back.
struct signal_end {
  const char* name;
  int sig;
};

void PrintTo(const signal_end& e, std::ostream* os) {
  *os << e.name;
}

class SignalEnd : public EndToEnd, public ::testing::WithParamInterface<signal_end> {};

TEST_P(SignalEnd, RestoresTheTerminal) {
  const signal_end& e = GetParam();
  start();
  dialogue({"1", "1"});
  ASSERT_TRUE(wait_for_prompt(2)) << shown_;
  if (e.sig == SIGINT) {
    tmux({"send-keys", "-t", "e2e", "C-c"});  // the terminal sends it, as Ctrl+C does
  } else {
    const pid_t pid = program_pid();
    ASSERT_GT(pid, 0);
    kill(pid, e.sig);
  }
  // A sanitizer's own handler takes the crash over once the terminal is restored,
  // reports it and exits with 1.
  const bool reported = POVVESK_SANITIZED && e.sig == SIGSEGV;
  ASSERT_EQ(status(), reported ? 1 : 128 + e.sig);
  expect_terminal_restored();
  EXPECT_EQ(read_file(out()), "");
}

INSTANTIATE_TEST_SUITE_P(Terminal, SignalEnd,
                         ::testing::Values(signal_end{"Terminate", SIGTERM},
                                           signal_end{"HangUp", SIGHUP},
                                           signal_end{"Interrupt", SIGINT},
                                           // A crash: restored by the fatal-signal handler.
                                           signal_end{"Segfault", SIGSEGV}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(EndToEnd, AHungUpTerminalEndsTheProgram) {
  start();
  dialogue({"1", "1"});
  ASSERT_TRUE(wait_for_prompt(2)) << shown_;
  // Closing the pane hangs the terminal up under the program, as a dropped ssh
  // connection does; the program must not wait on for input that can't come.
  // The end of input (status 1) or the hangup signal (129) is seen first, whichever
  // comes first.
  tmux({"kill-pane", "-t", "e2e"});
  const std::optional<int> ended = status();
  ASSERT_TRUE(ended == 1 || ended == 128 + SIGHUP) << ended.value_or(-1);
  EXPECT_EQ(read_file(out()), "");
}

TEST_F(EndToEnd, FullDiskIsReportedAfterTheTerminalIsBack) {
  start({"/dev/full"});
  dialogue(std::vector<std::string>(8, ""));
  ASSERT_TRUE(wait_for_choice()) << shown_;
  tmux({"send-keys", "-t", "e2e", "W"});
  ASSERT_EQ(status(), 1);
  expect_terminal_restored();
  // On the normal screen, above the shell's line: readable after the program.
  const std::vector<std::string> rows = lines_of(screen());
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "## Error!  Can't write /dev/full ... aborting");
  EXPECT_EQ(rows[1], "povvesk ended");
}

// The ends before any screen opens need no terminal.
struct command_line {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* out;
};

void PrintTo(const command_line& c, std::ostream* os) {
  *os << c.name;
}

class CommandLine : public ::testing::TestWithParam<command_line> {};

TEST_P(CommandLine, EndsBeforeTheScreenOpens) {
  const command_line& c = GetParam();
  char pattern[] = "/tmp/povvesk-cli-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  std::vector<std::string> args = {binary};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const run_result r = run(args, {}, "/dev/null", dir.string());
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_TRUE(fs::is_empty(dir)) << "a file was created";
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Program, CommandLine,
    ::testing::Values(command_line{"NoArgument", {}, 1, "\nPOV Vesk\n  Usage: POVVESK <outfile>\n"},
                      command_line{"TwoArguments",
                                   {"a.inc", "b.inc"},
                                   1,
                                   "\nPOV Vesk\n  Usage: POVVESK <outfile>\n"},
                      command_line{"UnopenablePath",
                                   {"no-such-dir/scene.inc"},
                                   1,
                                   "## Error!  Can't open no-such-dir/scene.inc ... aborting\n"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Program, WithoutATerminalGraphicsStartFails) {
  char pattern[] = "/tmp/povvesk-cli-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  // No desktop, and standard input and output are not terminals: no screen can be
  // detected, and the wait for a key ends at once since no key can come.
  const run_result r =
      run({binary, "scene.inc"}, {"DISPLAY=", "WAYLAND_DISPLAY="}, "/dev/null", dir.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Graphics error: Graphics hardware not detected\nPress any key to halt.");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(fs::exists(dir / "scene.inc"));
  EXPECT_EQ(fs::file_size(dir / "scene.inc"), 0u);
  fs::remove_all(dir);
}

}  // namespace
