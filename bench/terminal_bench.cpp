// A whole dense generation with its drawing, as a pass of the program shows it: the
// cleared screen, the placement with its outlines and progress line, the sort, the
// redraw as filled discs, the prompt and the frame, and the screen shown in full
// before the key is read. Once on the terminal backend writing to a pseudo-terminal
// (a thread reads the other side as fast as a terminal would), once on the scripted
// backend. Same seed, same packing.
//
// The case: a_dense_flat of bench/cases.h.
//
// terminal_way: the same pass, and the setting of the most candidates (e_small_radii), on the
// terminal backend in each way it shows the picture (POVVESK_PICTURE): curses cells, quadrants,
// sextants (80 x 24), sixel and kitty images (110 x 40 cells of 6 x 13 pixels: the picture at its
// own size).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "bench/cases.h"
#include "bench/pass.h"
#include "control/program.h"
#include "core/settings.h"
#include "display/backend.h"
#include "display/console.h"
#include "display/graphics.h"
#include "display/scripted_backend.h"
#include "packing/placement.h"
#include "packing/random.h"
#include "packing/table.h"

namespace povvesk {
namespace {

void set_up(bool slowest = false) {
  bench::use_case(slowest ? bench::small_radii : bench::dense_flat, 5000);
}

// One pass after the dialogue, as the main loop runs it. The key read at the end is
// pressed by `press` just before (earlier, the placement's poll would take it), so
// the wait costs only the showing of the screen.
template <typename Press>
void pass(Press press) {
  bench::pass_to_the_prompt();
  press();
  benchmark::DoNotOptimize(getch());
}

bool open_graphics() {
  int driver = 0, mode = 0;
  registerbgidriver(&EGAVGA_driver);
  initgraph(&driver, &mode, "");
  return graphresult() == 0;
}

void scripted(benchmark::State& state) {
  auto keys = std::make_shared<display::script>();
  display::use_backend(std::make_unique<display::scripted_backend>(keys, 80, 24));
  if (!open_graphics()) {
    state.SkipWithError("the scripted screen did not open");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    keys->key_waits.clear();
    set_up();
    state.ResumeTiming();
    pass([&] { keys->key('q'); });
  }
  state.counters["spheres"] = bench::the_packing().config.num_circles;
  closegraph();
}

// A pseudo-terminal of the given size as the program's standard input and output,
// with a thread reading everything written to it.
class pseudo_terminal {
 public:
  pseudo_terminal(int cols, int rows, int x_pixels = 0, int y_pixels = 0) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave < 0) return;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_xpixel = static_cast<unsigned short>(x_pixels);
    size.ws_ypixel = static_cast<unsigned short>(y_pixels);
    ioctl(slave, TIOCSWINSZ, &size);
    std::fflush(stdout);
    saved_in_ = dup(STDIN_FILENO);
    saved_out_ = dup(STDOUT_FILENO);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    close(slave);
    reader_ = std::thread([this] {
      char buf[1 << 16];
      for (;;) {
        const ssize_t got = read(master_, buf, sizeof buf);
        if (got <= 0) break;
        bytes_ += got;
      }
    });
    ok_ = true;
  }
  ~pseudo_terminal() {
    if (saved_out_ >= 0) {
      std::fflush(stdout);
      dup2(saved_in_, STDIN_FILENO);
      dup2(saved_out_, STDOUT_FILENO);
      close(saved_in_);
      close(saved_out_);
    }
    // With the slave side closed everywhere, the reader's read ends.
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return ok_; }
  void press(char key) { (void)!write(master_, &key, 1); }
  long long bytes() const { return bytes_; }

 private:
  int master_ = -1, saved_in_ = -1, saved_out_ = -1;
  bool ok_ = false;
  std::thread reader_;
  std::atomic<long long> bytes_{0};
};

void terminal(benchmark::State& state) {
  const int cols = static_cast<int>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  // The terminal the backend is told it drives.
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_CTYPE", "C.UTF-8", 1);
  long long bytes = 0;
  bool opened = false;
  {
    pseudo_terminal pty(cols, rows);
    if (pty.ok() && (opened = open_graphics())) {
      for (auto _ : state) {
        state.PauseTiming();
        set_up();
        state.ResumeTiming();
        pass([&] { pty.press('q'); });
      }
      state.counters["spheres"] = bench::the_packing().config.num_circles;
      closegraph();
    }
    bytes = pty.bytes();
  }
  if (!opened) {
    state.SkipWithError("the terminal did not open");
    return;
  }
  state.counters["bytes/pass"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// A pass in one way of showing the picture: way 0 curses cells, 1 quadrants, 2
// sextants, 3 sixel, 4 kitty; case 0 the dense flat pass, 1 the slowest setting.
void terminal_way(benchmark::State& state) {
  static const char* const ways[] = {"cells", "symbols", "sextants", "sixel", "kitty"};
  const int way = static_cast<int>(state.range(0));
  const bool slowest = state.range(1) != 0;
  const bool pixels = way >= 3;
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_CTYPE", "C.UTF-8", 1);
  setenv("POVVESK_PICTURE", ways[way], 1);
  long long bytes = 0;
  bool opened = false;
  {
    pseudo_terminal pty(pixels ? 110 : 80, pixels ? 40 : 24, pixels ? 660 : 0, pixels ? 520 : 0);
    if (pty.ok() && (opened = open_graphics())) {
      for (auto _ : state) {
        state.PauseTiming();
        set_up(slowest);
        state.ResumeTiming();
        pass([&] { pty.press('q'); });
      }
      closegraph();
    }
    bytes = pty.bytes();
  }
  unsetenv("POVVESK_PICTURE");
  if (!opened) {
    state.SkipWithError("the terminal did not open");
    return;
  }
  state.SetLabel(ways[way]);
  state.counters["bytes/pass"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// A pass of each case of bench/cases.h on the terminal as it is detected (80 x 24,
// xterm-256color): the terminal's side of the page's benchmark (bench/web_cases.js).
void terminal_case(benchmark::State& state) {
  const bench::packing_case& k = bench::cases[state.range(0)];
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_CTYPE", "C.UTF-8", 1);
  bool opened = false;
  {
    pseudo_terminal pty(80, 24);
    if (pty.ok() && (opened = open_graphics())) {
      for (auto _ : state) {
        state.PauseTiming();
        bench::use_case(k);
        state.ResumeTiming();
        pass([&] { pty.press('q'); });
      }
      closegraph();
    }
  }
  if (!opened) {
    state.SkipWithError("the terminal did not open");
    return;
  }
  state.SetLabel(k.name);
}

BENCHMARK(scripted)->Unit(benchmark::kMillisecond);
BENCHMARK(terminal_case)->DenseRange(0, std::size(bench::cases) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(terminal_way)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(terminal)->Args({80, 24})->Args({200, 60})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace povvesk

BENCHMARK_MAIN();
