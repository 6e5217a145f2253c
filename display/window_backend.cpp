// The window keeps one texture that mirrors the framebuffer. Drawing only marks
// pixels as changed; a refresh converts the changed pixels to colours, uploads them
// and draws the texture scaled by the largest whole factor that fits, centred on
// black (nearest neighbour, so every pixel is a sharp square). Refreshes while
// drawing come at most 60 times a second, and less often when a frame is slow to
// show; a wait for input always refreshes first.
//
// Text cells are drawn into the framebuffer itself, so the window shows exactly
// the framebuffer. The placement rewrites the same few blank cells for every
// candidate, so each cell remembers which glyph it last stamped; a rewrite with the
// same glyph costs nothing unless something was drawn over the cell since.
#include "display/window_backend.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "display/console.h"
#include "display/cp437.h"
#include "display/window_font.h"

namespace povvesk::display {

namespace {

using steady = std::chrono::steady_clock;

constexpr int cols = screen_width / glyph_width;    // 80
constexpr int rows = screen_height / glyph_height;  // 30
// While drawing goes on, a frame is shown 1/60 s after the first change since the
// last one, and at least 19 times as long after the last as that one took to show:
// showing the drawing never takes more than a twentieth of the time, however slow
// the desktop is to take a frame. The clock is read only every so many calls, since
// a call comes with every candidate.
constexpr auto refresh_interval = std::chrono::microseconds(1000000 / 60);
constexpr int refresh_share = 19;
constexpr unsigned clock_every = 64;
constexpr auto pump_interval = std::chrono::milliseconds(4);
constexpr Uint32 wait_slice_ms = 100;  // how long a wait sleeps before looking at signals
// What a cell's pixels are known to show: the written cell whose glyph was stamped
// there, or this when they show the picture (or anything not stamped since).
constexpr text_cell not_stamped{0, false};

bool same_cell(const text_cell& a, const text_cell& b) {
  return a.ch == b.ch && a.written == b.written;
}

// The code of a key that has no character: arrows, Home, function keys and so on,
// read as 0 followed by this code. 0 for every other key.
int extended_code(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_UP:
      return 72;
    case SDLK_DOWN:
      return 80;
    case SDLK_LEFT:
      return 75;
    case SDLK_RIGHT:
      return 77;
    case SDLK_HOME:
      return 71;
    case SDLK_END:
      return 79;
    case SDLK_PAGEUP:
      return 73;
    case SDLK_PAGEDOWN:
      return 81;
    case SDLK_INSERT:
      return 82;
    case SDLK_DELETE:
      return 83;
    case SDLK_F11:
      return 133;
    case SDLK_F12:
      return 134;
    default:
      if (sym >= SDLK_F1 && sym <= SDLK_F10) return 59 + (sym - SDLK_F1);
      return 0;
  }
}

// Decodes one UTF-8 character at text[i], advancing i; malformed bytes give U+FFFD.
char32_t next_utf8(const char* text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i++);
  int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  char32_t u = extra == 0 ? lead : lead & (0x3F >> extra);
  for (; extra > 0; --extra) {
    if ((byte(i) & 0xC0) != 0x80) return 0xFFFD;
    u = (u << 6) | (byte(i++) & 0x3F);
  }
  return u;
}

// The eight pixels of each possible glyph row: the text colour where a bit is set
// (the most significant bit leftmost), colour 0 elsewhere.
const std::array<std::array<std::uint8_t, glyph_width>, 256> glyph_rows = [] {
  std::array<std::array<std::uint8_t, glyph_width>, 256> rows_of{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int x = 0; x < glyph_width; ++x) {
      rows_of[bits][x] = (bits << x) & 0x80 ? text_colour : 0;
    }
  }
  return rows_of;
}();

// The changed pixels, kept as one rectangle for each band of 16 rows: drawing spread
// over the screen then costs an upload of about what changed, not of the whole frame.
struct changed_bands {
  std::array<area, rows> bands;
  bool any = false;

  bool empty() const { return !any; }
  void add(const area& a) {
    if (a.empty()) return;
    for (int band = a.y0 / glyph_height; band <= (a.y1 - 1) / glyph_height; ++band) {
      bands[band].add(a.x0, std::max(a.y0, band * glyph_height), a.x1,
                      std::min(a.y1, (band + 1) * glyph_height));
    }
    any = true;
  }
};

}  // namespace

struct window_backend::impl {
  // First, so the check made for every character written is one short step away.
  std::array<text_cell, cols * rows> stamped;  // what each cell's pixels show
  // The last run of cells found showing their glyphs, and the counts of changes to its
  // row and of unstampings when it was: while neither has moved and nothing is drawn,
  // the same run written again shows its glyphs still.
  struct {
    int col0 = -1, col1 = -1, row = -1;
    std::uint64_t row_changes = 0, unstampings = 0;
  } shown_run;
  std::uint64_t unstampings = 0;  // times drawing has left cells not showing their glyphs

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_AudioDeviceID audio = 0;
  bool audio_tried = false;

