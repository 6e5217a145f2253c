// The window backend, on SDL2: SDL events in, key events out (sdl_keys.h); the core's
// picture and cells out into the window's own pixels (window_frame.h), with no 3D
// library between: a frame costs about what changed, however large the window.
// Refreshes while drawing are paced by frame_pacer.h; a wait for input always
// refreshes first. While a line is typed, the blinking underline of composition.h
// shows the cursor's cell.
#include "display/window/window_backend.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "display/composition.h"
#include "display/frame_pacer.h"
#include "display/keys.h"
#include "display/line_editor.h"
#include "display/utf8.h"
#include "display/window/desktop.h"
#include "display/window/sdl_keys.h"
#include "display/window/window_frame.h"
#include "display/window_font.h"

namespace povvesk::display {

namespace {

using steady = std::chrono::steady_clock;

constexpr int cols = pixel_text_cols;
constexpr int rows = pixel_text_rows;
constexpr unsigned calls_per_clock_read = 64;
constexpr auto pump_interval = std::chrono::milliseconds(4);
constexpr Uint32 wait_slice_ms = 100;  // how long a wait sleeps before looking at signals

}  // namespace

struct window_backend::impl {
  SDL_Window* window = nullptr;
  SDL_AudioDeviceID audio = 0;
  bool audio_tried = false;

  window_frame pixels;    // the window's pixels and the image behind them
  screen* scr = nullptr;  // the screen being shown
  frame_pacer pacer{frame_interval_ns / 2, frame_share, calls_per_clock_read};
  steady::time_point last_pump{};

  std::deque<key_event> keys;  // key events from the window not yet taken
  key_reader codes;
  bool closing = false;    // the window was asked to close: no key will come
  bool shut_down = false;  // shut has run: SDL is not to be shut down again

  ~impl() { shut(); }

  bool start();
  void shut();

  // Whether the cursor's underline is shown at this moment.
  bool cursor_on() const { return scr != nullptr && scr->line_cursor && cursor_lit(pacer.now()); }

  // Whether the screen holds changes the window does not show yet.
  bool changes() const { return scr != nullptr && scr->changed.any(); }

  // One frame: the screen's changes drawn and shown.
  void refresh() {
    pacer.frame([this] {
      if (pixels.draw(scr)) pixels.show();
    });
  }

  void handle(const SDL_Event& e);
  void pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    last_pump = steady::now();
  }

  // Waits until a key event is queued, keeping the window shown meanwhile (the cursor
  // blinks, an exposed window gets its picture back); false when none can come: the
  // window is closing, or a stop was asked for.
  bool await_key() {
    for (;;) {
      if (!keys.empty()) return true;
      if (closing || stop_signal()) return false;
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, wait_slice_ms)) {
        handle(e);
        pump();
      }
      if (pixels.needs_render || changes() || cursor_on() != pixels.cursor.lit) refresh();
    }
  }

  bool open_audio();
  void flash();
};

bool window_backend::impl::start() {
  // The session catches the stop signals itself; SDL must not turn them into quits.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  quiet_stderr quiet;
  install_x_error_handler();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // With no desktop answering, SDL falls back on drivers that show nothing to the user.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!window_driver_usable(driver, std::getenv("SDL_VIDEODRIVER"))) return false;
  // Where the desktop takes the window's pixels as they are (X11, and memory), SDL
  // would otherwise put a 3D texture between, uploaded whole at every frame.
  if (driver != nullptr &&
      (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "offscreen") == 0)) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }

  // Twice the size where the desktop has room for it and the window's frame.
  int size = 1;
  SDL_Rect desk{};
  if (SDL_GetDisplayUsableBounds(0, &desk) == 0 && desk.w >= 2 * screen_width &&
      desk.h >= 2 * screen_height + 48) {
    size = 2;
  }
  window = SDL_CreateWindow("POV VESK", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            screen_width * size, screen_height * size, SDL_WINDOW_RESIZABLE);
  if (!window) return false;
  SDL_SetWindowMinimumSize(window, screen_width, screen_height);
  pixels.window = window;
  pixels.colours = palette_pixels(16, 8, 0);  // ARGB8888
  std::fill(pixels.image.begin(), pixels.image.end(), pixels.colours[0]);
  if (!pixels.lay_out()) return false;
  SDL_StartTextInput();
  refresh();
  return true;
}

void window_backend::impl::shut() {
  if (shut_down) return;
  shut_down = true;
  if (audio) SDL_CloseAudioDevice(audio);
  if (window) SDL_DestroyWindow(window);
  const bool started = SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0;
  audio = 0;
  window = nullptr;
  pixels.window = nullptr;
  pixels.surface = nullptr;
  if (started) SDL_Quit();
  remove_x_error_handler();
}

void window_backend::impl::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      closing = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) closing = true;
      // A new size is laid out by the next frame; an exposed window gets all of its
      // pixels again.
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) pixels.laid = false;
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESTORED) {
        pixels.needs_render = true;
      }
      break;
    case SDL_TEXTINPUT:
      // Printable characters arrive here, as the desktop's keyboard layout makes them.
      // Bytes that are no character are taken as U+FFFD, as the line editor takes
      // any character beyond ASCII.
      for (std::size_t i = 0; e.text.text[i] != '\0';) {
        char32_t ch = 0;
        if (!next_utf8(e.text.text, i, ch)) ch = 0xFFFD;
        keys.push_back(typed(ch));
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode sym = e.key.keysym.sym;
      if ((e.key.keysym.mod & KMOD_CTRL) && sym == SDLK_c) {
        // Ctrl+C interrupts, as a terminal's Ctrl+C does: no key, and the program ends
        // as SIGINT ends it.
        request_stop(SIGINT);
      } else if ((e.key.keysym.mod & KMOD_CTRL) && sym >= SDLK_a && sym <= SDLK_z) {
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
  if (!pixels.draw(scr) || !pixels.lighten()) return;
  pixels.show();
  SDL_Delay(70);
  // And back: the whole frame again from the image.
  pixels.whole = true;
  pixels.cursor = {};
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
  if (!p.pacer.wants_frame(urgent, s.changed.any())) return;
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
    if (p.pixels.needs_render || (p.changes() && p.pacer.overdue())) p.refresh();
    if (const int code = take(); code != key_none) return code;
    return p.closing ? povvesk::key_end : key_none;
  }
  for (;;) {
    if (const int code = take(); code != key_none) return code;
    if (!p.await_key()) return povvesk::key_end;
  }
}

bool window_backend::read_line(std::string& line, line_echo& echo) {
  impl& p = *impl_;
  return read_edited_line(p.codes, echo, line, [&p](key_event& e) {
    if (!p.await_key()) return false;
    e = p.keys.front();
    p.keys.pop_front();
    return true;
  });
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

}  // namespace povvesk::display
