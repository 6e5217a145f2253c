// The built program in a real X server: Xvfb on a free display, the answers typed
// with xdotool, the window read back with xwd. This executable runs under faketime
// with the clock frozen, and so does the program it starts: both seed the generator
// alike, and the include file the program writes must equal the one this process
// makes by running the same answers on the scripted screen.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include "control/program.h"
#include "control/settings.h"
#include "display/backend.h"
#include "display/screen.h"
#include "display/scripted_backend.h"
#include "display/window_font.h"
#include "tests/files.h"

// Last: Xlib's macros (None, Status, True, ...) would clash with the headers above.
#include <X11/Xlib.h>

extern char** environ;

namespace povvesk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;
using testing::read_file;

// --- Child processes --------------------------------------------------------------

// The environment of this process, with the frozen clock taken out (for the X
// server and the tools) or kept (for the program), and some variables set.
std::vector<std::string> environment(bool frozen_clock,
                                     const std::vector<std::string>& extra = {}) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (!frozen_clock && (name == "LD_PRELOAD" || name.rfind("FAKETIME", 0) == 0)) continue;
    bool replaced = false;
    for (const std::string& x : extra) replaced |= x.substr(0, x.find('=')) == name;
    if (name == "WAYLAND_DISPLAY" || replaced) continue;
    env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// A child process in its own process group; killed with its group when dropped.
class child {
 public:
  // Starts argv[0] (searched in PATH) with standard input from /dev/null and its
  // output into `out` (or /dev/null). `keep_fd`, when not -1, stays open in the child.
  child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
        const std::string& out = "/dev/null", int keep_fd = -1) {
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      const int in = ::open("/dev/null", O_RDONLY);
      const int to = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, STDIN_FILENO);
      dup2(to, STDOUT_FILENO);
      dup2(to, STDERR_FILENO);
      for (int fd = 3; fd < 256; ++fd) {
        if (fd != keep_fd) ::close(fd);
      }
      execvpe(args[0], args.data(), envp.data());
      _exit(127);
    }
  }
  child(const child&) = delete;
  child& operator=(const child&) = delete;
  ~child() {
    if (pid_ <= 0 || status_) return;
    kill(-pid_, SIGTERM);
    if (!wait_for(5s)) {
      kill(-pid_, SIGKILL);
      wait_for(5s);
    }
  }

  // The exit status once the child has ended within `limit`; nothing otherwise.
  std::optional<int> wait_for(steady::duration limit) {
    const steady::time_point end = steady::now() + limit;
    while (!status_) {
      int raw = 0;
      const pid_t got = waitpid(pid_, &raw, WNOHANG);
      if (got == pid_) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      } else if (got < 0 || steady::now() >= end) {
        break;
      } else {
        std::this_thread::sleep_for(5ms);
      }
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Runs a tool to its end (at most 20 s) and gives what it wrote, or nothing when it
// failed.
std::optional<std::string> run_tool(const std::vector<std::string>& argv, const fs::path& out,
                                    const std::string& display = {}) {
  child tool(argv, environment(false, {"DISPLAY=" + display}), out.string());
  const std::optional<int> status = tool.wait_for(20s);
  if (status != 0) return std::nullopt;
  return read_file(out);
}

// --- The X server -----------------------------------------------------------------

class x_server {
 public:
  // Starts Xvfb on the first free display with a screen of that size ("WxHxDEPTH");
  // `display()` is empty when it did not start.
  explicit x_server(const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) return;
    server_ = std::make_unique<child>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 screen, "-nolisten", "tcp", "-noreset"},
        environment(false), "/dev/null", fds[1]);
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const steady::time_point end = steady::now() + 20s;
    while (steady::now() < end && number.find('\n') == std::string::npos) {
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[16];
      const ssize_t got = read(fds[0], buf, sizeof buf);
      if (got <= 0) break;
      number.append(buf, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    if (number.find('\n') != std::string::npos)
      display_ = ":" + number.substr(0, number.find('\n'));
  }
  const std::string& display() const { return display_; }

 private:
  std::unique_ptr<child> server_;
  std::string display_;
};

