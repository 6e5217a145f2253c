// The page side (web/library.js) holds the canvas, the text rows and the queue of
// keys; this side turns the screen into an image and the page's key names into key
// codes. The program cannot block the browser: a wait for a key gives control back
// to the page until one comes, and the placement's keyboard polls give the page a
// turn about 30 times a second; drawing sends frames at the same pace, which the
// browser paints at its next turn. The clock is read only every so many calls, since
// a call comes with every candidate.
#include "display/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "display/cp437.h"
#include "display/window_font.h"

// The page's side, in web/library.js.
extern "C" {
// Shows the area [x0, x1) x [y0, y1) of the RGBA image of the whole screen, the text
// rows (UTF-8, one line each) when `text` is not null, and a cursor at the cell given
// when `typing` is non-zero.
void povvesk_page_show(const std::uint8_t* rgba, int x0, int y0, int x1, int y1, const char* text,
                       int cursor_col, int cursor_row, int typing);
// Takes the next key from the page's queue: its DOM key name (UTF-8) into `name`,
// and 1 when Ctrl was held, 0 when not; -1 when no key is waiting.
int povvesk_page_key(char* name, int size);
// Returns when a key is waiting (the page runs meanwhile).
void povvesk_page_wait_key();
// Gives the page one turn of its event loop.
void povvesk_page_yield();
void povvesk_page_bell();
}

namespace povvesk::display {

namespace {

constexpr int cols = screen_width / glyph_width;    // 80
constexpr int rows = screen_height / glyph_height;  // 30
constexpr double frame_ms = 1000.0 / 30;
constexpr unsigned clock_every = 64;

// The code of a key that has no character (arrows, Home, function keys and so on),
// read as 0 followed by this code; 0 for every other key name.
int extended_code(const std::string& name) {
  static const struct {
    const char* name;
    int code;
  } table[] = {{"ArrowUp", 72}, {"ArrowDown", 80}, {"ArrowLeft", 75}, {"ArrowRight", 77},
               {"Home", 71},    {"End", 79},       {"PageUp", 73},    {"PageDown", 81},
               {"Insert", 82},  {"Delete", 83},    {"F1", 59},        {"F2", 60},
               {"F3", 61},      {"F4", 62},        {"F5", 63},        {"F6", 64},
               {"F7", 65},      {"F8", 66},        {"F9", 67},        {"F10", 68},
               {"F11", 133},    {"F12", 134}};
  for (const auto& entry : table) {
    if (name == entry.name) return entry.code;
  }
  return 0;
}

// Decodes a string that holds one UTF-8 character; -1 when it holds anything else.
long one_character(const std::string& s) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  if (s.empty()) return -1;
  const unsigned char lead = byte(0);
  const std::size_t extra = lead < 0x80    ? 0
                            : lead >= 0xF0 ? 3
                            : lead >= 0xE0 ? 2
                            : lead >= 0xC0 ? 1
                                           : 9;
  if (s.size() != extra + 1) return -1;
  long u = extra == 0 ? lead : lead & (0x3F >> extra);
  for (std::size_t k = 1; k <= extra; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return -1;
    u = (u << 6) | (byte(k) & 0x3F);
  }
  return u;
}

void append_utf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

class web_backend final : public backend {
 public:
  web_backend() {
    for (int i = 0; i < colour_count; ++i) {
      const rgb c = ega_palette[i];
      // ImageData's byte order: red, green, blue, alpha.
      colours_[i] = 0xFF000000u | std::uint32_t{c.b} << 16 | std::uint32_t{c.g} << 8 | c.r;
    }
  }

  int text_cols() const override { return cols; }
  int text_rows() const override { return rows; }

  void present(screen& s, bool urgent) override {
    if (!urgent) {
      if (s.dirty_pixels.empty() && !s.dirty_cells && !unshown_) return;
      unshown_ = true;
      if (++calls_ % clock_every != 0 || emscripten_get_now() < next_frame_) return;
    }
    show(s);
  }

  int read_key(bool wait) override {
    for (;;) {
      if (const int key = next_key(); key != key_none) return key;
      if (!wait) {
        // A poll during drawing: the page gets its turn when a frame is due, so a key
        // pressed meanwhile is seen at a later poll.
        if (++calls_ % clock_every == 0 && emscripten_get_now() >= next_frame_) {
          if (unshown_ && shown_) show(*shown_);
          povvesk_page_yield();
          next_frame_ = emscripten_get_now() + frame_ms;
          continue;
        }
        return key_none;
      }
      povvesk_page_wait_key();
    }
  }

