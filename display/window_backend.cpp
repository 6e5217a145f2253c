// The window backend, on SDL2: SDL events in, key events out; the core's picture and
// cells out as one texture.
//
// The texture mirrors the screen as composition.h composes it: where a cell is
// written, its glyph in the text colour on colour 0, elsewhere the framebuffer. A
// change to the picture or to a cell only marks its pixels; a refresh composes the
// marked pixels, uploads them and draws the texture scaled by the largest whole factor
// that fits, centred on black (nearest neighbour, so every pixel is a sharp square).
// Refreshes while drawing are paced by frame_pacer.h; a wait for input always
// refreshes first. While a line is typed, the blinking underline of composition.h
// shows the cursor's cell, drawn over the texture, never into it.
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

#include "display/composition.h"
#include "display/console.h"
#include "display/frame_pacer.h"
#include "display/keys.h"
#include "display/line_editor.h"
#include "display/window_font.h"

namespace povvesk::display {

namespace {

using steady = std::chrono::steady_clock;

constexpr int cols = screen_width / glyph_width;    // 80
constexpr int rows = screen_height / glyph_height;  // 30
constexpr std::int64_t refresh_interval_ns = 1'000'000'000 / 60;
constexpr int refresh_share = 19;
constexpr unsigned calls_per_clock_read = 64;
constexpr auto pump_interval = std::chrono::milliseconds(4);
constexpr Uint32 wait_slice_ms = 100;  // how long a wait sleeps before looking at signals

// The key an SDL key stands for, where it is no character typed (those come as text).
named_key key_for_sdl(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return named_key::enter;
    case SDLK_BACKSPACE:
      return named_key::backspace;
    case SDLK_TAB:
      return named_key::tab;
    case SDLK_ESCAPE:
      return named_key::escape;
    case SDLK_UP:
      return named_key::up;
    case SDLK_DOWN:
      return named_key::down;
    case SDLK_LEFT:
      return named_key::left;
    case SDLK_RIGHT:
      return named_key::right;
    case SDLK_HOME:
      return named_key::home;
    case SDLK_END:
      return named_key::end;
    case SDLK_PAGEUP:
      return named_key::page_up;
    case SDLK_PAGEDOWN:
      return named_key::page_down;
    case SDLK_INSERT:
      return named_key::insert;
    case SDLK_DELETE:
      return named_key::del;
    case SDLK_F11:
      return named_key::f11;
    case SDLK_F12:
      return named_key::f12;
    default:
      if (sym >= SDLK_F1 && sym <= SDLK_F10) {
        return static_cast<named_key>(static_cast<int>(named_key::f1) + (sym - SDLK_F1));
      }
      return named_key::none;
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

// Standard error sent to /dev/null while it lives: the video and sound libraries
// complain there when a desktop or a sound card is missing, and the terminal the
// program was started from is not the place for that.
class quiet_stderr {
 public:
  quiet_stderr() : saved_(dup(STDERR_FILENO)) {
    const int null_fd = ::open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
      dup2(null_fd, STDERR_FILENO);
      ::close(null_fd);
    }
  }
  ~quiet_stderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  quiet_stderr(const quiet_stderr&) = delete;
  quiet_stderr& operator=(const quiet_stderr&) = delete;

 private:
  int saved_;
};

}  // namespace

struct window_backend::impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_AudioDeviceID audio = 0;
  bool audio_tried = false;

  std::array<Uint32, colour_count> colours{};  // the palette as texture pixels
  std::vector<Uint32> staging = std::vector<Uint32>(screen_width * screen_height);
  changed_bands pending;      // pixels of the screen not yet in the texture
  screen* scr = nullptr;      // the screen being shown
  bool needs_render = false;  // the window lost its picture (exposed, resized)
  frame_pacer pacer{refresh_interval_ns, refresh_share, calls_per_clock_read};
  steady::time_point last_pump{};
  // The cells as the texture shows them, and the counts of changes of each row then.
  std::array<text_cell, cols * rows> shown_cells{};
  std::array<std::uint64_t, rows> shown_row_changes{};
  bool cursor_shown = false;  // the underline is in the last frame

  std::deque<key_event> keys;  // key events from the window not yet taken
  key_reader codes;
  bool closing = false;  // the window was asked to close: no key will come

  impl() { shown_row_changes.fill(~std::uint64_t{0}); }
  ~impl() { shut(); }

  bool start();
  void shut();

  // Takes the screen's changes: the changed pixels, and the cells that changed since
  // the texture last showed them.
  void take_changes(screen& s) {
    scr = &s;
    if (!s.dirty_pixels.empty()) {
      pending.add(s.dirty_pixels);
      s.dirty_pixels = {};
    }
    if (s.dirty_cells) {
      const int shown_rows = std::min(rows, s.rows);
      const int shown_cols = std::min(cols, s.cols);
      for (int row = 0; row < shown_rows; ++row) {
        if (s.row_changes[row] == shown_row_changes[row]) continue;
        shown_row_changes[row] = s.row_changes[row];
        for (int col = 0; col < shown_cols; ++col) {
          const text_cell& now = s.cell(col, row);
          text_cell& was = shown_cells[row * cols + col];
          if (now.ch == was.ch && now.written == was.written) continue;
          was = now;
          pending.add({col * glyph_width, row * glyph_height, (col + 1) * glyph_width,
                       (row + 1) * glyph_height});
        }
      }
      s.dirty_cells = false;
    }
  }

  // Composes the pending pixels into the texture.
  void upload() {
    if (pending.empty() || !scr) return;
    for (area& a : pending.bands) {
      if (!a.empty()) upload(a);
      a = {};
    }
    pending.any = false;
  }