// --- Pictures ---------------------------------------------------------------------

struct picture {
  int width = 0, height = 0;
  std::vector<display::rgb> pixels;
  display::rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

bool same(display::rgb a, display::rgb b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Reads a binary PPM (P6, maximum 255), with or without comment lines in its header.
std::optional<picture> parse_ppm(const std::string& data) {
  std::istringstream in(data);
  const auto field = [&in](auto& value) {
    while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
    return static_cast<bool>(in >> value);
  };
  std::string magic;
  int max = 0;
  picture p;
  if (!field(magic) || !field(p.width) || !field(p.height) || !field(max) || magic != "P6" ||
      max != 255) {
    return std::nullopt;
  }
  in.get();
  const std::size_t count = static_cast<std::size_t>(p.width) * p.height;
  std::string bytes(count * 3, '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
  p.pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    p.pixels[i] = {static_cast<std::uint8_t>(bytes[3 * i]),
                   static_cast<std::uint8_t>(bytes[3 * i + 1]),
                   static_cast<std::uint8_t>(bytes[3 * i + 2])};
  }
  return p;
}

// Whether the picture shows `text` from cell (col, row) on: each glyph white on black.
// Pixels on the screen's edge are left out, since the frame is drawn over them.
bool shows_text(const picture& p, int col, int row, const std::string& text) {
  const display::rgb white{255, 255, 255}, black{0, 0, 0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    for (int y = 0; y < display::glyph_height; ++y) {
      for (int x = 0; x < display::glyph_width; ++x) {
        const int px = (col + static_cast<int>(i)) * display::glyph_width + x;
        const int py = row * display::glyph_height + y;
        if (px == 0 || py == 0 || px == p.width - 1 || py == p.height - 1) continue;
        const bool ink = (display::window_font[ch][y] << x) & 0x80;
        if (!same(p.at(px, py), ink ? white : black)) return false;
      }
    }
  }
  return true;
}

// --- The program in the window ----------------------------------------------------

class window_run : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("FAKETIME"), nullptr) << "run under faketime (ctest does)";
    dir_ = fs::temp_directory_path() / ("povvesk-window-e2e-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    x_ = std::make_unique<x_server>(screen_size());
    ASSERT_FALSE(x_->display().empty()) << "Xvfb did not start";
  }
  void TearDown() override {
    program_.reset();
    fs::remove_all(dir_);
  }

  void start_program(const fs::path& file) {
    program_ = std::make_unique<child>(std::vector<std::string>{POVVESK_BINARY, file.string()},
                                       environment(true, {"DISPLAY=" + x_->display(),
                                                          // The calendar stops, the
                                                          // cursor still blinks.
                                                          "FAKETIME_DONT_FAKE_MONOTONIC=1"}),
                                       (dir_ / "program.log").string());
  }

  // Runs xdotool on the test's display; what it wrote, or nothing when it failed.
  std::optional<std::string> xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return run_tool(args, dir_ / "xdotool.out", x_->display());
  }

  // The program's window id, once it has opened (at most 20 s).
  std::string find_window() {
    const steady::time_point end = steady::now() + 20s;
    while (steady::now() < end) {
      if (auto id = xdotool({"search", "--onlyvisible", "--name", "^POV VESK$"})) {
        if (!id->empty()) return id->substr(0, id->find('\n'));
      }
      std::this_thread::sleep_for(50ms);
    }
    return {};
  }

  // What the window shows now.
  std::optional<picture> screenshot() {
    const std::string command =
        "xwd -display " + x_->display() + " -id " + window_ + " -silent | convert xwd:- ppm:-";
    auto data = run_tool({"sh", "-c", command}, dir_ / "shot.ppm");
    return data ? parse_ppm(*data) : std::nullopt;
  }

  // The first screenshot within `limit` for which `wanted` holds.
  std::optional<picture> await(const std::function<bool(const picture&)>& wanted,
                               steady::duration limit) {
    const steady::time_point end = steady::now() + limit;
    while (steady::now() < end) {
      std::optional<picture> p = screenshot();
      if (p && wanted(*p)) return p;
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }

  bool type(const std::string& text) {
    return xdotool({"type", "--delay", "20", text}).has_value();
  }
  bool key(const std::string& name) { return xdotool({"key", name}).has_value(); }
  bool answer(const std::string& text) { return (text.empty() || type(text)) && key("Return"); }

  // Keeps a screenshot for the documentation, beside the test's build files.
  void keep(const picture& p, const std::string& name) {
    std::ofstream ppm(dir_ / "keep.ppm", std::ios::binary);
    ppm << "P6\n" << p.width << " " << p.height << "\n255\n";
    for (display::rgb c : p.pixels) ppm << c.r << c.g << c.b;
    ppm.close();
    run_tool({"convert", (dir_ / "keep.ppm").string(),
              (fs::path(POVVESK_SCREENSHOT_DIR) / name).string()},
             dir_ / "convert.out");
  }

  // The X server's screen: room for the window at its own size, not at twice it.
  virtual std::string screen_size() const { return "1024x768x24"; }

  std::unique_ptr<x_server> x_;
  fs::path dir_;
  std::unique_ptr<child> program_;
  std::string window_;
};

