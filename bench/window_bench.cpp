// The dense flat generation of bench/cases.h drawn in the window, against the same
// generation on the scripted screen, which shows nothing. The window must cost little more: the
// placement writes the blanks of text row 3 for every candidate and polls the keyboard every 32
// candidates.
//
//   build/povvesk_window_bench --benchmark_repetitions=10 (and
//       --benchmark_enable_random_interleaving=true on a busy machine)
//
// The window uses SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise
// (SDL_VIDEODRIVER=x11 with DISPLAY set shows it on a desktop).
#include <benchmark/benchmark.h>

#include <string>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/cases.h"
#include "bench/pass.h"
#include "core/settings.h"
#include "display/console.h"
#include "display/graphics.h"
#include "display/scripted_backend.h"
#include "display/window/window_backend.h"
#include "packing/placement.h"
#include "packing/table.h"

namespace povvesk {
namespace {

using backend_maker = std::unique_ptr<display::backend> (*)();

std::unique_ptr<display::backend> scripted() {
  return std::make_unique<display::scripted_backend>(std::make_shared<display::script>(), 80, 30);
}

std::unique_ptr<display::backend> window() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  return display::window_backend::open();
}

// Walks a buffer larger than the caches, as the rest of a pass does between two
// generations (the dialogue, the redraw, the waits for the user).
void chill_caches() {
  static std::vector<char> other_work(32 << 20);
  for (std::size_t k = 0; k < other_work.size(); k += 64) ++other_work[k];
  benchmark::DoNotOptimize(other_work.data());
}

// One pass's generation as the program runs it: the screen was shown when the last
// answer was typed, then it is cleared and the spheres are placed; the wait for the
// key that follows shows the final frame, outside the generation. With `cold`, the
// caches hold nothing of the generation when it starts, whichever the screen;
// without, the scripted screen keeps them warm from the last generation while the
// window's frame has pushed that out.
void generation(benchmark::State& state, backend_maker make, bool cold) {
  std::unique_ptr<display::backend> b = make();
  if (!b) {
    state.SkipWithError("no window could be opened");
    return;
  }
  display::backend& shown = *b;
  display::use_backend(std::move(b));
  int driver = 0, mode = 0;
  registerbgidriver(&EGAVGA_driver);
  initgraph(&driver, &mode, "");

  int placed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench::use_case(bench::dense_flat);
    shown.present(*display::active_screen(), true);
    if (cold) chill_caches();
    state.ResumeTiming();

    cleardevice();
    bench::place_on_screen();

    state.PauseTiming();
    placed = bench::the_packing().config.num_circles;
    shown.present(*display::active_screen(), true);
    state.ResumeTiming();
  }
  state.counters["spheres"] = placed;
  closegraph();
}

BENCHMARK_CAPTURE(generation, scripted, scripted, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generation, window, window, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generation, scripted_warm, scripted, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generation, window_warm, window, false)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace povvesk

BENCHMARK_MAIN();