  bool read_line(std::string& line, line_echo& echo) override {
    line.clear();
    typing_ = true;
    if (shown_) show(*shown_);
    for (;;) {
      const int key = read_key(true);
      if (key == 13) break;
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
    typing_ = false;
    return true;
  }

  void bell() override { povvesk_page_bell(); }
  void close() override {
    typing_ = false;
    if (shown_) show(*shown_);
    shown_ = nullptr;
  }

 private:
  // The screen as the page shows it: the picture, and each written cell's glyph in
  // the text colour on colour 0 over it. Only what changed since the last frame is
  // made again: the drawn area and the bands of the rows whose cells changed.
  void show(screen& s) {
    shown_ = &s;
    area changed = s.dirty_pixels;
    bool cells = text_.empty();
    if (row_changes_.size() != s.row_changes.size()) {
      row_changes_.assign(s.row_changes.size(), ~std::uint64_t{0});
    }
    for (int row = 0; row < rows; ++row) {
      if (row_changes_[row] == s.row_changes[row]) continue;
      row_changes_[row] = s.row_changes[row];
      changed.add(0, row * glyph_height, screen_width, (row + 1) * glyph_height);
      cells = true;
    }
    if (!changed.empty()) compose(s, changed);
    if (cells) make_text(s);
    povvesk_page_show(reinterpret_cast<const std::uint8_t*>(image_.data()), changed.x0, changed.y0,
                      changed.x1, changed.y1, cells ? text_.c_str() : nullptr, s.cursor_col,
                      s.cursor_row, typing_);
    s.dirty_pixels = {};
    s.dirty_cells = false;
    unshown_ = false;
    next_frame_ = emscripten_get_now() + frame_ms;
  }

  void compose(const screen& s, area& a) {
    a.x0 = std::max(a.x0, 0);
    a.y0 = std::max(a.y0, 0);
    a.x1 = std::min(a.x1, screen_width);
    a.y1 = std::min(a.y1, screen_height);
    for (int y = a.y0; y < a.y1; ++y) {
      const std::uint8_t* in = &s.pixels[y * screen_width];
      std::uint32_t* out = &image_[y * screen_width];
      for (int x = a.x0; x < a.x1; ++x) out[x] = colours_[in[x] & 15];
    }
    for (int row = a.y0 / glyph_height; row <= (a.y1 - 1) / glyph_height; ++row) {
      for (int col = a.x0 / glyph_width; col <= (a.x1 - 1) / glyph_width; ++col) {
        const text_cell& cell = s.cell(col, row);
        if (!cell.written) continue;
        const std::uint8_t* bits = window_font[cell.ch];
        std::uint32_t* out = &image_[(row * glyph_height) * screen_width + col * glyph_width];
        for (int y = 0; y < glyph_height; ++y, out += screen_width) {
          for (int x = 0; x < glyph_width; ++x) {
            out[x] = colours_[(bits[y] << x) & 0x80 ? text_colour : 0];
          }
        }
      }
    }
    // Whole cells were drawn: the area the page must take grows to them.
    a.x0 = a.x0 / glyph_width * glyph_width;
    a.y0 = a.y0 / glyph_height * glyph_height;
    a.x1 = std::min(screen_width, (a.x1 + glyph_width - 1) / glyph_width * glyph_width);
    a.y1 = std::min(screen_height, (a.y1 + glyph_height - 1) / glyph_height * glyph_height);
  }

  // The text rows for the page, one line each, without their trailing blanks.
  void make_text(const screen& s) {
    text_.clear();
    for (int row = 0; row < rows; ++row) {
      const std::size_t start = text_.size();
      std::size_t end = start;
      for (int col = 0; col < cols; ++col) {
        const text_cell& cell = s.cell(col, row);
        const bool shown = cell.written && cell.ch != 0 && cell.ch != ' ';
        append_utf8(text_, shown ? cp437[cell.ch] : U' ');
        if (shown) end = text_.size();
      }
      text_.resize(end);
      text_ += '\n';
    }
  }

  // The next key code from the page, or key_none.
  int next_key() {
    while (keys_.empty()) {
      char name[64];
      const int ctrl = povvesk_page_key(name, sizeof name);
      if (ctrl < 0) return key_none;
      translate(name, ctrl != 0);
    }
    const int key = keys_.front();
    keys_.pop_front();
    return key;
  }

  // Turns a DOM key name into the codes the keyboard gives; keys without a code (the
  // modifiers alone among them) give none.
  void translate(const std::string& name, bool ctrl) {
    if (name == "Enter") {
      keys_.push_back(13);
    } else if (name == "Backspace") {
      keys_.push_back(8);
    } else if (name == "Tab") {
      keys_.push_back(9);
    } else if (name == "Escape") {
      keys_.push_back(27);
    } else if (ctrl && name.size() == 1 && ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z')) {
      keys_.push_back((name[0] | 0x20) - 'a' + 1);  // Ctrl+A is 1, as on a PC
    } else if (const int code = extended_code(name)) {
      keys_.push_back(0);
      keys_.push_back(code);
    } else if (const long u = one_character(name); u >= 0) {
      const int b = cp437_byte(static_cast<char32_t>(u));
      if (b > 0) keys_.push_back(b);
    }
  }

  std::array<std::uint32_t, colour_count> colours_{};
  std::vector<std::uint32_t> image_ = std::vector<std::uint32_t>(screen_width * screen_height);
  std::string text_;
  std::vector<std::uint64_t> row_changes_;  // the rows' change counts when last shown
  std::deque<int> keys_;
  screen* shown_ = nullptr;
  bool unshown_ = false;  // something changed since the last frame shown
  bool typing_ = false;   // a line is being typed: the page shows a cursor
  unsigned calls_ = 0;
  double next_frame_ = 0;
};

}  // namespace

std::unique_ptr<backend> open_web_backend() {
  return std::make_unique<web_backend>();
}

}  // namespace povvesk::display