  std::array<Uint32, colour_count> colours{};  // the palette as texture pixels
  std::vector<Uint32> staging = std::vector<Uint32>(screen_width * screen_height);
  changed_bands pending;              // framebuffer pixels not yet in the texture
  screen* scr = nullptr;              // the screen being shown
  bool needs_render = false;          // the window lost its picture (exposed, resized)
  steady::time_point next_refresh{};  // the earliest time for a refresh while drawing
  bool frame_started = false;         // a change since the last refresh has set next_refresh
  steady::time_point last_pump{};
  unsigned calls_unseen = 0;  // present calls while drawing, counted between clock reads

  std::deque<int> keys;  // key codes read from the window and not yet taken
  bool closing = false;  // the window was asked to close: no key will come

  impl() { stamped.fill(not_stamped); }
  ~impl() { shut(); }

  bool start();
  void shut();

  // Takes the screen's changed area: those pixels must be uploaded, and the cells
  // under them no longer show their stamped glyph.
  void take_changes(screen& s) {
    scr = &s;
    const area& d = s.dirty_pixels;
    if (!d.empty()) {
      ++unstampings;
      for (int row = d.y0 / glyph_height; row <= (d.y1 - 1) / glyph_height; ++row) {
        for (int col = d.x0 / glyph_width; col <= (d.x1 - 1) / glyph_width; ++col) {
          stamped[row * cols + col] = not_stamped;
        }
      }
      pending.add(d);
      s.dirty_pixels = {};
    }
    s.dirty_cells = false;
  }

  // A written cell that may not show its glyph yet: stamps it when it does not.
  [[gnu::noinline]] void cell_changed(screen& s, int col, int row) {
    const text_cell& cell = s.cell(col, row);
    const text_cell shown = stamped[row * cols + col];
    const area& d = s.dirty_pixels;
    const bool drawn_over = !d.empty() && d.x0 < (col + 1) * glyph_width &&
                            col * glyph_width < d.x1 && d.y0 < (row + 1) * glyph_height &&
                            row * glyph_height < d.y1;
    scr = &s;
    if (!cell.written) {
      // A cell emptied by scrolling turns blank where it showed a glyph; where it
      // showed the picture, the picture stays.
      if (shown.written && shown.ch != ' ' && !drawn_over) stamp(s, col, row, ' ');
      return;
    }
    if (same_cell(cell, shown) && !drawn_over) return;
    stamp(s, col, row, cell.ch);
  }

  void stamp(screen& s, int col, int row, int glyph) {
    const std::uint8_t* bits = window_font[glyph];
    std::uint8_t* out = &s.pixels[(row * glyph_height) * screen_width + col * glyph_width];
    for (int y = 0; y < glyph_height; ++y, out += screen_width) {
      std::memcpy(out, glyph_rows[bits[y]].data(), glyph_width);
    }
    stamped[row * cols + col] = {static_cast<unsigned char>(glyph), true};
    pending.add(
        {col * glyph_width, row * glyph_height, (col + 1) * glyph_width, (row + 1) * glyph_height});
  }

  // Copies the pending pixels into the texture.
  void upload() {
    if (pending.empty() || !scr) return;
    for (area& a : pending.bands) {
      if (!a.empty()) upload(a);
      a = {};
    }
    pending.any = false;
  }

  void upload(const area& a) {
    for (int y = a.y0; y < a.y1; ++y) {
      const std::uint8_t* in = &scr->pixels[y * screen_width];
      Uint32* out = &staging[y * screen_width];
      for (int x = a.x0; x < a.x1; ++x) out[x] = colours[in[x] & 15];
    }
    const SDL_Rect rect{a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0};
    SDL_UpdateTexture(texture, &rect, &staging[a.y0 * screen_width + a.x0],
                      screen_width * static_cast<int>(sizeof(Uint32)));
  }

