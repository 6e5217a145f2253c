// The window backend, on SDL2: SDL events in, key events out; the core's picture and
// cells out into the window's own pixels.
//
// An image of the screen mirrors it as composition.h composes it: where a cell is
// written, its glyph in the text colour on colour 0, elsewhere the framebuffer. A
// change to the picture or to a cell only marks its pixels; a refresh composes the
// marked pixels into the image, copies them scaled by the largest whole factor that
// fits into the window's pixels (centred on black; every pixel a sharp square) and
// hands the desktop only the rectangles that changed. No 3D library takes part: a
// frame costs about what changed, however large the window. Refreshes while drawing
// are paced by frame_pacer.h; a wait for input always refreshes first. While a line
// is typed, the blinking underline of composition.h shows the cursor's cell, drawn
// into the window's pixels, never into the image.
#include "display/window_backend.h"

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
#include "display/console.h"
#include "display/frame_pacer.h"
#include "display/keys.h"
#include "display/line_editor.h"
#include "display/utf8.h"
#include "display/window_font.h"

#ifdef POVVESK_X11_ERRORS
// Last: Xlib's macros (None, Status, Bool, ...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace povvesk::display {

namespace {

using steady = std::chrono::steady_clock;

constexpr int cols = pixel_text_cols;
constexpr int rows = pixel_text_rows;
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

#ifdef POVVESK_X11_ERRORS
// SDL wakes its own wait for events by sending a message to its window on a second X
// connection, whose replies and errors it never reads. A message that the X server
// handles only after the window is gone (a busy machine or server) fails with
// BadWindow; SDL reads that error when it closes the connection, and Xlib's default
// handler would end the program there, with status 1 and in the middle of SDL's
// shutdown. That one error is harmless and ignored; every other one goes to the
// handler that was there before, as it would have.
XErrorHandler previous_x_handler = nullptr;
bool x_handler_installed = false;

//
// Any other error, or a lost connection, would have Xlib print its own report of the
// failed request and end the program: it ends so still, with status 1 and the output
// file as it was (it is written only whole, at W), but says in one line what happened.
int on_x_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  char text[160] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  if (error->error_code == BadWindow) {
    std::fprintf(stderr, "povvesk: the window was closed by another program (X error: %s)\n", text);
  } else {
    std::fprintf(stderr, "povvesk: the X server refused the window's request (X error: %s)\n",
                 text);
  }
  // At once: Xlib holds the connection's lock here, and SDL's way out would wait for it.
  _exit(1);
}

int on_x_io_error(Display* display) {
  std::fprintf(stderr, "povvesk: the connection to the X display %s was lost\n",
               DisplayString(display));
  _exit(1);
}

// Installed before SDL's video starts, so that SDL, which puts back the handler it
// found when it closes its connections, leaves this one in place for that moment.
void install_x_error_handler() {
  if (x_handler_installed) return;
  previous_x_handler = XSetErrorHandler(on_x_error);
  XSetIOErrorHandler(on_x_io_error);
  x_handler_installed = true;
}

// After SDL has closed its connections: the handler that was there before.
void remove_x_error_handler() {
  if (!x_handler_installed) return;
  XSetErrorHandler(previous_x_handler);
  XSetIOErrorHandler(nullptr);
  x_handler_installed = false;
}
#else
void install_x_error_handler() {}
void remove_x_error_handler() {}
#endif

}  // namespace

struct window_backend::impl {
  SDL_Window* window = nullptr;
  SDL_AudioDeviceID audio = 0;
  bool audio_tried = false;

  std::array<Uint32, colour_count> colours{};  // the palette as image pixels (ARGB8888)
  std::vector<Uint32> image = std::vector<Uint32>(screen_width * screen_height);
  changed_bands pending;  // pixels of the screen not yet in the image
  screen* scr = nullptr;  // the screen being shown
  // The window's pixels as laid out: the surface, where the image goes in it and at
  // what scale. A surface of another size (the window was resized) is laid out again.
  SDL_Surface* surface = nullptr;
  bool laid = false;  // false from a change of the window's size to the next layout
  int laid_w = 0, laid_h = 0;
  SDL_Rect frame{};
  int scale = 1;
  bool direct = false;              // the surface's pixels are the image's (XRGB or ARGB)
  std::vector<Uint32> scaled_row;   // one row scaled, for a surface of another format
  std::vector<SDL_Rect> to_update;  // the window's rectangles changed since the last frame
  bool needs_render = false;        // the window lost its picture (exposed)
  bool whole = false;               // the whole image is to be put into the window's pixels
  frame_pacer pacer{frame_interval_ns / 2, frame_share, calls_per_clock_read};
  steady::time_point last_pump{};
  underline_shown cursor;  // the underline as it is in the window's pixels

