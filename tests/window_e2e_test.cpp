// The built program in a real X server: an Xvfb of the test's own on a display it
// picks itself, the answers typed with xdotool, the window read back through Xlib.
// This executable runs with the clock frozen by libfaketime, and so does the program
// it starts: both seed the generator alike, and the include file the program writes
// must equal the one this process makes by running the same answers on the scripted
// screen. Every wait is for what the window shows; its time limit only ends a run that
// has gone wrong.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include "control/program.h"
#include "core/settings.h"
#include "display/backend.h"
#include "display/screen.h"
#include "display/scripted_backend.h"
#include "display/window_font.h"
#include "tests/child_process.h"
#include "tests/files.h"

// Last: Xlib's macros (None, Status, True, ...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace povvesk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;
using testing::child;
using testing::read_file;

// The longest any one wait may take; well within ctest's limit for a whole test.
constexpr auto wait_limit = 45s;

// --- Child processes --------------------------------------------------------------

// The environment of this process, with the frozen clock taken out (for the X
// server and the tools) or kept (for the program), without the user's own folders
// (the caller names folders of its scratch folder instead), and with some variables
// set. libfaketime keeps a semaphore, named in FAKETIME_SHARED, that the processes
// given that name share: one that ends while it holds it (at its exit, in another
// thread) leaves the others waiting for ever. The program gets a clock of its own.
std::vector<std::string> environment(bool frozen_clock,
                                     const std::vector<std::string>& extra = {}) {
  std::vector<std::string> drop = {"FAKETIME_SHARED", "XDG_*", "WAYLAND_DISPLAY"};
  if (!frozen_clock) drop.insert(drop.end(), {"LD_PRELOAD", "FAKETIME*"});
  return testing::environment(extra, drop);
}

// Runs a tool to its end (at most the wait limit) and gives what it wrote, or nothing
// when it failed.
std::optional<std::string> run_tool(const std::vector<std::string>& argv,
                                    const std::vector<std::string>& env) {
  const testing::run_result r = testing::run(
      {.argv = argv, .env = environment(false, env), .captured = testing::streams::together},
      wait_limit);
  if (r.status != 0) return std::nullopt;
  return r.out;
}

// --- Pictures ---------------------------------------------------------------------

