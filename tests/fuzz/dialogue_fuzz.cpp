// Whole settings dialogues from arbitrary bytes. The input is split into answer
// lines at each line feed (the last line may lack one); the lines may hold NUL
// bytes, control characters and bytes above 127, and may be of any length. The
// dialogue runs pass after pass until the lines run out or an answer of 0 ends it.
// After every pass each setting lies in its range and the region is the screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "control/dialogue.h"
#include "control/ending.h"
#include "core/settings.h"
#include "display/backend.h"
#include "display/graphics.h"
#include "display/scripted_backend.h"
#include "packing/table.h"

namespace {

using namespace povvesk;

// A broken promise of the dialogue: abort, so the fuzzer keeps the input.
void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "violated: %s\n", what);
    std::abort();
  }
}

void check_settings(const settings& s) {
  const auto& [num_circles, min_radius, max_radius, bailout_max, num_textures, raytracer_kind,
               distMethod, zmax, constrain, xmax, ymax] = s;
  check(num_circles >= 1 && num_circles <= MAX_CIRCLES, "1 <= num_circles <= 5000");
  check(min_radius >= 0.01 && min_radius <= 10, "0.01 <= min_radius <= 10");
  check(max_radius >= min_radius && max_radius <= 75, "min_radius <= max_radius <= 75");
  check(num_textures >= 1, "num_textures >= 1");
  check(raytracer_kind == 1 || raytracer_kind == 2, "raytracer_kind is 1 or 2");
  check(distMethod >= 1 && distMethod <= 3, "distMethod is 1 to 3");
  check(zmax >= 0 && zmax <= 1.7976931348623157e308, "zmax is finite and not negative");
  check(constrain >= 1 && constrain <= 3, "constrain is 1 to 3");
  check(bailout_max == 12000, "bailout_max is 12000");
  check(xmax == getmaxx() && ymax == getmaxy(), "the region is the screen");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto script = std::make_shared<display::script>();
  const char* bytes = reinterpret_cast<const char*>(data);
  std::size_t start = 0;
  int lines = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i == size || bytes[i] == '\n') {
      if (i < size || i > start) {
        script->answer(std::string(bytes + start, i - start));
        ++lines;
      }
      start = i + 1;
    }
  }

  settings answered;
  script->keep_screens = false;  // no copy of the screen at every line read
  display::use_backend(std::make_unique<display::scripted_backend>(script));
  int gdriver = 0, gmode = 0;
  registerbgidriver(&EGAVGA_driver);
  initgraph(&gdriver, &gmode, "");
  check(graphresult() == 0, "the scripted screen starts");

  int status = -1;
  int passes = 0;
  try {
    for (;;) {
      get_user_input(answered);
      ++passes;
      check_settings(answered);
      const display::screen* s = display::active_screen();
      check(s && s->cursor_col >= 0 && s->cursor_col < s->cols && s->cursor_row >= 0 &&
                s->cursor_row < s->rows,
            "the cursor stays in the text window");
    }
  } catch (const program_exit& e) {
    status = e.status;
  }
  // Each pass takes eight answers; the run ends when they run out (status 1) or at
  // an answer of 0 to the first question of a pass (status 0).
  check(status == 0 || status == 1, "the dialogue ends with status 0 or 1");
  check(passes <= lines / 8, "no pass without eight answers");
  if (status == 1) check(passes == lines / 8, "only the end of the answers ends with 1");
  closegraph();
  return 0;
}
