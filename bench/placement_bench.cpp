// Whole generations of the placement on fixed seeds, on the scripted screen: with the
// sphere index, with the literal slot-order scan, and the floor of drawing the same
// candidates alone. Also the text writes that every candidate makes.
//
// Each benchmark's time is one generation (or one floor pass); its counters give the
// candidates drawn, the spheres placed and the candidates per second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "control/settings.h"
#include "display/backend.h"
#include "display/console.h"
#include "display/graphics.h"
#include "display/scripted_backend.h"
#include "packing/placement.h"
#include "packing/random.h"
#include "packing/sphere_index.h"
#include "packing/table.h"

namespace povvesk {
namespace {

struct packing_case {
  const char* name;
  int spheres;
  double min_r, max_r;
  int bounds;
  double depth;
  int method;
  std::uint16_t seed;
};

const packing_case cases[] = {
    {"a_dense_flat", 5000, 0.01, 75, 1, 0, 1, 1994},
    {"b_give_up", 5000, 1, 75, 1, 0, 1, 1994},
    {"c_deep", 5000, 0.01, 75, 1, 300, 1, 1994},
    {"d_spherical", 5000, 0.01, 75, 3, 2000, 1, 1994},
    {"e_small_flat", 5000, 0.3, 2, 1, 0, 1, 1994},  // the slowest setting found
};

std::vector<circle_type> table(MAX_CIRCLES + 1);

// The graphics screen on the scripted backend, opened once for the whole run.
void open_screen() {
  if (display::active_screen()) return;
  c = table.data();
  display::use_backend(
      std::make_unique<display::scripted_backend>(std::make_shared<display::script>()));
  int driver = 0, mode = 0;
  registerbgidriver(&EGAVGA_driver);
  initgraph(&driver, &mode, "");
  if (graphresult() != 0) std::fputs("the scripted screen did not open\n", stderr);
}

void set_up(const packing_case& k, int spheres) {
  reset_settings();
  xmax = getmaxx();
  ymax = getmaxy();
  num_circles = static_cast<std::int16_t>(spheres);
  min_radius = k.min_r;
  max_radius = k.max_r;
  constrain = static_cast<std::int16_t>(k.bounds);
  zmax = k.depth;
  distMethod = static_cast<std::int16_t>(k.method);
  srand(k.seed);
}

// One generation as the program runs it, on the case's seed.
void generate(const packing_case& k, int spheres, bool indexed) {
  set_up(k, spheres);
  cleardevice();
  enable_sphere_index(indexed);
  place_circles();
}

void report(benchmark::State& state, long candidates, int placed) {
  state.counters["candidates"] = static_cast<double>(candidates);
  state.counters["spheres"] = placed;
  state.counters["cand/s"] = benchmark::Counter(static_cast<double>(candidates),
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void generation(benchmark::State& state, const packing_case& k, int spheres, bool indexed) {
  open_screen();
  for (auto _ : state) {
    state.PauseTiming();
    set_up(k, spheres);
    cleardevice();
    enable_sphere_index(indexed);
    state.ResumeTiming();
    place_circles();
  }
  report(state, placement_candidates(), num_circles);
  const sphere_index_stats s = sphere_index_statistics();
  if (indexed) {
    state.counters["cell"] = s.cell_size;
    state.counters["entries"] = static_cast<double>(s.entries);
    state.counters["index_KiB"] = static_cast<double>(s.bytes) / 1024;
  }
  enable_sphere_index(true);
}

// The same candidates drawn as the generation draws them, and nothing else.
void floor(benchmark::State& state, const packing_case& k, int spheres) {
  open_screen();
  generate(k, spheres, true);
  const long candidates = placement_candidates();
  const int placed = num_circles;
  for (auto _ : state) {
    set_up(k, spheres);
    for (long i = 0; i < candidates; ++i) {
      double x_pos = DoDistribution() * xmax;
      double y_pos = DoDistribution() * ymax;
      double z_pos = zmax > 0 ? DoDistribution() * zmax : 0.0;
      benchmark::DoNotOptimize(x_pos);
      benchmark::DoNotOptimize(y_pos);
      benchmark::DoNotOptimize(z_pos);
    }
  }
  report(state, candidates, placed);
}

// The text write that the radius rule makes for every candidate after the first sphere.
void row_3_write(benchmark::State& state) {
  open_screen();
  for (auto _ : state) {
    gotoxy(1, 3);
    con_puts("       \r");
  }
}

// The same text as a format.
void row_3_printf(benchmark::State& state) {
  open_screen();
  for (auto _ : state) {
    gotoxy(1, 3);
    con_printf("       \r");
  }
}

// The progress line written after every sphere.
void progress_line(benchmark::State& state) {
  open_screen();
  int n = 0;
  for (auto _ : state) {
    gotoxy(1, 1);
    con_printf("%4d Units\r", n);
    n = (n + 1) % 5000;
  }
}

// The least of the repetitions: on a busy machine the figure least disturbed by others.
double least(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

void register_all() {
  const auto ms = benchmark::kMillisecond;
  for (const packing_case& k : cases) {
    const std::string name = k.name;
    benchmark::RegisterBenchmark((name + "/index").c_str(), generation, k, k.spheres, true)
        ->Unit(ms)
        ->ComputeStatistics("min", least);
    benchmark::RegisterBenchmark((name + "/scan").c_str(), generation, k, k.spheres, false)
        ->Unit(ms)
        ->ComputeStatistics("min", least);
    benchmark::RegisterBenchmark((name + "/floor").c_str(), floor, k, k.spheres)
        ->Unit(ms)
        ->ComputeStatistics("min", least);
  }
  // How the cost grows with the number of spheres, on the dense flat case.
  for (int spheres : {500, 1000, 2000, 5000}) {
    const std::string name = "growth_a/" + std::to_string(spheres);
    benchmark::RegisterBenchmark((name + "/index").c_str(), generation, cases[0], spheres, true)
        ->Unit(ms)
        ->ComputeStatistics("min", least);
    benchmark::RegisterBenchmark((name + "/scan").c_str(), generation, cases[0], spheres, false)
        ->Unit(ms)
        ->ComputeStatistics("min", least);
    benchmark::RegisterBenchmark((name + "/floor").c_str(), floor, cases[0], spheres)
        ->Unit(ms)
        ->ComputeStatistics("min", least);
  }
  benchmark::RegisterBenchmark("text/row_3_write", row_3_write);
  benchmark::RegisterBenchmark("text/row_3_printf", row_3_printf);
  benchmark::RegisterBenchmark("text/progress_line", progress_line);
}

}  // namespace
}  // namespace povvesk

int main(int argc, char** argv) {
  // POVVESK_CELL sets the index's cell size, for tuning.
  if (const char* cell = std::getenv("POVVESK_CELL")) {
    povvesk::set_sphere_index_cell_size(std::atof(cell));
  }
  povvesk::register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