struct picture {
  int width = 0, height = 0;
  std::vector<display::rgb> pixels;
  display::rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

bool same(display::rgb a, display::rgb b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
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

// --- The X server -----------------------------------------------------------------

// X errors come for windows that went away between two requests (the program makes
// its window twice on the way to its first picture); the request then just fails.
int ignore_x_error(Display*, XErrorEvent*) {
  return 0;
}

class x_server {
 public:
  // Starts Xvfb with a screen of that size ("WxHxDEPTH") on a display it picks itself
  // (-displayfd: no two servers started at once take the same one), and connects to
  // it. Keys do not repeat (-r): a key held down while a loaded machine keeps the
  // typing tool from letting it go would otherwise type twice. `display()` is empty
  // when the server did not start.
  x_server(const std::string& screen, const std::vector<std::string>& env) {
    int fds[2];
    if (pipe(fds) != 0) return;
    server_ = std::make_unique<child>(
        testing::command{.argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                  screen, "-nolisten", "tcp", "-noreset", "-r"},
                         .env = environment(false, env),
                         .output = "/dev/null",
                         .keep_fd = fds[1]});
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const steady::time_point end = steady::now() + wait_limit;
    while (steady::now() < end && number.find('\n') == std::string::npos) {
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[16];
      const ssize_t got = read(fds[0], buf, sizeof buf);
      if (got <= 0) break;
      number.append(buf, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) return;
    XSetErrorHandler(ignore_x_error);
    x_ = XOpenDisplay((":" + number.substr(0, number.find('\n'))).c_str());
    if (x_ != nullptr) display_ = ":" + number.substr(0, number.find('\n'));
  }
  x_server(const x_server&) = delete;
  x_server& operator=(const x_server&) = delete;
  ~x_server() {
    if (x_ != nullptr) XCloseDisplay(x_);
  }

  const std::string& display() const { return display_; }

  // The program's windows as they are now: top-level, mapped, named "POV VESK" (or
  // `name`).
  std::vector<Window> program_windows(const std::string& wanted = "POV VESK") {
    std::vector<Window> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a{};
      char* name = nullptr;
      if (XGetWindowAttributes(x_, children[i], &a) && a.map_state == IsViewable &&
          XFetchName(x_, children[i], &name) && name != nullptr && std::string(name) == wanted) {
        found.push_back(children[i]);
      }
      if (name != nullptr) XFree(name);
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  // What the window shows now, or nothing when it is gone or not shown.
  std::optional<picture> look_at(Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(x_, w, &a) || a.map_state != IsViewable) return std::nullopt;
    XImage* image = XGetImage(x_, w, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    const auto channel = [](unsigned long value, unsigned long mask) {
      return static_cast<std::uint8_t>((value & mask) >> std::countr_zero(mask));
    };
    std::optional<picture> p;
    if (std::popcount(image->red_mask) == 8 && std::popcount(image->green_mask) == 8 &&
        std::popcount(image->blue_mask) == 8) {
      p = picture{a.width, a.height, {}};
      p->pixels.reserve(static_cast<std::size_t>(a.width) * a.height);
      for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
          const unsigned long v = XGetPixel(image, x, y);
          p->pixels.push_back({channel(v, image->red_mask), channel(v, image->green_mask),
                               channel(v, image->blue_mask)});
        }
      }
    }
    XDestroyImage(image);
    return p;
  }

  // Asks a window to close as a desktop's close button does: the WM_DELETE_WINDOW
  // message of the window manager protocols.
  bool request_close(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(x_, w, False, NoEventMask, &e) != 0;
    XSync(x_, False);
    return sent;
  }

 private:
  std::unique_ptr<child> server_;
  std::string display_;
  Display* x_ = nullptr;
};

// --- A relay that holds back SDL's wakeups ----------------------------------------

// The X server passed through a socket of the test's own, at DISPLAY=127.0.0.1:N.
// On every connection but the first, the requests from the first X_SendEvent on are
// held back until the first connection has closed. SDL keeps a second connection for
// the wakeup messages it sends to its own window while it waits for events; held
// back, they reach the server after the window they are for is gone, as they do when
// a busy machine or X server handles that connection late.
class x_relay {
 public:
  explicit x_relay(const std::string& server_display) : server_number_(server_display.substr(1)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || pipe(wake_) != 0) return;
    // A display number whose port no other relay has taken.
    for (int tries = 0; tries < 800; ++tries) {
      const int number = 200 + (getpid() + tries) % 800;
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
          listen(listener_, 8) == 0) {
        display_ = "127.0.0.1:" + std::to_string(number);
        break;
      }
    }
    if (!display_.empty()) thread_ = std::thread([this] { run(); });
  }
  x_relay(const x_relay&) = delete;
  x_relay& operator=(const x_relay&) = delete;
  ~x_relay() {
    if (thread_.joinable()) {
      const char stop = 0;
      (void)!write(wake_[1], &stop, 1);
      thread_.join();
    }
    for (link& l : links_) {
      if (l.client >= 0) ::close(l.client);
      if (l.server >= 0) ::close(l.server);
    }
    for (int fd : {listener_, wake_[0], wake_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }

  // The display the program is to use; empty when the relay could not start.
  const std::string& display() const { return display_; }
  // How many X_SendEvent requests came on the later connections so far.
  int sent_events() const { return sent_count_; }

 private:
  struct link {
    int client = -1, server = -1;
    bool first = false;
    bool setup_done = false;
    bool holding = false;
    bool big_endian = false;
    std::string unparsed;  // bytes from the client not yet sent on
  };

  static void send_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
      if (sent <= 0) return;
      data += sent;
      size -= static_cast<std::size_t>(sent);
    }
  }

  std::uint32_t number_at(const link& l, std::size_t at, int bytes) const {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      const auto b = static_cast<unsigned char>(l.unparsed[at + static_cast<std::size_t>(i)]);
      v = l.big_endian ? (v << 8) | b : v | (static_cast<std::uint32_t>(b) << (8 * i));
    }
    return v;
  }

  // Sends on what the client wrote, whole requests at a time, up to the first request
  // that is to be held back.
  void pass_on(link& l) {
    for (;;) {
      if (l.first && l.setup_done) {
        send_all(l.server, l.unparsed.data(), l.unparsed.size());
        l.unparsed.clear();
        return;
      }
      if (l.holding && first_open_) return;
      std::size_t size = 0;
      if (!l.setup_done) {
        if (l.unparsed.size() < 12) return;
        l.big_endian = l.unparsed[0] == 'B';
        const auto pad = [](std::uint32_t n) { return (n + 3) / 4 * 4; };
        size = 12 + pad(number_at(l, 6, 2)) + pad(number_at(l, 8, 2));
      } else {
        if (l.unparsed.size() < 4) return;
        size = 4 * std::size_t{number_at(l, 2, 2)};
        if (size == 0) {  // a big request: its length follows
          if (l.unparsed.size() < 8) return;
          size = 4 * std::size_t{number_at(l, 4, 4)};
        }
        if (!l.holding && static_cast<unsigned char>(l.unparsed[0]) == send_event_opcode) {
          ++sent_count_;
          l.holding = first_open_;
          if (l.holding) return;
        }
      }
      if (l.unparsed.size() < size) return;
      send_all(l.server, l.unparsed.data(), size);
      l.unparsed.erase(0, size);
      l.setup_done = true;
      l.holding = false;
    }
  }

  void accept_client() {
    link l;
    l.client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (l.client < 0) return;
    l.server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + server_number_;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (l.server < 0 || connect(l.server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(l.client);
      if (l.server >= 0) ::close(l.server);
      return;
    }
    l.first = !any_accepted_;
    any_accepted_ = true;
    links_.push_back(std::move(l));
  }

  void run() {
    char buf[65536];
    for (;;) {
      std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
      for (const link& l : links_) {
        fds.push_back({l.client, POLLIN, 0});
        fds.push_back({l.server, POLLIN, 0});
      }
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents != 0) return;
      if (fds[1].revents & POLLIN) accept_client();
      for (std::size_t i = 0; i < links_.size() && 2 + 2 * i < fds.size(); ++i) {
        link& l = links_[i];
        if (l.client < 0) continue;
        if (fds[2 + 2 * i + 1].revents & (POLLIN | POLLHUP | POLLERR)) {
          const ssize_t got = read(l.server, buf, sizeof buf);
          if (got > 0) send_all(l.client, buf, static_cast<std::size_t>(got));
        }
        if (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
          const ssize_t got = read(l.client, buf, sizeof buf);
          if (got > 0) {
            l.unparsed.append(buf, static_cast<std::size_t>(got));
            pass_on(l);
          } else {
            // The client closed: so does its side at the server. Once the first
            // connection is gone, whatever was held back goes on.
            ::close(l.client);
            ::close(l.server);
            l.client = l.server = -1;
            if (l.first) {
              first_open_ = false;
              for (link& other : links_) {
                if (other.client >= 0) pass_on(other);
              }
            }
          }
        }
      }
      std::erase_if(links_, [](const link& l) { return l.client < 0; });
    }
  }

  static constexpr unsigned char send_event_opcode = 25;  // X_SendEvent
  std::string server_number_;
  std::string display_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::vector<link> links_;
  bool any_accepted_ = false;
  bool first_open_ = true;
  std::atomic<int> sent_count_ = 0;
  std::thread thread_;
};