TEST_F(window_run, TypedAnswersThenWriteGiveTheFileOfTheSeed) {
  // The answers as the program takes them; the spheres answer is typed with a slip
  // that Backspace takes back.
  const std::vector<std::string> answers = {"1", "2", "", "3", "400", "1", "40", "1"};

  // What this seed gives: the same answers on the scripted screen, in this process.
  const fs::path expected_file = dir_ / "expected.inc";
  auto s = std::make_shared<display::script>();
  for (const std::string& a : answers) s->answer(a);
  s->key('w');
  {
    reset_settings();
    display::use_backend(std::make_unique<display::scripted_backend>(s, 80, 30));
    std::string name = expected_file.string();
    char arg0[] = "povvesk";
    char* argv[] = {arg0, name.data(), nullptr};
    ASSERT_EQ(program_main(2, argv), 0);
  }
  ASSERT_EQ(s->key_waits.size(), 1u);
  const display::screen& redrawn = s->key_waits[0];

  const fs::path file = dir_ / "scene.inc";
  start_program(file);
  window_ = find_window();
  ASSERT_FALSE(window_.empty()) << "no window; program log:\n" << read_file(dir_ / "program.log");
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_}));

  // The dialogue: its first line is on text row 2, below the opening line feed.
  std::optional<picture> dialogue = await(
      [](const picture& p) {
        return p.width == 640 && shows_text(p, 0, 1, "POV VESK - Generate Osculating Objects");
      },
      20s);
  ASSERT_TRUE(dialogue) << "the dialogue's first line never showed";

  ASSERT_TRUE(answer(answers[0]));
  ASSERT_TRUE(answer(answers[1]));
  dialogue = await(
      [](const picture& p) {
        return p.width == 640 && shows_text(p, 0, 21, "Enter zmax (depth of region ) [0] : ") &&
               shows_text(p, 0, 1, "POV VESK - Generate Osculating Objects");
      },
      20s);
  ASSERT_TRUE(dialogue) << "the first page never asked for the depth";
  keep(*dialogue, "window-dialogue.png");
  // The cursor blinks after the prompt: an underline in cell (36, 21), then none.
  const auto underline = [](const picture& p, display::rgb colour) {
    for (int y = 22 * display::glyph_height - 2; y < 22 * display::glyph_height; ++y) {
      for (int x = 36 * display::glyph_width; x < 37 * display::glyph_width; ++x) {
        if (!same(p.at(x, y), colour)) return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(await(
      [&](const picture& p) {
        return underline(p, {255, 255, 255});
      },
      20s))
      << "no cursor at the prompt";
  EXPECT_TRUE(await(
      [&](const picture& p) {
        return underline(p, {0, 0, 0});
      },
      20s))
      << "the cursor does not blink";

  ASSERT_TRUE(answer(answers[2]));
  ASSERT_TRUE(answer(answers[3]));
  ASSERT_TRUE(type("4009"));
  ASSERT_TRUE(key("BackSpace"));
  ASSERT_TRUE(key("Return"));
  for (std::size_t i = 5; i < answers.size(); ++i) ASSERT_TRUE(answer(answers[i]));

  // After the redraw: the prompt on text row 3 and the frame, then the discs.
  std::optional<picture> done = await(
      [](const picture& p) {
        return p.width == 640 && p.height == 480 && shows_text(p, 0, 2, "<W>rite <Q>uit <R>edo") &&
               same(p.at(639, 479), display::rgb{255, 255, 255});
      },
      60s);
  ASSERT_TRUE(done) << "the prompt never showed; program log:\n" << read_file(dir_ / "program.log");
  keep(*done, "window-redraw.png");

  // The window shows the screen the same run leaves in the core: each written cell's
  // glyph over the picture, and the picture (the discs and the frame) everywhere else.
  int wrong = 0, coloured = 0, frame = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const display::text_cell& cell =
          redrawn.cell(x / display::glyph_width, y / display::glyph_height);
      int index = redrawn.pixel(x, y);
      if (cell.written) {
        const bool ink = (display::window_font[cell.ch][y % display::glyph_height]
                          << (x % display::glyph_width)) &
                         0x80;
        index = ink ? display::text_colour : 0;
      } else {
        coloured += index != 0 && index != 15;
        frame += (x == 0 || y == 0 || x == 639 || y == 479) && index == 15;
      }
      wrong += !same(done->at(x, y), display::ega_palette[index]);
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels that differ from the scripted run's screen";
  EXPECT_GT(coloured, 10000) << "the discs are filled in colour";
  EXPECT_GT(frame, 2000) << "the frame shows where no text covers it";

  ASSERT_TRUE(key("w"));
  const std::optional<int> status = program_->wait_for(20s);
  ASSERT_TRUE(status) << "the program did not end after W";
  EXPECT_EQ(*status, 0);
  const std::string written = read_file(file);
  EXPECT_FALSE(written.empty());
  EXPECT_EQ(written, read_file(expected_file)) << "the file differs from the seed's file";
}

// Asks a window to close as a desktop's close button does: the WM_DELETE_WINDOW
// message of the window manager protocols.
bool request_close(const std::string& display, const std::string& window_id) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  const Window w = std::stoul(window_id);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(d, w, False, NoEventMask, &e) != 0;
  XCloseDisplay(d);
  return sent;
}

// Every pixel of the framebuffer shown as a whole square of `scale` by `scale`
// pixels: the picture at the framebuffer's own size, or nothing when it is not so.
std::optional<picture> at_own_size(const picture& p, int scale) {
  if (p.width != 640 * scale || p.height != 480 * scale) return std::nullopt;
  picture small{640, 480, {}};
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const display::rgb c = p.at(x * scale, y * scale);
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
          if (!same(p.at(x * scale + dx, y * scale + dy), c)) return std::nullopt;
        }
      }
      small.pixels.push_back(c);
    }
  }
  return small;
}

class window_run_on_a_large_desktop : public window_run {
 protected:
  std::string screen_size() const override { return "1600x1200x24"; }
};

TEST_F(window_run_on_a_large_desktop, TwiceTheSizeAndTheCloseButtonEndsTheProgram) {
  const fs::path file = dir_ / "scene.inc";
  start_program(file);
  window_ = find_window();
  ASSERT_FALSE(window_.empty()) << "no window; program log:\n" << read_file(dir_ / "program.log");

  std::optional<picture> dialogue = await(
      [](const picture& p) {
        const std::optional<picture> small = at_own_size(p, 2);
        return small && shows_text(*small, 0, 1, "POV VESK - Generate Osculating Objects");
      },
      20s);
  ASSERT_TRUE(dialogue) << "no dialogue at twice the size";

  ASSERT_TRUE(request_close(x_->display(), window_));
  const std::optional<int> status = program_->wait_for(10s);
  ASSERT_TRUE(status) << "the program did not end when its window was closed";
  EXPECT_EQ(*status, 1);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 0u) << "nothing is written";
}

}  // namespace
}  // namespace povvesk