  std::deque<key_event> keys;  // key events from the window not yet taken
  key_reader codes;
  bool closing = false;    // the window was asked to close: no key will come
  bool shut_down = false;  // shut has run: SDL is not to be shut down again

  ~impl() { shut(); }

  bool start();
  void shut();

  // Takes the screen's changes into the pixels to compose: the changed pixels, and the
  // band of each row in which a cell changed.
  void take_changes(screen& s) {
    scr = &s;
    for_each_changed_area(s.changed.take(), std::min(rows, s.rows),
                          [this](const area& a, bool) { pending.add(a); });
  }

  // The window's pixels, laid out for their size: false when the window has none. A
  // new layout is black around the frame, and the whole image is to be put in it.
  bool lay_out() {
    SDL_Surface* now = SDL_GetWindowSurface(window);
    if (now == nullptr) return false;
    if (laid && now == surface && now->w == laid_w && now->h == laid_h) return true;
    surface = now;
    laid = true;
    laid_w = now->w;
    laid_h = now->h;
    scale = std::max(1, std::min(now->w / screen_width, now->h / screen_height));
    frame = {(now->w - screen_width * scale) / 2, (now->h - screen_height * scale) / 2,
             screen_width * scale, screen_height * scale};
    const Uint32 format = now->format->format;
    direct = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
    scaled_row.resize(static_cast<std::size_t>(frame.w));
    SDL_FillRect(now, nullptr, SDL_MapRGB(now->format, 0, 0, 0));
    to_update.assign(1, SDL_Rect{0, 0, now->w, now->h});
    cursor = {};
    whole = true;
    return true;
  }

  // Copies area `a` of the image into the window's pixels, scaled.
  void put(const area& a) {
    if (a.empty()) return;
    const int w = (a.x1 - a.x0) * scale;
    auto* base = static_cast<std::uint8_t*>(surface->pixels);
    for (int y = a.y0; y < a.y1; ++y) {
      const Uint32* from = &image[static_cast<std::size_t>(y) * screen_width + a.x0];
      std::uint8_t* first = base + static_cast<std::size_t>(frame.y + y * scale) * surface->pitch;
      if (direct) {
        Uint32* to = reinterpret_cast<Uint32*>(first) + frame.x + a.x0 * scale;
        if (scale == 1) {
          std::memcpy(to, from, static_cast<std::size_t>(w) * sizeof(Uint32));
        } else {
          for (int x = 0; x < a.x1 - a.x0; ++x) std::fill_n(to + x * scale, scale, from[x]);
        }
      } else {
        for (int x = 0; x < a.x1 - a.x0; ++x) {
          std::fill_n(&scaled_row[static_cast<std::size_t>(x) * scale], scale, from[x]);
        }
        SDL_ConvertPixels(
            w, 1, SDL_PIXELFORMAT_ARGB8888, scaled_row.data(), w * 4, surface->format->format,
            first + (frame.x + a.x0 * scale) * surface->format->BytesPerPixel, surface->pitch);
      }
      // The other rows of this one's scaled copy.
      const std::size_t offset =
          static_cast<std::size_t>(frame.x + a.x0 * scale) * surface->format->BytesPerPixel;
      for (int k = 1; k < scale; ++k) {
        std::memcpy(first + static_cast<std::size_t>(k) * surface->pitch + offset, first + offset,
                    static_cast<std::size_t>(w) * surface->format->BytesPerPixel);
      }
    }
    to_update.push_back(window_rect(a));
  }

  SDL_Rect window_rect(const area& a) const {
    return {frame.x + a.x0 * scale, frame.y + a.y0 * scale, (a.x1 - a.x0) * scale,
            (a.y1 - a.y0) * scale};
  }