// --- The program in the window ----------------------------------------------------

class window_run : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("FAKETIME"), nullptr) << "run with libfaketime preloaded (ctest does)";
    std::string pattern = (fs::temp_directory_path() / "povvesk-window-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // What the program and the tools keep for the user (caches, the sound server's
    // files) goes into the scratch folder too.
    for (const char* sub : {"home", "run", "tmp"}) fs::create_directories(dir_ / sub);
    fs::permissions(dir_ / "run", fs::perms::owner_all);
    env_ = {"HOME=" + (dir_ / "home").string(),
            "XDG_CACHE_HOME=" + (dir_ / "home" / ".cache").string(),
            "XDG_CONFIG_HOME=" + (dir_ / "home" / ".config").string(),
            "XDG_RUNTIME_DIR=" + (dir_ / "run").string(), "TMPDIR=" + (dir_ / "tmp").string()};
    x_ = std::make_unique<x_server>(screen_size(), env_);
    ASSERT_FALSE(x_->display().empty()) << "Xvfb did not start";
    env_.push_back("DISPLAY=" + x_->display());
  }
  void TearDown() override {
    program_.reset();
    x_.reset();
    if (HasFailure()) {
      std::cerr << "kept for a look: " << dir_ << "\n";
    } else {
      fs::remove_all(dir_);
    }
  }

  // Starts the program on the test's X server, or on another display that leads to it;
  // `options` come before the file.
  void start_program(const fs::path& file, const std::string& display = "",
                     std::vector<std::string> options = {}) {
    // The calendar stops; the cursor still blinks.
    std::vector<std::string> env = env_;
    env.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
    if (!display.empty()) {
      std::erase_if(env, [](const std::string& e) { return e.starts_with("DISPLAY="); });
      env.push_back("DISPLAY=" + display);
    }
    options.insert(options.begin(), POVVESK_BINARY);
    options.push_back(file.string());
    program_ = std::make_unique<child>(testing::command{
        .argv = options, .env = environment(true, env), .output = dir_ / "program.log"});
  }

  // Runs xdotool on the test's display; what it wrote, or nothing when it failed.
  std::optional<std::string> xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return run_tool(args, env_);
  }

  // The first look at the program's window for which `wanted` holds (within the wait
  // limit); that window is then window_. The window is looked for again at every
  // look: the program makes its window twice on the way to its first picture, so the
  // first one seen may be gone by the next look.
  std::optional<picture> await(const std::function<bool(const picture&)>& wanted,
                               const std::string& name = "POV VESK") {
    const steady::time_point end = steady::now() + wait_limit;
    do {
      for (Window w : x_->program_windows(name)) {
        std::optional<picture> p = x_->look_at(w);
        if (p && wanted(*p)) {
          window_ = w;
          return p;
        }
      }
      std::this_thread::sleep_for(50ms);
    } while (steady::now() < end);
    return std::nullopt;
  }

  bool type(const std::string& text) {
    return xdotool({"type", "--delay", "20", text}).has_value();
  }
  bool key(const std::string& name) { return xdotool({"key", name}).has_value(); }
  bool answer(const std::string& text) { return (text.empty() || type(text)) && key("Return"); }

  // With POVVESK_SCREENSHOTS naming a folder, keeps a screenshot there as a PNG (made
  // by ImageMagick's convert), for the pictures of the README.
  void keep(const picture& p, const std::string& name) {
    const char* folder = std::getenv("POVVESK_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0') return;
    std::ofstream ppm(dir_ / "keep.ppm", std::ios::binary);
    ppm << "P6\n" << p.width << " " << p.height << "\n255\n";
    for (display::rgb c : p.pixels) ppm << c.r << c.g << c.b;
    ppm.close();
    EXPECT_TRUE(run_tool(
        {"convert", (dir_ / "keep.ppm").string(), (fs::path(folder) / name).string()}, env_))
        << "could not keep " << name << " in " << folder;
  }

  // The X server's screen: room for the window at its own size, not at twice it.
  virtual std::string screen_size() const { return "1024x768x24"; }

  fs::path dir_;
  std::vector<std::string> env_;  // for every process the test starts
  std::unique_ptr<x_server> x_;
  std::unique_ptr<child> program_;
  Window window_ = 0;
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

  // The dialogue: its first line is on text row 2, below the opening line feed. The
  // window that shows it is the program's window for good, and takes the keys.
  std::optional<picture> dialogue = await([](const picture& p) {
    return p.width == 640 && shows_text(p, 0, 1, "POV VESK - Generate Osculating Objects");
  });
  ASSERT_TRUE(dialogue) << "the dialogue's first line never showed; program log:\n"
                        << read_file(dir_ / "program.log");
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(window_)}));

  ASSERT_TRUE(answer(answers[0]));
  ASSERT_TRUE(answer(answers[1]));
  dialogue = await([](const picture& p) {
    return p.width == 640 && shows_text(p, 0, 21, "Enter zmax (depth of region ) [0] : ") &&
           shows_text(p, 0, 1, "POV VESK - Generate Osculating Objects");
  });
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
  EXPECT_TRUE(await([&](const picture& p) {
    return underline(p, {255, 255, 255});
  })) << "no cursor at the prompt";
  EXPECT_TRUE(await([&](const picture& p) {
    return underline(p, {0, 0, 0});
  })) << "the cursor does not blink";

  ASSERT_TRUE(answer(answers[2]));
  ASSERT_TRUE(answer(answers[3]));
  ASSERT_TRUE(type("4009"));
  ASSERT_TRUE(key("BackSpace"));
  ASSERT_TRUE(key("Return"));
  for (std::size_t i = 5; i < answers.size(); ++i) ASSERT_TRUE(answer(answers[i]));

  // After the redraw: the prompt on text row 3 and the frame, then the discs.
  std::optional<picture> done = await([](const picture& p) {
    return p.width == 640 && p.height == 480 && shows_text(p, 0, 2, "<W>rite <Q>uit <R>edo") &&
           same(p.at(639, 479), display::rgb{255, 255, 255});
  });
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
  const std::optional<int> status = program_->wait_for(wait_limit);
  ASSERT_TRUE(status) << "the program did not end after W";
  EXPECT_EQ(*status, 0);
  const std::string written = read_file(file);
  EXPECT_FALSE(written.empty());
  EXPECT_EQ(written, read_file(expected_file)) << "the file differs from the seed's file";
}

