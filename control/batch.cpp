#include "control/batch.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "control/again.h"
#include "control/options.h"
#include "control/output_file.h"
#include "control/program.h"
#include "core/settings.h"
#include "display/graphics.h"
#include "display/stop_signals.h"
#include "packing/pcg64.h"
#include "packing/placement.h"
#include "packing/sort.h"
#include "packing/stats.h"
#include "packing/table.h"
#include "writer/formats.h"
#include "writer/pov_writer.h"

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

namespace {

// A seed from the system's random source, so that runs started in the same second
// differ: 16 bits for the DOS generator, 64 for pcg64. getentropy, which glibc and
// the web page's C library both have (the latter no getrandom), fills the 8 bytes in
// one call.
std::uint64_t fresh_seed(bool pcg64) {
  std::uint64_t seed = 0;
  // getentropy, which glibc and the page's C library both have, reads getrandom's source.
  if (getentropy(&seed, sizeof seed) != 0) {
    // No random source (a system before getrandom): the clock's nanoseconds.
    seed = static_cast<std::uint64_t>(clock_type::now().time_since_epoch().count());
  }
  return pcg64 ? seed : seed & dos_seed_max;
}

// The file's format, with the word the again-line needs to choose it when the name
// would choose another.
packing_format format_for(const char* name, const run_options& o, std::string& word) {
  const packing_format by_name = format_of_name(name);
  if (!o.format || *o.format == by_name) return by_name;
  static constexpr const char* words[] = {"pov", "csv", "xyz", "vtk"};
  word = words[static_cast<int>(*o.format)];
  return *o.format;
}

// Writes the packing in `format` over the file at `name` as it is now: the include
// file in its sorted order (the packing is sorted here), the others in the order placed;
// the include file's colours go on from the placement's generator.
template <typename Colours>
bool write_file(const char* name, packing& p, packing_format format, Colours colours) {
  const std::span<const circle_type> placed(p.c.data(), static_cast<std::size_t>(p.N));
  const region_extent region{p.config.xmax, p.config.ymax, p.config.zmax};
  if (format == packing_format::pov) {
    // As the pass's sort and redraw leave them for the write key.
    sort_packing(p);
    p.N = p.config.num_circles;
  }
  return replace_output(name, [&](std::FILE* stream) {
    try {
      switch (format) {
        case packing_format::pov: {
          file_sink sink(stream);
          pov_writer(sink, p.config.raytracer_kind).write_pov_data(p, colours);
          break;
        }
        case packing_format::csv:
          write_csv(stream, placed);
          break;
        case packing_format::xyz:
          write_xyz(stream, placed, region);
          break;
        case packing_format::vtp:
          write_vtp(stream, placed, region);
          break;
      }
    } catch (const write_error&) {
      return false;
    }
    return true;
  });
}

// Says the packing's figures: a few lines on standard error, or JSON into `file`
// (replaced whole, as the packing's file is). False, with the reason said, when the file
// cannot be written.
bool report_figures(const packing_figures& figures, const std::string& file) {
  if (file.empty()) {
    const std::string text = figures_text(figures);
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    return true;
  }
  const std::string json = figures_json(figures);
  const bool ok = replace_output(file.c_str(), [&](std::FILE* stream) {
    return std::fwrite(json.data(), 1, json.size(), stream) == json.size();
  });
  if (!ok) std::fprintf(stderr, "povvesk: %s: %s\n", file.c_str(), std::strerror(errno));
  return ok;
}

}  // namespace

int batch_main(const char* name, run_state& state, const run_options& options) {
  // Standard output may be the packing: nothing else goes there.
  say_messages_on_standard_error(true);
  if (!check_output_untouched(name)) {
    report_open_error(name, errno);
    say_messages_on_standard_error(false);
    return 1;
  }
  // The figures' file too is checked before the placement, which may take a while.
  if (!options.stats_file.empty() && !check_output_untouched(options.stats_file.c_str())) {
    report_open_error(options.stats_file.c_str(), errno);
    say_messages_on_standard_error(false);
    return 1;
  }
  if (!options.width) state.config.xmax = getmaxx();
  if (!options.height) state.config.ymax = getmaxy();
  run_choices choices;
  choices.pcg64 = options.pcg64;
  const packing_format format = format_for(name, options, choices.format);
  packing p(std::max(MAX_CIRCLES, static_cast<int>(state.config.num_circles)));
  p.config = state.config;

  batch_placement watch;
  if (isatty(STDERR_FILENO)) {
    progress.asked = state.config.num_circles;
    progress.start = clock_type::now();
    watch.show = true;
  }
  const std::uint64_t seed = options.seed ? *options.seed : fresh_seed(options.pcg64);
  pcg64 wide(seed);
  state.gen.srand(static_cast<std::uint16_t>(seed));
  const clock_type::time_point started = clock_type::now();
  const placement_outcome outcome =
      options.pcg64 ? place(p, wide, watch) : place(p, state.gen, watch);
  const double seconds = std::chrono::duration<double>(clock_type::now() - started).count();
  clear_progress();
  state.config.num_circles = p.config.num_circles;
  choices.filled = outcome.filled;
  note_pass(seed, p.config, outcome.asked, choices);

  bool figures_said = true;
  if (options.stats) {
    const packing_figures figures = figures_of(
        {p.c.data(), static_cast<std::size_t>(p.N)}, {p.config.xmax, p.config.ymax, p.config.zmax},
        p.config.constrain, {outcome.asked, p.candidates, seconds});
    figures_said = report_figures(figures, options.stats_file);
  }

  bool written;
  if (options.pcg64) {
    written = write_file(name, p, format, [&wide] { return wide.even_fraction(); });
  } else {
    written = write_file(name, p, format, [&state] { return state.gen.EvenDistribution(); });
  }
  const int reason = errno;
  report_write(name, written, reason);
  say_messages_on_standard_error(false);
  if (!written || !figures_said) return 1;
  return outcome.gave_up ? 3 : 0;
}

}  // namespace povvesk
