// Times whole generations of the dense flat case (or of the case CASE of
// bench/cases.h), with their drawing, on the screen that initgraph detects (the
// terminal when run in one) or on the scripted screen (--scripted), and writes the
// times to a file:
//   povvesk_screen_bench [--scripted] [--case=CASE] OUT [GENERATIONS]
// OUT gets one line: the backend, the generations, and the median, least and greatest
// wall-clock milliseconds of one generation, including the refresh that shows all of
// it, and the median and least processor milliseconds. The screen is cleared before
// every generation.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "bench/cases.h"
#include "bench/pass.h"
#include "core/settings.h"
#include "display/backend.h"
#include "display/graphics.h"
#include "display/scripted_backend.h"
#include "display/session.h"
#include "packing/placement.h"
#include "packing/table.h"

namespace {
// The process's processor time (its own work and the system's work for it, such as the
// writes to the terminal), in milliseconds.
double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
// The whole benchmark; main's body, a function of its own so that the web page can
// call it too.
int time_generations(int argc, char** argv) {
  using namespace povvesk;
  int arg = 1;
  const bool scripted = arg < argc && std::strcmp(argv[arg], "--scripted") == 0;
  if (scripted) ++arg;
  const bench::packing_case* k = &bench::dense_flat;
  if (arg < argc && std::strncmp(argv[arg], "--case=", 7) == 0) {
    k = bench::find_case(argv[arg++] + 7);
  }
  if (arg >= argc || k == nullptr) {
    std::fprintf(stderr, "usage: %s [--scripted] [--case=CASE] OUT [GENERATIONS]\n", argv[0]);
    return 2;
  }
  const char* out = argv[arg++];
  const int generations = arg < argc ? std::atoi(argv[arg]) : 9;

  if (scripted) {
    display::use_backend(
        std::make_unique<display::scripted_backend>(std::make_shared<display::script>()));
  }
  int driver = 0, mode = 0;
  registerbgidriver(&EGAVGA_driver);
  initgraph(&driver, &mode, "");
  if (graphresult() != 0) {
    std::fprintf(stderr, "no graphics screen\n");
    return 1;
  }
  std::vector<double> ms, cpu;
  for (int g = 0; g < generations; ++g) {
    bench::use_case(*k);
    cleardevice();
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = cpu_ms();
    bench::place_on_screen();
    // What the generation drew reaches the terminal at the program's next wait for a
    // key: that refresh belongs to the generation's cost.
    display::session* session = display::open_session();
    session->out->present(session->scr, true);
    const auto t1 = std::chrono::steady_clock::now();
    cpu.push_back(cpu_ms() - cpu0);
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  closegraph();
  std::sort(ms.begin(), ms.end());
  std::sort(cpu.begin(), cpu.end());
  std::FILE* f = std::fopen(out, "w");
  if (!f) return 1;
  std::fprintf(f,
               "%s %s generations=%d wall median %.3f min %.3f max %.3f ms, cpu median %.3f min "
               "%.3f ms, spheres=%d\n",
               scripted ? "scripted" : "detected", k->name, generations, ms[ms.size() / 2],
               ms.front(), ms.back(), cpu[cpu.size() / 2], cpu.front(),
               bench::the_packing().config.num_circles);
  std::fclose(f);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return time_generations(argc, argv);
}

#ifdef __EMSCRIPTEN__
// The same in the web page, on the page's screen: povvesk_bench_main(OUT,
// GENERATIONS, CASE).
extern "C" EMSCRIPTEN_KEEPALIVE int povvesk_bench_main(const char* out, int generations,
                                                       const char* name) {
  std::string count = std::to_string(generations);
  std::string which = std::string("--case=") + name;
  char program[] = "povvesk_screen_bench";
  char* args[] = {program, which.data(), const_cast<char*>(out), count.data(), nullptr};
  return time_generations(4, args);
}
#endif