  // Where the framebuffer goes in the window: the largest whole scale that fits
  // (at least 1), centred.
  SDL_Rect frame_rect() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    const int scale = std::max(1, std::min(w / screen_width, h / screen_height));
    return {(w - screen_width * scale) / 2, (h - screen_height * scale) / 2, screen_width * scale,
            screen_height * scale};
  }

  void render() {
    SDL_RenderSetViewport(renderer, nullptr);  // the whole window, whatever its size now
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect dst = frame_rect();
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
  }

  void refresh() {
    const steady::time_point start = steady::now();
    upload();
    render();
    SDL_RenderPresent(renderer);
    needs_render = false;
    const steady::time_point end = steady::now();
    next_refresh =
        end + std::max<steady::duration>(refresh_interval, (end - start) * refresh_share);
    frame_started = false;
  }

  [[gnu::noinline]] void present(screen& s, bool urgent) {
    take_changes(s);
    if (!urgent) {
      if (pending.empty() && !needs_render) return;
      if (!frame_started) {
        // The first change after a quiet spell shows a frame later, with what follows.
        next_refresh = std::max(next_refresh, steady::now() + refresh_interval);
        frame_started = true;
        return;
      }
      if (++calls_unseen % clock_every != 0 || steady::now() < next_refresh) return;
    }
    refresh();
    // Keep the window answering the desktop while a long drawing goes on; keys that
    // come in wait in the queue for the next read.
    if (!urgent) pump();
  }

  void handle(const SDL_Event& e);
  void pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    last_pump = steady::now();
  }

  void push_byte(int code) { keys.push_back(code); }
  void push_extended(int code) {
    keys.push_back(0);
    keys.push_back(code);
  }

  bool open_audio();
  bool open_audio_device();
  void flash();
};

bool window_backend::impl::start() {
  // The session catches the stop signals itself; SDL must not turn them into quits.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;

  // Twice the size where the desktop has room for it and the window's frame.
  int scale = 1;
  SDL_Rect desk{};
  if (SDL_GetDisplayUsableBounds(0, &desk) == 0 && desk.w >= 2 * screen_width &&
      desk.h >= 2 * screen_height + 48) {
    scale = 2;
  }
  window = SDL_CreateWindow("POV VESK", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            screen_width * scale, screen_height * scale, SDL_WINDOW_RESIZABLE);
  if (!window) return false;
  SDL_SetWindowMinimumSize(window, screen_width, screen_height);
  renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) return false;
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              screen_width, screen_height);
  if (!texture) return false;
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);

  for (int i = 0; i < colour_count; ++i) {
    const rgb c = ega_palette[i];
    colours[i] = 0xFF000000u | Uint32{c.r} << 16 | Uint32{c.g} << 8 | Uint32{c.b};
  }
  std::fill(staging.begin(), staging.end(), colours[0]);
  SDL_UpdateTexture(texture, nullptr, staging.data(),
                    screen_width * static_cast<int>(sizeof(Uint32)));
  SDL_StartTextInput();
  refresh();
  return true;
}

void window_backend::impl::shut() {
  if (audio) SDL_CloseAudioDevice(audio);
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  const bool started = SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0;
  audio = 0;
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
  if (started) SDL_Quit();
}

void window_backend::impl::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      closing = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) closing = true;
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESTORED) {
        needs_render = true;
      }
      break;
    case SDL_TEXTINPUT:
      // Printable characters arrive here, as the desktop's keyboard layout makes them.
      for (std::size_t i = 0; e.text.text[i] != '\0';) {
        const int b = cp437_byte(next_utf8(e.text.text, i));
        if (b >= 0) push_byte(b);
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode sym = e.key.keysym.sym;
      const Uint16 mod = e.key.keysym.mod;
      if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) {
        push_byte(13);
      } else if (sym == SDLK_BACKSPACE) {
        push_byte(8);
      } else if (sym == SDLK_TAB) {
        push_byte(9);
      } else if (sym == SDLK_ESCAPE) {
        push_byte(27);
      } else if ((mod & KMOD_CTRL) && sym >= SDLK_a && sym <= SDLK_z) {
        push_byte(static_cast<int>(sym - SDLK_a) + 1);  // Ctrl+A is 1, as on a PC
      } else if (const int code = extended_code(sym)) {
        push_extended(code);
      }
      // Every other key, the modifiers alone among them, gives no code.
      break;
    }
    default:
      break;
  }
}

bool window_backend::impl::open_audio() {
  if (audio_tried) return audio != 0;
  audio_tried = true;
  // Sound libraries complain on standard error when there is no sound card; the
  // terminal the program was started from is not the place for that.
  const int saved_stderr = dup(STDERR_FILENO);
  const int null_fd = ::open("/dev/null", O_WRONLY);
  if (null_fd >= 0) dup2(null_fd, STDERR_FILENO);
  const bool ok = open_audio_device();
  if (saved_stderr >= 0) {
    dup2(saved_stderr, STDERR_FILENO);
    ::close(saved_stderr);
  }
  if (null_fd >= 0) ::close(null_fd);
  return ok;
}

bool window_backend::impl::open_audio_device() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = 22050;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  SDL_AudioSpec have{};
  audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!audio) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(audio, 0);
  return true;
}

void window_backend::impl::flash() {
  upload();
  render();
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, 255, 255, 255, 112);
  const SDL_Rect r = frame_rect();
  SDL_RenderFillRect(renderer, &r);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_RenderPresent(renderer);
  SDL_Delay(70);
  render();
  SDL_RenderPresent(renderer);
  next_refresh = steady::now() + refresh_interval;
}

