#include "control/batch.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "control/again.h"
#include "control/output_file.h"
#include "control/program.h"
#include "core/settings.h"
#include "display/graphics.h"
#include "display/stop_signals.h"
#include "packing/placement.h"
#include "packing/sort.h"
#include "packing/table.h"

namespace povvesk {

namespace {

using clock_type = std::chrono::steady_clock;

// The progress line on a terminal's standard error: spheres placed of those asked and
// the rate, shown once placement has taken a second and then four times a second at
// most; the clock is read every 256 spheres only.
struct progress_line {
  std::int32_t asked = 0;
  clock_type::time_point start, last;
  bool shown = false;
};
progress_line progress;

// What clears the line: a carriage return, blanks over it, a carriage return. Also
// written by the signal handler, so it lives in plain memory.
char clear_text[128];
volatile std::sig_atomic_t clear_length = 0;

display::stop_signal_handlers handlers;

// A stop while the line shows: the line is cleared, then the signal ends the process
// as it would have (it is blocked in here, and comes once the handler returns).
void clear_and_stop(int sig) {
  if (clear_length > 0) (void)!write(STDERR_FILENO, clear_text, clear_length);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void show_progress(int placed) {
  if ((placed & 255) != 0) return;
  const clock_type::time_point now = clock_type::now();
  if (now - progress.start < std::chrono::seconds(1)) return;
  if (progress.shown && now - progress.last < std::chrono::milliseconds(250)) return;
  progress.last = now;
  const double seconds = std::chrono::duration<double>(now - progress.start).count();
  char line[sizeof clear_text - 2];
  const int length = std::snprintf(line, sizeof line, "\rpovvesk: %d of %d spheres, %.0f a second",
                                   placed, progress.asked, placed / seconds);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof line) return;
  const int old_length = clear_length > 0 ? static_cast<int>(clear_length) - 2 : 0;
  // Blanks over the rest of a longer line before it.
  std::fprintf(stderr, "%s%*s", line, std::max(0, old_length - (length - 1)), "");
  std::fflush(stderr);
  if (!progress.shown) handlers.set(clear_and_stop, true);
  progress.shown = true;
  const int width = std::max(length - 1, old_length);
  clear_length = 0;
  clear_text[0] = '\r';
  std::memset(clear_text + 1, ' ', static_cast<std::size_t>(width));
  clear_text[width + 1] = '\r';
  clear_length = width + 2;
}

void clear_progress() {
  if (progress.shown) {
    std::fwrite(clear_text, 1, static_cast<std::size_t>(clear_length), stderr);
    std::fflush(stderr);
  }
  handlers.restore();
  progress = {};
  clear_length = 0;
}

// No screen: the placement draws nothing, says nothing and never looks at the
// keyboard; on a terminal it shows its progress line.
struct batch_placement : quiet_placement {
  bool show = false;
  void placed(const circle_type&, int n) {
    if (show) show_progress(n + 1);
  }
};

}  // namespace

int batch_main(const char* name, run_state& state) {
  // Standard output may be the packing: nothing else goes there.
  say_messages_on_standard_error(true);
  if (!check_output_untouched(name)) {
    report_open_error(name, errno);
    say_messages_on_standard_error(false);
    return 1;
  }
  state.config.xmax = getmaxx();
  state.config.ymax = getmaxy();
  packing p(std::max(MAX_CIRCLES, static_cast<int>(state.config.num_circles)));
  p.config = state.config;

  batch_placement watch;
  if (isatty(STDERR_FILENO)) {
    progress.asked = state.config.num_circles;
    progress.start = clock_type::now();
    watch.show = true;
  }
  state.randomize();
  const placement_outcome outcome = place(p, state.gen, watch);
  clear_progress();
  state.config.num_circles = p.config.num_circles;
  note_pass(state.seed, p.config, outcome.asked);
  // As the pass's sort and redraw leave them for the write key.
  sort_packing(p);
  p.N = p.config.num_circles;

  const bool written = write_packing(name, p, state.gen);
  const int reason = errno;
  report_write(name, written, reason);
  say_messages_on_standard_error(false);
  return written ? 0 : 1;
}

}  // namespace povvesk
