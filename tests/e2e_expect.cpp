// Runs the whole program on the scripted screen, so the end-to-end tests can learn
// what a run with the same answers and the same clock writes and shows.
//   povvesk_expect [--rows N] [--screen IMAGE.ppm] OUTFILE EVENT...
// EVENT is "line:TEXT" (an answer line) or "key:CODE" (a key at a wait, decimal).
// --rows gives the text window's rows (24, the tests' terminal, by default); --screen
// writes the screen as it stood at the last wait for a key, as a binary PPM image,
// composed as the window and the web page compose it (composition.h). Exits with the
// program's status.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "control/program.h"
#include "display/composition.h"
#include "display/scripted_backend.h"
#include "display/window_font.h"

namespace {

using namespace povvesk::display;

bool write_image(const char* name, const screen& s) {
#ifdef POVVESK_HAVE_FONT
  std::vector<std::uint32_t> image(screen_width * screen_height);
  compose({s.pixels.data(), s.cells.data(), s.cols, s.rows, window_font},
          {0, 0, screen_width, screen_height}, palette_pixels(16, 8, 0), image.data());
  std::FILE* f = std::fopen(name, "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", screen_width, screen_height);
  for (const std::uint32_t pixel : image) {
    const unsigned char bytes[3] = {static_cast<unsigned char>(pixel >> 16),
                                    static_cast<unsigned char>(pixel >> 8),
                                    static_cast<unsigned char>(pixel)};
    std::fwrite(bytes, 1, 3, f);
  }
  return std::fclose(f) == 0;
#else
  (void)name, (void)s;
  std::fputs("povvesk_expect: built without the glyphs, no --screen\n", stderr);
  return false;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  int rows = 24;
  const char* image = nullptr;
  int arg = 1;
  for (; arg + 1 < argc && std::strncmp(argv[arg], "--", 2) == 0; arg += 2) {
    if (std::strcmp(argv[arg], "--rows") == 0) {
      rows = std::atoi(argv[arg + 1]);
    } else if (std::strcmp(argv[arg], "--screen") == 0) {
      image = argv[arg + 1];
    } else {
      return 2;
    }
  }
  if (arg >= argc) return 2;
  const char* out = argv[arg++];
  auto events = std::make_shared<script>();
  for (; arg < argc; ++arg) {
    const std::string_view event = argv[arg];
    if (event.starts_with("line:")) {
      events->answer(std::string(event.substr(5)));
    } else if (event.starts_with("key:")) {
      events->key(std::atoi(argv[arg] + 4));
    } else {
      return 2;
    }
  }
  events->keep_screens = image != nullptr;
  use_backend(std::make_unique<scripted_backend>(events, 80, rows));
  char name[] = "povvesk";
  char* args[] = {name, const_cast<char*>(out), nullptr};
  const int status = povvesk::program_main(2, args);
  if (image && (events->key_waits.empty() || !write_image(image, events->key_waits.back()))) {
    return 3;
  }
  return status;
}