  // Composes the pending pixels into the image and the window's pixels.
  void upload() {
    if (pending.empty() || !scr) return;
    for (area& a : pending.bands) {
      if (!a.empty()) {
        compose({scr->pixels.data(), scr->cells.data(), scr->cols, scr->rows, window_font}, a,
                colours, image.data());
        put(a);
      }
      a = {};
    }
    pending.any = false;
  }

  // Whether the cursor's underline is shown at this moment.
  bool cursor_on() const { return scr != nullptr && scr->line_cursor && cursor_lit(pacer.now()); }

  // Brings the window's pixels up to the screen: the changes, and the cursor as it is
  // now. False when the window has no pixels.
  bool draw() {
    if (!lay_out()) return false;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    // The cell under the underline is shown again from the image; the underline goes
    // where the cursor is now, over everything that changed.
    if (whole) put({0, 0, screen_width, screen_height});
    whole = false;
    if (cursor.lit) put(cursor.at());
    cursor.show(false, 0, 0);
    if (scr != nullptr) take_changes(*scr);
    upload();
    if (cursor_on()) {
      const area u = cursor_area(scr->cursor_col, scr->cursor_row);
      if (u.x1 <= screen_width && u.y1 <= screen_height) {
        SDL_Rect r = window_rect(u);
        const rgb c = ega_palette[text_colour];
        SDL_FillRect(surface, &r, SDL_MapRGB(surface->format, c.r, c.g, c.b));
        to_update.push_back(r);
        cursor.show(true, scr->cursor_col, scr->cursor_row);
      }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
  }

  // Hands the desktop the changed rectangles (all of the window when it lost its
  // picture).
  void show() {
    if (needs_render && surface != nullptr)
      to_update.assign(1, SDL_Rect{0, 0, surface->w, surface->h});
    if (!to_update.empty()) {
      SDL_UpdateWindowSurfaceRects(window, to_update.data(), static_cast<int>(to_update.size()));
    }
    to_update.clear();
    needs_render = false;
  }

  // Whether the screen holds changes the window does not show yet.
  bool changes() const { return scr != nullptr && scr->changed.any(); }

  // One frame: the screen's changes drawn and shown.
  void refresh() {
    pacer.frame([this] {
      if (draw()) show();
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
      if (needs_render || changes() || cursor_on() != cursor.lit) refresh();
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
  colours = palette_pixels(16, 8, 0);  // ARGB8888
  std::fill(image.begin(), image.end(), colours[0]);
  if (!lay_out()) return false;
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
  surface = nullptr;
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
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) laid = false;
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESTORED) {
        needs_render = true;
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
  if (!draw()) return;
  // The frame a moment lighter: each colour a little less than halfway to white.
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  const int bytes = surface->format->BytesPerPixel;
  auto* base = static_cast<std::uint8_t*>(surface->pixels);
  for (int y = frame.y; y < frame.y + frame.h; ++y) {
    std::uint8_t* p = base + static_cast<std::size_t>(y) * surface->pitch + frame.x * bytes;
    for (int x = 0; x < frame.w; ++x, p += bytes) {
      Uint32 pixel = 0;
      std::memcpy(&pixel, p, static_cast<std::size_t>(bytes));
      Uint8 r = 0, g = 0, b = 0;
      SDL_GetRGB(pixel, surface->format, &r, &g, &b);
      const auto lighter = [](Uint8 v) { return static_cast<Uint8>(v + (255 - v) * 112 / 255); };
      pixel = SDL_MapRGB(surface->format, lighter(r), lighter(g), lighter(b));
      std::memcpy(p, &pixel, static_cast<std::size_t>(bytes));
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  to_update.push_back(frame);
  show();
  SDL_Delay(70);
  // And back: the whole frame again from the image.
  whole = true;
  cursor = {};
  refresh();
}

bool window_driver_usable(const char* driver, const char* asked) {
  if (driver == nullptr) return false;
  const std::string name = driver;
  if (name == "x11" || name == "wayland") return true;
  if (asked == nullptr) return false;
  // The caller named the driver: a comma-separated list, compared without case.
  const std::string list = asked;
  for (std::size_t at = 0; at <= list.size();) {
    std::size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(at, end - at);
    if (entry.size() == name.size() &&
        std::equal(entry.begin(), entry.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      return true;
    }
    at = end + 1;
  }
  return false;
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
    if (p.needs_render || (p.changes() && p.pacer.overdue())) p.refresh();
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
