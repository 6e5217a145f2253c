// One whole frame of the terminal's picture, each way it can be shown, by this
// program's encoders and by libchafa's: the screen after the redraw of the packing of
// bench::picture_screen, with the prompt and the progress line over it. Each benchmark's time is
// one frame; its counter the bytes the terminal gets.
//
//   sixel/hand/640x480      picture_bands.h at its own size (a terminal of 110 x 40
//                           cells of 6 x 13 pixels)
//   sixel/hand/600x450      fitted (100 x 40 cells of 6 x 13)
//   sixel/chafa/640x480     libchafa's sixel canvas of the composed screen, 640 x 480
//   kitty/hand, kitty/chafa the same as kitty graphics protocol images
//   symbols/hand/...        symbol_encoder.h on 80 x 24: quadrants, sextants, halves
//   symbols/chafa/...       libchafa's canvas of 64 x 24 cells (the same 4:3), half
//                           blocks, quadrants and sextants, 16 colours or direct
//   half_blocks/hand        cell_encoder.h, the curses cells' encoder, on 80 x 24
//   thin_line/...           how a one-pixel white line shows, ours and libchafa's
#include <benchmark/benchmark.h>
#include <chafa.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/cases.h"
#include "bench/pass.h"
#include "control/program.h"
#include "core/settings.h"
#include "display/backend.h"
#include "display/composition.h"
#include "display/console.h"
#include "display/graphics.h"
#include "display/scripted_backend.h"
#include "display/terminal/cell_encoder.h"
#include "display/terminal/kitty.h"
#include "display/terminal/picture_bands.h"
#include "display/terminal/picture_place.h"
#include "display/terminal/sixel.h"
#include "display/terminal/symbol_encoder.h"
#include "display/window_font.h"
#include "packing/placement.h"
#include "packing/random.h"
#include "packing/table.h"