// --grow: the growth shown again after the placement, a sphere a frame here (200 in
// 600 s); a key ends it at once, the rest is drawn without a pause, and the prompt then
// waits for a key of its own.
TEST_F(window_run, TheReplayGrowsAndAKeyEndsIt) {
  start_program(dir_ / "scene.inc", "", {"--grow", "600"});
  ASSERT_TRUE(await([](const picture& p) {
    return p.width == 640 && shows_text(p, 0, 1, "POV VESK - Generate Osculating Objects");
  })) << "the dialogue never showed; program log:\n"
      << read_file(dir_ / "program.log");
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(window_)}));
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(key("Return"));
  // The placement shows no frame at its first sphere alone: the replay's first frame.
  for (const char* count : {"   0 Units", "   1 Units"}) {
    ASSERT_TRUE(await([&](const picture& p) {
      return p.width == 640 && shows_text(p, 0, 0, count) &&
             !shows_text(p, 0, 2, "<W>rite <Q>uit <R>edo");
    })) << "the replay never showed "
        << count;
  }
  ASSERT_TRUE(key("x"));
  ASSERT_TRUE(await([](const picture& p) {
    return p.width == 640 && shows_text(p, 0, 0, " 199 Units") &&
           shows_text(p, 0, 2, "<W>rite <Q>uit <R>edo");
  })) << "the key did not end the replay";
  ASSERT_TRUE(key("q"));
  const std::optional<int> status = program_->wait_for(wait_limit);
  ASSERT_TRUE(status) << "the program did not end after Q";
  EXPECT_EQ(*status, 0);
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

  std::optional<picture> dialogue = await([](const picture& p) {
    const std::optional<picture> small = at_own_size(p, 2);
    return small && shows_text(*small, 0, 1, "POV VESK - Generate Osculating Objects");
  });
  ASSERT_TRUE(dialogue) << "no dialogue at twice the size; program log:\n"
                        << read_file(dir_ / "program.log");

  ASSERT_TRUE(x_->request_close(window_));
  const std::optional<int> status = program_->wait_for(wait_limit);
  ASSERT_TRUE(status) << "the program did not end when its window was closed";
  EXPECT_EQ(*status, 1);
  EXPECT_FALSE(fs::exists(file)) << "the file made at the start, never written, is left behind";
}

