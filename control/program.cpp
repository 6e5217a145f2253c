#include "control/program.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/again.h"
#include "control/batch.h"
#include "control/dialogue.h"
#include "control/ending.h"
#include "control/options.h"
#include "control/output_file.h"
#include "control/run_state.h"
#include "control/screen_placement.h"
#include "core/settings.h"
#include "display/backend.h"
#include "display/console.h"
#include "display/graphics.h"
#include "packing/placement.h"
#include "packing/sort.h"
#include "packing/table.h"
#include "writer/pov_writer.h"

namespace povvesk {

namespace {

const char* const usage_text = "\nPOV Vesk\n  Usage: POVVESK <outfile>\n";

}  // namespace

namespace {
bool again_line_shown = true;
bool messages_on_stderr = false;
}  // namespace

void say_messages_on_standard_error(bool on) {
  messages_on_stderr = on;
}

void report_open_error(const char* name, int reason) {
  std::FILE* const to = messages_on_stderr ? stderr : stdout;
  std::fflush(stdout);
  std::fprintf(to, "## Error!  Can't open %s ... aborting\n", name);
  std::fflush(to);
  std::fprintf(stderr, "povvesk: %s: %s\n", name, std::strerror(reason));
}

bool write_packing(const char* name, const packing& p, generator& gen) {
  return replace_output(name, [&](std::FILE* stream) {
    try {
      write_pov_data(stream, p, gen);
    } catch (const write_error&) {
      return false;
    }
    return true;
  });
}

void report_write(const char* name, bool written, int reason) {
  std::fflush(stdout);
  if (!written) {
    std::FILE* const to = messages_on_stderr ? stderr : stdout;
    std::fprintf(to, "## Error!  Can't write %s ... aborting\n", name);
    std::fflush(to);
    std::fprintf(stderr, "povvesk: %s: %s\n", name, std::strerror(reason));
  }
  if (again_line_shown) std::fprintf(stderr, "povvesk: %s\n", again_line(name).c_str());
}

void show_again_line(bool on) {
  again_line_shown = on;
}

namespace {

// Writes the include file over the file at `name` as it is now, then gives the screen
// back and says how it went; a file that cannot be written ends the program with
// status 1.
void write_and_close(const char* name, const packing& p, generator& gen) {
  const bool ok = write_packing(name, p, gen);
  const int reason = errno;
  closegraph();
  report_write(name, ok, reason);
  if (!ok) end_program(1);
}

}  // namespace

void show_packing(packing& p) {
  sort_packing(p);
  redraw(p);
  gotoxy(1, 3);
  con_printf("\a");
  con_printf("<W>rite <Q>uit <R>edo");
  rectangle(0, 0, getmaxx(), getmaxy());
}

namespace {

// Runs passes until the user writes or quits; returns the exit status.
int main_loop(const char* name, run_state& state) {
  init_graphics();
  packing p(MAX_CIRCLES);
  int done = 0;
  while (done == 0) {
    setbkcolor(0);
    cleardevice();
    get_user_input(state.config);
    cleardevice();
    state.randomize();
    p.config = state.config;
    screen_placement screen;
    const placement_outcome outcome = place(p, state.gen, screen);
    if (outcome.stopped) {
      closegraph();
      end_program(1);
    }
    // A pass that gave up asks for as many as it placed next time.
    state.config.num_circles = p.config.num_circles;
    note_pass(state.seed, p.config, outcome.asked);
    show_packing(p);

    const int keypress = getch();
    switch (keypress) {
      case key_end:  // no key can come: end without writing
        closegraph();
        return 1;
      case 'W':
      case 'w':
        write_and_close(name, p, state.gen);
        return 0;
      case 'Q':
      case 'q':
        done = 1;
        break;
      default:
        done = 0;
    }
  }
  closegraph();
  return 0;
}

}  // namespace

void redraw(packing& p) {
  for (p.N = 0; p.N < p.config.num_circles; ++p.N) {
    const circle_type& s = p.c[static_cast<std::size_t>(p.N)];
    setfillstyle(1, static_cast<int>(s.r) % getmaxcolor() + 1);
    fillellipse(static_cast<int>(s.x), static_cast<int>(s.y), static_cast<int>(s.r),
                static_cast<int>(s.r));
  }
}

void gerror(int errorcode) {
  std::fprintf(stderr, "Graphics error: %s\n", grapherrormsg(errorcode).c_str());
  std::fprintf(stderr, "Press any key to halt.");
  getch();
  // The line ends after the key, so that what the shell writes next starts a line.
  std::fputc('\n', stderr);
  end_program(1);
}

void init_graphics() {
  int gdriver = 0;
  int gmode = 0;
  const int registered = registerbgidriver(&EGAVGA_driver);
  if (registered < 0) gerror(registered);
  initgraph(&gdriver, &gmode, "");
  const int errorcode = graphresult();
  if (errorcode != 0) gerror(errorcode);
}

int program_main(int argc, char** argv) {
  run_options options;
  std::string error;
  switch (parse_command_line(argc, argv, options, error)) {
    case command_kind::help:
      std::fputs(usage_text, stdout);
      std::fputs("\n", stdout);
      std::fputs(help_text(), stdout);
      return 0;
    case command_kind::version:
      std::fputs("povvesk " POVVESK_VERSION "\n", stdout);
      return 0;
    case command_kind::usage:
      std::fputs(usage_text, stdout);
      return 1;
    case command_kind::wrong:
      std::fprintf(stderr, "povvesk: %s\n", error.c_str());
      return 2;
    case command_kind::run:
      break;
  }
  run_state state;
  apply_options(options, state);
  forget_pass();
  set_again_program(argv[0]);
  const char* const name = options.file.c_str();
  if (!options.batch && is_standard_output(name) && isatty(STDOUT_FILENO)) {
    std::fputs(
        "povvesk: -: standard output is the terminal the screen is drawn on; name a file, "
        "or send it into a pipe\n",
        stderr);
    return 2;
  }
  // A file that outgrows the size limit then fails its write, which is reported,
  // instead of ending the program at once with the file cut short and no word.
  std::signal(SIGXFSZ, SIG_IGN);
  if (options.batch) return batch_main(name, state);

  if (!check_output(name)) {
    report_open_error(name, errno);
    return 1;
  }

  int status;
  try {
    status = main_loop(name, state);
  } catch (const program_exit& e) {
    status = e.status;
  }
  closegraph();
  // A file made only to be written, which a failure leaves unwritten, is not left
  // behind empty: make would take it as made. A chosen end keeps it, as it keeps an
  // existing file as it was.
  if (status != 0 || display::stop_signal() != 0) {
    remove_created_output();
  } else {
    keep_created_output();
  }
  return status;
}

}  // namespace povvesk