namespace povvesk {
namespace {

// The screen at the prompt after the redraw, made as a pass makes it.
const display::screen& redrawn() {
  static const display::screen s = [] {
    display::use_backend(
        std::make_unique<display::scripted_backend>(std::make_shared<display::script>(), 80, 30));
    int driver = 0, mode = 0;
    registerbgidriver(&EGAVGA_driver);
    initgraph(&driver, &mode, "");
    bench::use_case(bench::picture_screen);
    bench::pass_to_the_prompt();
    return *display::active_screen();
  }();
  return s;
}

// The same screen with a text window of cols x rows (for the symbols), its text in
// the same place.
display::screen on_cells(int cols, int rows) {
  const display::screen& from = redrawn();
  display::screen s(cols, rows);
  s.pixels = from.pixels;
  for (int r = 0; r < std::min(rows, from.rows); ++r) {
    for (int c = 0; c < std::min(cols, from.cols); ++c) s.cell(c, r) = from.cell(c, r);
  }
  return s;
}

void sixel_or_kitty_hand(benchmark::State& state, bool kitty, int cols) {
  const display::screen& s = redrawn();
  const display::picture_place p = display::place_picture(cols, 40, 6, 13);
  std::vector<std::uint8_t> composed;
  std::size_t bytes = 0;
  for (auto _ : state) {
    display::compose_indices(s, display::window_font, 0, display::screen_height, composed);
    const std::string out = display::picture_rows(composed, p, kitty, 0, p.band_rows);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The composed screen as RGBA, 640 x 480, for libchafa.
std::vector<std::uint8_t> composed_rgba() {
  const display::screen& s = redrawn();
  std::vector<std::uint32_t> out(display::screen_width * display::screen_height);
  // Red in the lowest byte: the bytes in memory are R, G, B, A on a little-endian machine.
  display::compose({s.pixels.data(), s.cells.data(), s.cols, s.rows, display::window_font},
                   {0, 0, display::screen_width, display::screen_height},
                   display::palette_pixels(0, 8, 16), out.data());
  std::vector<std::uint8_t> bytes(out.size() * 4);
  std::memcpy(bytes.data(), out.data(), bytes.size());
  return bytes;
}

// libchafa's canvas of cols x rows cells of cell_w x cell_h pixels in `pixel_mode`,
// printed for the terminal that `term` names.
void chafa_frame(benchmark::State& state, ChafaPixelMode pixel_mode, ChafaCanvasMode canvas_mode,
                 int cols, int rows, int cell_w, int cell_h, ChafaSymbolTags tags,
                 std::vector<const char*> term) {
  const std::vector<std::uint8_t> rgba = composed_rgba();
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_pixel_mode(config, pixel_mode);
  chafa_canvas_config_set_canvas_mode(config, canvas_mode);
  chafa_canvas_config_set_geometry(config, cols, rows);
  chafa_canvas_config_set_cell_geometry(config, cell_w, cell_h);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(symbols, tags);
  chafa_canvas_config_set_symbol_map(config, symbols);
  term.push_back(nullptr);
  ChafaTermInfo* info =
      chafa_term_db_detect(chafa_term_db_get_default(), const_cast<gchar**>(term.data()));
  ChafaCanvas* canvas = chafa_canvas_new(config);
  std::size_t bytes = 0;
  for (auto _ : state) {
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(),
                                 display::screen_width, display::screen_height,
                                 display::screen_width * 4);
    GString* out = chafa_canvas_print(canvas, info);
    bytes = out->len;
    g_string_free(out, TRUE);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  chafa_canvas_unref(canvas);
  chafa_term_info_unref(info);
  chafa_symbol_map_unref(symbols);
  chafa_canvas_config_unref(config);
}

void symbols_hand(benchmark::State& state, int colours, display::block_set blocks) {
  const display::screen s = on_cells(80, 24);
  display::symbol_encoder e(colours, blocks);
  e.set_size(80, 24, 0, 0);
  std::size_t bytes = 0;
  for (auto _ : state) {
    e.forget();
    std::string out;
    for (int row = 0; row < 24; ++row) e.write_row(s, row, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void half_blocks_hand(benchmark::State& state) {
  const display::screen s = on_cells(80, 24);
  display::cell_encoder e(display::picture_mode::half_blocks, 16);
  e.set_size(80, 24);
  for (auto _ : state) {
    for (int row = 0; row < 24; ++row) {
      for (int col = 0; col < 80; ++col) benchmark::DoNotOptimize(e.look(s, col, row));
    }
  }
}

// How a one-pixel white line shows: a black picture with the line at x = 321, on 64 x
// 24 cells (libchafa) or 80 x 24 with the picture on 64 of them (ours). The counter
// `line_grey` is the grey level (0 to 255, white 255) of the foreground of the cells the
// line crosses, `line_cells` how many of its 24 cells show it.
void thin_line_chafa(benchmark::State& state, ChafaCanvasMode canvas_mode) {
  std::vector<std::uint8_t> rgba(display::screen_width * display::screen_height * 4, 0);
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  for (int y = 0; y < display::screen_height; ++y) {
    for (int k = 0; k < 3; ++k)
      rgba[(static_cast<std::size_t>(y) * display::screen_width + 321) * 4 + k] = 255;
  }
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_canvas_mode(config, canvas_mode);
  chafa_canvas_config_set_geometry(config, 64, 24);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(
      symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_QUAD |
                                            CHAFA_SYMBOL_TAG_SEXTANT | CHAFA_SYMBOL_TAG_SPACE |
                                            CHAFA_SYMBOL_TAG_SOLID));
  chafa_canvas_config_set_symbol_map(config, symbols);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  int grey = 0, cells = 0;
  for (auto _ : state) {
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(),
                                 display::screen_width, display::screen_height,
                                 display::screen_width * 4);
    cells = 0;
    for (int row = 0; row < 24; ++row) {
      int fg = 0, bg = 0;
      chafa_canvas_get_raw_colors_at(canvas, 32, row, &fg, &bg);  // x 321 of 640 in 64 cells
      if (chafa_canvas_get_char_at(canvas, 32, row) != ' ') ++cells;
      if (row == 12) grey = canvas_mode == CHAFA_CANVAS_MODE_TRUECOLOR ? (fg >> 16) & 0xFF : -fg;
    }
  }
  // In 16 colours the counter is minus the colour's index (8 is dark grey, 15 white).
  state.counters["line_grey"] = grey;
  state.counters["line_cells"] = cells;
  chafa_canvas_unref(canvas);
  chafa_symbol_map_unref(symbols);
  chafa_canvas_config_unref(config);
}

void thin_line_hand(benchmark::State& state) {
  display::screen s(80, 24);
  for (int y = 0; y < display::screen_height; ++y) s.pixels[y * display::screen_width + 321] = 15;
  display::symbol_encoder e(1 << 24, display::block_set::sextants);
  e.set_size(80, 24, 0, 0);
  int grey = 0, cells = 0;
  for (auto _ : state) {
    cells = 0;
    for (int row = 0; row < 24; ++row) {
      const display::symbol_look l = e.look(s, 8 + 32, row);
      if (l.ch != U' ') ++cells;
      if (row == 12) grey = display::ega_palette[l.fg].r;
    }
  }
  state.counters["line_grey"] = grey;
  state.counters["line_cells"] = cells;
}

void register_all() {
  const auto ms = benchmark::kMillisecond;
  const auto blocks = static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_QUAD |
                                                   CHAFA_SYMBOL_TAG_SEXTANT |
                                                   CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID);
  benchmark::RegisterBenchmark("sixel/hand/640x480", sixel_or_kitty_hand, false, 110)->Unit(ms);
  benchmark::RegisterBenchmark("sixel/hand/600x450", sixel_or_kitty_hand, false, 100)->Unit(ms);
  benchmark::RegisterBenchmark("sixel/chafa/640x480", chafa_frame, CHAFA_PIXEL_MODE_SIXELS,
                               CHAFA_CANVAS_MODE_TRUECOLOR, 80, 30, 8, 16, blocks,
                               std::vector<const char*>{"TERM=mlterm"})
      ->Unit(ms);
  benchmark::RegisterBenchmark("kitty/hand/640x480", sixel_or_kitty_hand, true, 110)->Unit(ms);
  benchmark::RegisterBenchmark("kitty/chafa/640x480", chafa_frame, CHAFA_PIXEL_MODE_KITTY,
                               CHAFA_CANVAS_MODE_TRUECOLOR, 80, 30, 8, 16, blocks,
                               std::vector<const char*>{"TERM=xterm-kitty", "KITTY_WINDOW_ID=1"})
      ->Unit(ms);
  benchmark::RegisterBenchmark("symbols/hand/quadrants/16", symbols_hand, 16,
                               display::block_set::quadrants)
      ->Unit(ms);
  benchmark::RegisterBenchmark("symbols/hand/sextants/16", symbols_hand, 16,
                               display::block_set::sextants)
      ->Unit(ms);
  benchmark::RegisterBenchmark("symbols/hand/sextants/direct", symbols_hand, 1 << 24,
                               display::block_set::sextants)
      ->Unit(ms);
  benchmark::RegisterBenchmark("symbols/chafa/16", chafa_frame, CHAFA_PIXEL_MODE_SYMBOLS,
                               CHAFA_CANVAS_MODE_INDEXED_16, 64, 24, 8, 16, blocks,
                               std::vector<const char*>{"TERM=xterm-256color"})
      ->Unit(ms);
  benchmark::RegisterBenchmark(
      "symbols/chafa/direct", chafa_frame, CHAFA_PIXEL_MODE_SYMBOLS, CHAFA_CANVAS_MODE_TRUECOLOR,
      64, 24, 8, 16, blocks, std::vector<const char*>{"TERM=xterm-256color", "COLORTERM=truecolor"})
      ->Unit(ms);
  benchmark::RegisterBenchmark("symbols/hand/halves/16", symbols_hand, 16,
                               display::block_set::halves)
      ->Unit(ms);
  benchmark::RegisterBenchmark("half_blocks/hand", half_blocks_hand)->Unit(ms);
  benchmark::RegisterBenchmark("thin_line/hand", thin_line_hand)->Unit(ms);
  benchmark::RegisterBenchmark("thin_line/chafa/16", thin_line_chafa, CHAFA_CANVAS_MODE_INDEXED_16)
      ->Unit(ms);
  benchmark::RegisterBenchmark("thin_line/chafa/direct", thin_line_chafa,
                               CHAFA_CANVAS_MODE_TRUECOLOR)
      ->Unit(ms);
}

}  // namespace
}  // namespace povvesk

int main(int argc, char** argv) {
  povvesk::register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