// The window destroyed by another client, or the X server gone: the program ends with
// status 1, says what happened in one line of its own (not Xlib's report of the
// failed request), and leaves the file that existed as it was.
class window_ended_from_outside : public window_run {
 protected:
  void end_and_check(bool server_gone, const std::string& said) {
    const fs::path file = dir_ / "scene.inc";
    const std::string old = "old content\n";
    std::ofstream(file, std::ios::binary) << old;
    start_program(file);
    ASSERT_TRUE(await([](const picture& p) {
      return p.width == 640 && shows_text(p, 0, 1, "POV VESK - Generate Osculating Objects");
    })) << "no dialogue; program log:\n"
        << read_file(dir_ / "program.log");
    if (server_gone) {
      x_.reset();  // closes the test's connection and ends Xvfb
    } else {
      ASSERT_TRUE(xdotool({"windowclose", std::to_string(window_)}).has_value());
    }
    const std::optional<int> status = program_->wait_for(wait_limit);
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, 1);
    const std::string log = read_file(dir_ / "program.log");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_TRUE(log.starts_with(said)) << log;
    EXPECT_EQ(log.find("X Error"), std::string::npos) << log;
    EXPECT_EQ(read_file(file), old);
  }
};

TEST_F(window_ended_from_outside, ByAnotherClientClosingTheWindow) {
  end_and_check(false, "povvesk: the window was closed by another program");
}

TEST_F(window_ended_from_outside, ByTheServerGoingAway) {
  end_and_check(true, "povvesk: the connection to the X display :");
}

// Whether a row of the picture starts with `text`; with `cursor`, followed by the
// lit underline of the cursor, as while that prompt reads its answer.
bool shows_line(const picture& p, const std::string& text, bool cursor) {
  const auto lit = [&](int col, int row) {
    for (int y = (row + 1) * display::glyph_height - 2; y < (row + 1) * display::glyph_height;
         ++y) {
      for (int x = col * display::glyph_width; x < (col + 1) * display::glyph_width; ++x) {
        if (!same(p.at(x, y), display::rgb{255, 255, 255})) return false;
      }
    }
    return true;
  };
  for (int row = 0; row < 480 / display::glyph_height; ++row) {
    if (shows_text(p, 0, row, text) && (!cursor || lit(static_cast<int>(text.size()), row))) {
      return true;
    }
  }
  return false;
}

// What the scripted screen writes for these answers and then `key` under the frozen
// clock: the file of the seed.
std::string file_of_the_seed(const fs::path& file, const std::vector<std::string>& answers,
                             int key) {
  auto s = std::make_shared<display::script>();
  for (const std::string& a : answers) s->answer(a);
  s->key(key);
  display::use_backend(std::make_unique<display::scripted_backend>(s, 80, 30));
  std::string name = file.string();
  char arg0[] = "povvesk";
  char* argv[] = {arg0, name.data(), nullptr};
  EXPECT_EQ(program_main(2, argv), 0);
  return read_file(file);
}

// Every way the program in the window ends, each on the X server as it is and with
// SDL's wakeup messages held back until the window is gone. Each end gives its own
// status, the file it promises, and no word from Xlib.
struct window_end {
  const char* name;
  std::vector<std::string> answers;  // typed, each with Return
  const char* wait_for;              // the line start shown before the last step
  bool reading;                      // with the cursor after it: a line is being read
  std::vector<std::string> then;     // xdotool keys, or "close" for the close button
  int status;
};

void PrintTo(const window_end& e, std::ostream* os) {
  *os << e.name;
}

const std::vector<std::string> quick_pass = {"1", "1", "", "1", "20", "5", "40", "1"};
const char* const choice = "<W>rite <Q>uit <R>edo";
const char* const menu = "Choice [1] : ";  // the first two prompts

const window_end window_ends[] = {
    {"Quit", quick_pass, choice, false, {"q"}, 0},
    {"Write", quick_pass, choice, false, {"w"}, 0},
    {"CloseButton", {"1"}, menu, true, {"close"}, 1},
    {"ZeroAtTheFirstPrompt", {}, menu, true, {"0", "Return"}, 0},
    {"EndOfInput", {"1"}, menu, true, {"ctrl+d"}, 1},
    {"Interrupt", {"1"}, menu, true, {"ctrl+c"}, 128 + SIGINT},
};

class window_ends_run : public window_run,
                        public ::testing::WithParamInterface<std::tuple<window_end, bool>> {};

