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
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/cases.h"
#include "control/screen_placement.h"
#include "core/settings.h"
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

using bench::packing_case;

// The packing and the generator of every benchmark here.
packing pk(MAX_CIRCLES);
generator gen;

// The graphics screen on the scripted backend, opened once for the whole run.
void open_screen() {
  if (display::active_screen()) return;
  display::use_backend(
      std::make_unique<display::scripted_backend>(std::make_shared<display::script>()));
  int driver = 0, mode = 0;
  registerbgidriver(&EGAVGA_driver);
  initgraph(&driver, &mode, "");
  if (graphresult() != 0) std::fputs("the scripted screen did not open\n", stderr);
}

// One generation as the program runs it, on the case's seed.
void generate(const packing_case& k, int spheres, bool indexed) {
  bench::use_case(k, spheres, pk, gen);
  cleardevice();
  pk.index.enable(indexed);
  screen_placement screen;
  place(pk, gen, screen);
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
    bench::use_case(k, spheres, pk, gen);
    cleardevice();
    pk.index.enable(indexed);
    screen_placement screen;
    state.ResumeTiming();
    place(pk, gen, screen);
  }
  report(state, pk.candidates, pk.config.num_circles);
  const sphere_index_stats s = pk.index.statistics();
  if (indexed) {
    state.counters["cell"] = s.cell_size;
    state.counters["entries"] = static_cast<double>(s.entries);
    state.counters["index_KiB"] = static_cast<double>(s.bytes) / 1024;
  }
  pk.index.enable(true);
}

// The same candidates drawn as the generation draws them, and nothing else.
void floor(benchmark::State& state, const packing_case& k, int spheres) {
  open_screen();
  generate(k, spheres, true);
  const long candidates = pk.candidates;
  const int placed = pk.config.num_circles;
  for (auto _ : state) {
    bench::use_case(k, spheres, pk, gen);
    const settings& s = pk.config;
    for (long i = 0; i < candidates; ++i) {
      double x_pos = gen.DoDistribution(s.distMethod) * s.xmax;
      double y_pos = gen.DoDistribution(s.distMethod) * s.ymax;
      double z_pos = s.zmax > 0 ? gen.DoDistribution(s.distMethod) * s.zmax : 0.0;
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
  for (const packing_case& k : bench::cases) {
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
    benchmark::RegisterBenchmark((name + "/index").c_str(), generation, bench::dense_flat, spheres,
                                 true)
        ->Unit(ms)
        ->ComputeStatistics("min", least);
    benchmark::RegisterBenchmark((name + "/scan").c_str(), generation, bench::dense_flat, spheres,
                                 false)
        ->Unit(ms)
        ->ComputeStatistics("min", least);
    benchmark::RegisterBenchmark((name + "/floor").c_str(), floor, bench::dense_flat, spheres)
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
  // --cases prints the names of the cases, one a line.
  if (argc == 2 && std::strcmp(argv[1], "--cases") == 0) {
    for (const povvesk::bench::packing_case& k : povvesk::bench::cases) std::puts(k.name);
    return 0;
  }
  // --answers=CASE prints the dialogue's answers for the case, for the scripts that run
  // the whole program (ray tracer, bounds, depth, textures, spheres, radii, distribution).
  if (argc == 2 && std::strncmp(argv[1], "--answers=", 10) == 0) {
    const povvesk::bench::packing_case* k = povvesk::bench::find_case(argv[1] + 10);
    if (!k) {
      std::fprintf(stderr, "no case %s\n", argv[1] + 10);
      return 2;
    }
    std::printf("1 %d %g 1 %d %g %g %d\n", k->bounds, k->depth, k->spheres, k->min_radius,
                k->max_radius, k->distribution);
    return 0;
  }
  // POVVESK_CELL sets the index's cell size, for tuning.
  if (const char* cell = std::getenv("POVVESK_CELL")) {
    povvesk::pk.index.set_cell_size(std::atof(cell));
  }
  povvesk::register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