  void upload(const area& a) {
    compose({scr->pixels.data(), shown_cells.data(), cols, rows, window_font}, a, colours,
            staging.data());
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

  // Whether the cursor's underline is shown at this moment.
  bool cursor_on() const { return scr != nullptr && scr->line_cursor && cursor_lit(pacer.now()); }

  void render() {
    SDL_RenderSetViewport(renderer, nullptr);  // the whole window, whatever its size now
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect dst = frame_rect();
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    cursor_shown = cursor_on();
    if (cursor_shown) {
      const int scale = dst.w / screen_width;
      const rgb c = ega_palette[text_colour];
      SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, 255);
      const area u = cursor_area(scr->cursor_col, scr->cursor_row);
      const SDL_Rect underline{dst.x + u.x0 * scale, dst.y + u.y0 * scale, (u.x1 - u.x0) * scale,
                               (u.y1 - u.y0) * scale};
      SDL_RenderFillRect(renderer, &underline);
    }
  }

  // Whether the screen holds changes the texture does not show yet.
  bool changes() const {
    return scr != nullptr && (!scr->dirty_pixels.empty() || scr->dirty_cells);
  }

  void refresh() {
    const std::int64_t start = pacer.now();
    if (scr != nullptr) take_changes(*scr);
    upload();
    render();
    SDL_RenderPresent(renderer);
    needs_render = false;
    pacer.shown(start, pacer.now());
  }

  void handle(const SDL_Event& e);
  void pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    last_pump = steady::now();
  }

  bool open_audio();
  void flash();
};

bool window_backend::impl::start() {
  // The session catches the stop signals itself; SDL must not turn them into quits.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  quiet_stderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // With no desktop answering, SDL falls back on drivers that show nothing to the user.
  if (!window_driver_usable(SDL_GetCurrentVideoDriver(), std::getenv("SDL_VIDEODRIVER"))) {
    return false;
  }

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

  colours = palette_pixels(16, 8, 0);  // ARGB8888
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
      for (std::size_t i = 0; e.text.text[i] != '\0';)
        keys.push_back(typed(next_utf8(e.text.text, i)));
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode sym = e.key.keysym.sym;
      if ((e.key.keysym.mod & KMOD_CTRL) && sym >= SDLK_a && sym <= SDLK_z) {
        keys.push_back(typed(static_cast<char32_t>(sym - SDLK_a) + 1));  // Ctrl+A is 1
      } else if (const named_key k = key_for_sdl(sym); k != named_key::none) {
        keys.push_back(pressed(k));
      }
      // Every other key, the modifiers alone among them, gives nothing.
      break;
    }
    default:
      break;
  }
}

bool window_backend::impl::open_audio() {
  if (audio_tried) return audio != 0;
  audio_tried = true;
  quiet_stderr quiet;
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
  if (scr != nullptr) take_changes(*scr);
  upload();
  render();
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, 255, 255, 255, 112);
  const SDL_Rect r = frame_rect();
  SDL_RenderFillRect(renderer, &r);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_RenderPresent(renderer);
  SDL_Delay(70);
  refresh();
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
  p.scr = &s;
  // The changes stay in the screen until a frame takes them; while none is due a
  // drawing call costs a count.
  if (!urgent && ((s.dirty_pixels.empty() && !s.dirty_cells) || !p.pacer.due())) return;
  p.refresh();
  // Keep the window answering the desktop while a long drawing goes on; keys that
  // come in wait in the queue for the next read.
  if (!urgent) p.pump();
}

int window_backend::read_key(bool wait) {
  impl& p = *impl_;
  if (p.codes.has_second()) return p.codes.take_second();
  // The first code of the next key event that has one.
  const auto take = [&p] {
    while (!p.keys.empty()) {
      const key_event e = p.keys.front();
      p.keys.pop_front();
      if (const int code = p.codes.first_of(e); code >= 0) return code;
    }
    return key_none;
  };
  if (!wait) {
    if (const int code = take(); code != key_none) return code;
    if (p.closing) return povvesk::key_end;
    const steady::time_point now = steady::now();
    if (now - p.last_pump < pump_interval) return key_none;
    p.pump();
    if (p.needs_render || (p.changes() && p.pacer.overdue())) p.refresh();
    if (const int code = take(); code != key_none) return code;
    return p.closing ? povvesk::key_end : key_none;
  }
  for (;;) {
    if (const int code = take(); code != key_none) return code;
    if (p.closing || stop_signal()) return povvesk::key_end;
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, wait_slice_ms)) {
      p.handle(e);
      p.pump();
    }
    if (p.needs_render || p.changes() || p.cursor_on() != p.cursor_shown) p.refresh();
  }
}

bool window_backend::read_line(std::string& line, line_echo& echo) {
  impl& p = *impl_;
  // The line input takes the keyboard: the second code of a two-code key read
  // before it is not taken as typed.
  p.codes.drop_second();
  line_editor editor(echo);
  for (;;) {
    while (p.keys.empty()) {
      if (p.closing || stop_signal()) return false;
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, wait_slice_ms)) {
        p.handle(e);
        p.pump();
      }
      if (p.needs_render || p.changes() || p.cursor_on() != p.cursor_shown) p.refresh();
    }
    const key_event e = p.keys.front();
    p.keys.pop_front();
    switch (editor.take(e)) {
      case line_editor::state::typing:
        break;
      case line_editor::state::done:
        line = editor.line();
        return true;
      case line_editor::state::ended:
        return false;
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
  if (p.scr != nullptr) p.take_changes(*p.scr);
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