TEST_P(window_ends_run, EndsWithItsStatusAndNoXError) {
  const auto& [e, held] = GetParam();
  const fs::path file = dir_ / "scene.inc";
  std::unique_ptr<x_relay> relay;
  if (held) {
    relay = std::make_unique<x_relay>(x_->display());
    ASSERT_FALSE(relay->display().empty()) << "the relay did not start";
  }
  start_program(file, relay ? relay->display() : "");
  ASSERT_TRUE(await([](const picture& p) {
    return p.width == 640 && shows_text(p, 0, 1, "POV VESK - Generate Osculating Objects");
  })) << "no dialogue; program log:\n"
      << read_file(dir_ / "program.log");
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(window_)}));
  for (const std::string& a : e.answers) ASSERT_TRUE(answer(a));
  ASSERT_TRUE(await([&](const picture& p) { return shows_line(p, e.wait_for, e.reading); }))
      << "never showed " << e.wait_for << "; program log:\n"
      << read_file(dir_ / "program.log");
  if (relay) {
    // SDL sends a wakeup when an event comes while it waits; moving the window gives
    // one, which the relay then holds back.
    const steady::time_point end = steady::now() + wait_limit;
    for (int k = 0; relay->sent_events() == 0 && steady::now() < end; ++k) {
      const std::string at = std::to_string(20 + 20 * (k % 2));
      ASSERT_TRUE(xdotool({"windowmove", std::to_string(window_), at, at}));
    }
    ASSERT_GT(relay->sent_events(), 0) << "SDL sent no wakeup";
  }
  if (e.then == std::vector<std::string>{"close"}) {
    ASSERT_TRUE(x_->request_close(window_));
  } else {
    std::vector<std::string> args = {"key"};
    args.insert(args.end(), e.then.begin(), e.then.end());
    ASSERT_TRUE(xdotool(args));
  }
  const std::optional<int> status = program_->wait_for(wait_limit);
  ASSERT_TRUE(status) << "the program did not end";
  const std::string log = read_file(dir_ / "program.log");
  EXPECT_EQ(*status, e.status) << "ended with status " << *status << "; program log:\n" << log;
  const bool write = std::string(e.name) == "Write";
  // After W, the line that makes the packing again (the clock's second, 1797735600,
  // in 16 bits is the seed); else not a word.
  EXPECT_EQ(log, !write ? ""
                        : "povvesk: " + file.string() +
                              ": 20 spheres; again with: " + std::string(POVVESK_BINARY) +
                              " --batch --seed 17584 "
                              "--ray-tracer 1 --bounds 1 --depth 0 --textures 1 --spheres 20 "
                              "--min-radius 5 --max-radius 40 --distribution 1 " +
                              file.string() + "\n")
      << "ended with status " << *status;
  if (write) {
    EXPECT_EQ(read_file(file), file_of_the_seed(dir_ / "expected.inc", e.answers, 'w'));
  } else if (*status == 0) {
    // A chosen end keeps the file made at the start, empty; any other removes it.
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(read_file(file), "") << "nothing is written";
  } else {
    EXPECT_FALSE(fs::exists(file)) << "the file made at the start, never written, is left behind";
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, window_ends_run,
                         ::testing::Combine(::testing::ValuesIn(window_ends),
                                            ::testing::Values(false, true)),
                         [](const auto& p) {
                           return std::string(std::get<0>(p.param).name) +
                                  (std::get<1>(p.param) ? "_WakeupsHeldBack" : "");
                         });

// --- The program in xterm, drawing sixel images --------------------------------

// The screen a pass leaves in the core, as the window shows it (composition.h): each
// written cell's glyph in the text colour on colour 0, the picture elsewhere.
picture composed(const display::screen& s) {
  picture p{640, 480, {}};
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const display::text_cell& cell = s.cell(x / display::glyph_width, y / display::glyph_height);
      int index = s.pixel(x, y);
      if (cell.written) {
        const bool ink = (display::window_font[cell.ch][y % display::glyph_height]
                          << (x % display::glyph_width)) &
                         0x80;
        index = ink ? display::text_colour : 0;
      }
      p.pixels.push_back(display::ega_palette[index]);
    }
  }
  return p;
}

bool near(display::rgb a, display::rgb b) {
  const auto d = [](int u, int v) { return u > v ? u - v : v - u; };
  return d(a.r, b.r) <= 60 && d(a.g, b.g) <= 60 && d(a.b, b.b) <= 60;
}

// How much of the `width` x `height` picture at (ox, oy) in `shot` agrees with `want`
// scaled to that size: the share of its pixels whose colour is within 60 of the
// colour of `want` beneath them, or of a pixel beside that one.
double agreement(const picture& shot, int ox, int oy, int width, int height, const picture& want) {
  long good = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const display::rgb c = shot.at(ox + x, oy + y);
      const int sx = (2 * x + 1) * want.width / (2 * width);
      const int sy = (2 * y + 1) * want.height / (2 * height);
      bool ok = false;
      for (int dy = -1; dy <= 1 && !ok; ++dy) {
        for (int dx = -1; dx <= 1 && !ok; ++dx) {
          const int u = sx + dx, v = sy + dy;
          ok = u >= 0 && v >= 0 && u < want.width && v < want.height && near(c, want.at(u, v));
        }
      }
      good += ok;
    }
  }
  return static_cast<double>(good) / (static_cast<double>(width) * height);
}

// Where in `shot` the picture of `width` x `height` lies with at least `least` of it
// agreeing with `want`: its top left corner, looked for within the first `reach`
// pixels each way (the terminal centres it by whole cells), at sampled pixels first.
std::optional<std::pair<int, int>> find_picture(const picture& shot, int width, int height,
                                                const picture& want, double least, int reach = 60) {
  for (int oy = 0; oy <= reach && oy + height <= shot.height; ++oy) {
    for (int ox = 0; ox <= reach && ox + width <= shot.width; ++ox) {
      int missed = 0;
      for (int k = 0; k < 64 && missed <= 16; ++k) {
        const int x = (k * 97) % width, y = (k * 61) % height;
        missed += !near(shot.at(ox + x, oy + y),
                        want.at(x * want.width / width, y * want.height / height));
      }
      if (missed > 16) continue;
      if (agreement(shot, ox, oy, width, height, want) >= least) return std::make_pair(ox, oy);
    }
  }
  return std::nullopt;
}