bool window_backend::desktop_present() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

std::unique_ptr<window_backend> window_backend::open() {
  auto p = std::make_unique<impl>();
  if (!p->start()) return nullptr;  // the impl's destructor shuts SDL down again
  return std::unique_ptr<window_backend>(new window_backend(std::move(p)));
}

window_backend::window_backend(std::unique_ptr<impl> p) : impl_(std::move(p)) {}

window_backend::~window_backend() = default;

int window_backend::text_cols() const {
  return cols;
}
int window_backend::text_rows() const {
  return rows;
}

void window_backend::present(screen& s, bool urgent) {
  impl& p = *impl_;
  // The usual case, once for every candidate: nothing new was drawn, and a frame is
  // not due (or the clock is not read on this call).
  if (!urgent && s.dirty_pixels.empty() &&
      ((p.pending.empty() && !p.needs_render) ||
       (p.frame_started && ++p.calls_unseen % clock_every != 0))) {
    return;
  }
  p.present(s, urgent);
}

void window_backend::cell_written(screen& s, int col, int row) {
  const int i = row * cols + col;
  // The usual case, millions of times in a placement: the cell shows this glyph
  // already. Kept to a few loads, with the rest out of line.
  if (same_cell(s.cells[i], impl_->stamped[i]) && s.dirty_pixels.empty()) return;
  impl_->cell_changed(s, col, row);
}

void window_backend::cells_written(screen& s, int col0, int col1, int row) {
  // As cell_written on each in turn, which leaves the dirty pixels as they are.
  impl& p = *impl_;
  const bool drawn = !s.dirty_pixels.empty();
  auto& last = p.shown_run;
  if (!drawn && last.col0 == col0 && last.col1 == col1 && last.row == row &&
      last.row_changes == s.row_changes[row] && last.unstampings == p.unstampings) {
    return;  // the placement's blanking of row 3, candidate after candidate
  }
  for (int col = col0; col < col1; ++col) window_backend::cell_written(s, col, row);
  if (!drawn) last = {col0, col1, row, s.row_changes[row], p.unstampings};
}

int window_backend::read_key(bool wait) {
  impl& p = *impl_;
  const auto take = [&p] {
    const int k = p.keys.front();
    p.keys.pop_front();
    return k;
  };
  if (!wait) {
    if (!p.keys.empty()) return take();
    if (p.closing) return povvesk::key_end;
    const steady::time_point now = steady::now();
    if (now - p.last_pump < pump_interval) return key_none;
    p.pump();
    if (p.needs_render || (!p.pending.empty() && now >= p.next_refresh)) {
      p.refresh();
    }
    if (!p.keys.empty()) return take();
    return p.closing ? povvesk::key_end : key_none;
  }
  for (;;) {
    if (!p.keys.empty()) return take();
    if (p.closing || stop_signal()) return povvesk::key_end;
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, wait_slice_ms)) {
      p.handle(e);
      p.pump();
    }
    if (p.needs_render || !p.pending.empty()) p.refresh();
  }
}

bool window_backend::read_line(std::string& line, line_echo& echo) {
  line.clear();
  for (;;) {
    const int key = read_key(true);
    if (key == povvesk::key_end) return false;
    if (key == 13) return true;
    if (key == 0) {
      read_key(true);  // the second code of a key without a character: not text
    } else if (key == 8) {
      if (!line.empty()) {
        line.pop_back();
        echo.erase();
      }
    } else if (key >= 32) {
      line.push_back(static_cast<char>(key));
      echo.put(static_cast<unsigned char>(key));
    }
  }
}

void window_backend::bell() {
  impl& p = *impl_;
  if (!p.open_audio()) {
    p.flash();
    return;
  }
  // A short square-wave beep, 880 Hz for an eighth of a second.
  constexpr int rate = 22050;
  std::vector<Sint16> tone(rate / 8);
  for (std::size_t i = 0; i < tone.size(); ++i) {
    tone[i] = (i * 880 * 2 / rate) % 2 ? 3000 : -3000;
  }
  SDL_ClearQueuedAudio(p.audio);
  SDL_QueueAudio(p.audio, tone.data(), static_cast<Uint32>(tone.size() * sizeof(Sint16)));
}

void window_backend::close() {
  impl_->shut();
}

window_backend::image window_backend::shown() {
  impl& p = *impl_;
  image out;
  if (!p.renderer) return out;
  p.upload();
  p.render();
  SDL_GetRendererOutputSize(p.renderer, &out.width, &out.height);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(out.width) * out.height * 3);
  if (SDL_RenderReadPixels(p.renderer, nullptr, SDL_PIXELFORMAT_RGB24, bytes.data(),
                           out.width * 3) != 0) {
    return {};
  }
  SDL_RenderPresent(p.renderer);
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    out.pixels[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
  }
  return out;
}

}  // namespace povvesk::display