// The answers that make a packing of 400 spheres.
const std::vector<std::string> packing_answers = {"1", "2", "", "3", "400", "1", "40", "1"};

// A program in a terminal that draws pixels, in the test's X server.
class terminal_run : public window_run {
 protected:
  // What the window shows of the packing of packing_answers: from the same answers on
  // the scripted screen in this process (the window's own test shows that the window
  // shows this).
  void packing_picture(picture& want) {
    auto s = std::make_shared<display::script>();
    for (const std::string& a : packing_answers) s->answer(a);
    s->key('q');
    display::use_backend(std::make_unique<display::scripted_backend>(s, 80, 30));
    std::string name = (dir_ / "expected.inc").string();
    char arg0[] = "povvesk";
    char* argv[] = {arg0, name.data(), nullptr};
    ASSERT_EQ(program_main(2, argv), 0);
    ASSERT_EQ(s->key_waits.size(), 1u);
    want = composed(s->key_waits[0]);
  }

  // The dialogue's first page: some thousand pixels of white text.
  std::optional<picture> await_dialogue(const char* title) {
    return await(
        [](const picture& p) {
          return std::count_if(p.pixels.begin(), p.pixels.end(), [](display::rgb c) {
                   return same(c, {255, 255, 255});
                 }) > 1000;
        },
        title);
  }

  // The window's very picture at its own size, its corner within `reach` of the top left.
  std::optional<picture> await_own_size(const picture& want, int reach, const char* title) {
    return await(
        [&](const picture& p) { return find_picture(p, 640, 480, want, 1.0, reach).has_value(); },
        title);
  }

  // After the terminal's window is made `new_w` x `new_h` pixels: the picture fitted to
  // `width` x `height` agrees with the window's.
  void expect_fitted_after_resize(int new_w, int new_h, int width, int height, const picture& want,
                                  int reach, const char* title) {
    ASSERT_TRUE(xdotool(
        {"windowsize", std::to_string(window_), std::to_string(new_w), std::to_string(new_h)}));
    double best = 0;
    const std::optional<picture> shot = await(
        [&](const picture& p) {
          if (p.width != new_w) return false;
          const auto at = find_picture(p, width, height, want, 0.95, reach);
          if (at) best = agreement(p, at->first, at->second, width, height, want);
          return at.has_value();
        },
        title);
    ASSERT_TRUE(shot) << "after the resize the picture never agreed with the window's";
    std::cerr << "agreement with the window's picture at " << width << " x " << height << ": "
              << best << "\n";
  }
};

// Debian's xterm started as a VT340 draws sixel images; the program, told no desktop,
// takes it as its terminal and shows the window's very picture in it.
class xterm_run : public terminal_run {
 protected:
  static constexpr const char* title = "povvesk-in-xterm";

  void start_xterm(const fs::path& file, int cols, int rows) {
    const char* preload = std::getenv("LD_PRELOAD");
    const char* faketime = std::getenv("FAKETIME");
    program_ = std::make_unique<child>(
        testing::command{.argv = {"xterm",
                                  "-ti",
                                  "vt340",
                                  "-geometry",
                                  std::to_string(cols) + "x" + std::to_string(rows) + "+0+0",
                                  "-b",
                                  "0",
                                  "+sb",
                                  "-bg",
                                  "black",
                                  "-fg",
                                  "white",
                                  "-T",
                                  title,
                                  "-e",
                                  "env",
                                  "-u",
                                  "DISPLAY",
                                  "LANG=C.UTF-8",
                                  "LC_ALL=C.UTF-8",
                                  "TERM=xterm",
                                  "TZ=UTC",
                                  std::string("LD_PRELOAD=") + (preload ? preload : ""),
                                  std::string("FAKETIME=") + (faketime ? faketime : ""),
                                  "FAKETIME_DONT_FAKE_MONOTONIC=1",
                                  POVVESK_BINARY,
                                  file.string()},
                         .env = environment(false, env_),
                         .output = dir_ / "xterm.log"});
  }
};

TEST_F(xterm_run, SixelPicturesEqualTheWindowsBeforeAndAfterAResize) {
  if (!run_tool({"sh", "-c", "command -v xterm"}, env_)) GTEST_SKIP() << "needs xterm";
  picture want;
  ASSERT_NO_FATAL_FAILURE(packing_picture(want));

  // 110 x 40 cells of xterm's font: 640 x 480 fits above the last row at its own size.
  start_xterm(dir_ / "scene.inc", 110, 40);
  std::optional<picture> first = await_dialogue(title);
  ASSERT_TRUE(first) << "xterm showed nothing; its log:\n" << read_file(dir_ / "xterm.log");
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(window_)}));
  for (const std::string& a : packing_answers) ASSERT_TRUE(answer(a));

  const std::optional<picture> shot = await_own_size(want, 60, title);
  ASSERT_TRUE(shot) << "the picture at its own size never equalled the window's";
  keep(*shot, "terminal-sixel.png");

  // 100 x 40 cells: too small for 640 x 480, so fitted at 4:3 into the rows above the
  // last: the width of the terminal by three quarters of it.
  const int cell_w = shot->width / 110, cell_h = shot->height / 40;
  const int width = std::min(100 * cell_w, 39 * cell_h * 4 / 3), height = width * 3 / 4;
  ASSERT_NO_FATAL_FAILURE(
      expect_fitted_after_resize(100 * cell_w, 40 * cell_h, width, height, want, 60, title));

  ASSERT_TRUE(key("q"));
  const std::optional<int> status = program_->wait_for(wait_limit);
  ASSERT_TRUE(status) << "xterm did not end after Q";
}

// --- The program in kitty, drawing kitty graphics images ----------------------------

// Debian's kitty, drawing with Mesa's software OpenGL in the test's X server: the
// program, told no desktop, asks it the graphics query, takes its answer and shows
// the window's very picture as kitty images. No user configuration is read; the
// window keeps no size, rings no bell and blinks no cursor.
class kitty_run : public terminal_run {
 protected:
  static constexpr const char* title = "povvesk-in-kitty";

  void start_kitty(const fs::path& file, int cols, int rows) {
    const char* preload = std::getenv("LD_PRELOAD");
    const char* faketime = std::getenv("FAKETIME");
    std::vector<std::string> env = env_;
    env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    const std::vector<std::string> options = {"confirm_os_window_close=0",
                                              "remember_window_size=no",
                                              "initial_window_width=" + std::to_string(cols) + "c",
                                              "initial_window_height=" + std::to_string(rows) + "c",
                                              "window_padding_width=0",
                                              "placement_strategy=top-left",
                                              "background=black",
                                              "foreground=white",
                                              "cursor_blink_interval=0",
                                              "enable_audio_bell=no",
                                              "update_check_interval=0",
                                              "shell_integration=disabled",
                                              "linux_display_server=x11"};
    std::vector<std::string> argv = {"kitty", "--config", "NONE", "-T", title};
    for (const std::string& o : options) argv.insert(argv.end(), {"-o", o});
    // The program starts at a Return typed once kitty shows its first line: kitty just
    // starting, with software OpenGL on a busy machine, may answer the program's
    // questions later than the program waits for them, and the program then rightly
    // takes it for a terminal of text cells.
    argv.insert(argv.end(),
                {"sh", "-c", "echo Return starts the program; read line; exec \"$@\"", "sh", "env",
                 "-u", "DISPLAY", "-u", "POVVESK_PICTURE", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                 "TZ=UTC", std::string("LD_PRELOAD=") + (preload ? preload : ""),
                 std::string("FAKETIME=") + (faketime ? faketime : ""),
                 "FAKETIME_DONT_FAKE_MONOTONIC=1", POVVESK_BINARY, file.string()});
    program_ = std::make_unique<child>(testing::command{
        .argv = argv, .env = environment(false, env), .output = dir_ / "kitty.log"});
  }
};

TEST_F(kitty_run, KittyImagesEqualTheWindowsPictureBeforeAndAfterAResize) {
  if (!run_tool({"sh", "-c", "command -v kitty"}, env_)) GTEST_SKIP() << "needs kitty";
  picture want;
  ASSERT_NO_FATAL_FAILURE(packing_picture(want));

  // 110 x 40 cells of kitty's font hold 640 x 480 above the last row; the picture
  // lies centred by whole cells, anywhere in the window.
  start_kitty(dir_ / "scene.inc", 110, 40);
  const std::optional<picture> up = await(
      [](const picture& p) {
        return std::any_of(p.pixels.begin(), p.pixels.end(),
                           [](display::rgb c) { return c.r > 128 && c.g > 128 && c.b > 128; });
      },
      title);
  ASSERT_TRUE(up) << "kitty showed nothing; its log:\n" << read_file(dir_ / "kitty.log");
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(window_)}));
  ASSERT_TRUE(key("Return"));
  std::optional<picture> first = await_dialogue(title);
  ASSERT_TRUE(first) << "the program's dialogue never showed; kitty's log:\n"
                     << read_file(dir_ / "kitty.log");
  const int cell_w = first->width / 110, cell_h = first->height / 40;
  for (const std::string& a : packing_answers) ASSERT_TRUE(answer(a));

  const int reach = std::max(first->width, first->height);
  const std::optional<picture> shot = await_own_size(want, reach, title);
  ASSERT_TRUE(shot) << "the picture at its own size never equalled the window's; kitty's log:\n"
                    << read_file(dir_ / "kitty.log");
  keep(*shot, "terminal-kitty.png");

  // 60 x 40 cells (and half a cell more each way, which holds no cell): too narrow
  // for 640 x 480, so fitted at 4:3 into the rows above the last.
  const int new_w = 60 * cell_w + cell_w / 2, new_h = 40 * cell_h + cell_h / 2;
  const int width = std::min(60 * cell_w, 39 * cell_h * 4 / 3), height = width * 3 / 4;
  ASSERT_NO_FATAL_FAILURE(
      expect_fitted_after_resize(new_w, new_h, width, height, want, reach, title));

  ASSERT_TRUE(key("q"));
  const std::optional<int> status = program_->wait_for(wait_limit);
  ASSERT_TRUE(status) << "kitty did not end after Q";
}

}  // namespace
}  // namespace povvesk
