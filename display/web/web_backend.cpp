// The page side (web/library.js) holds the canvas, the text rows and the queue of
// keys; this side turns the page's key names into key events (keys.h), edits lines
// with the line editor (line_editor.h) and composes the screen into an image as the
// window does (composition.h), cursor included. The program cannot block the
// browser: a wait for a key gives control back to the page until one comes (or the
// cursor blinks), and the placement's keyboard polls give the page a turn about 30
// times a second, the first an interval after the program took over from the page.
// Frames while drawing are paced by frame_pacer.h; the page draws what they changed
// at the browser's next frame.
#include "display/web/web_backend.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "display/composition.h"
#include "display/cp437.h"
#include "display/frame_pacer.h"
#include "display/keys.h"
#include "display/line_editor.h"
#include "display/utf8.h"
#include "display/window_font.h"

// The page's side, in web/library.js.
extern "C" {
// Shows the area [x0, x1) x [y0, y1) of the RGBA image of the whole screen, and the
// text rows (UTF-8, one line each) when `text` is not null: at the browser's next
// frame, which takes the image as it stands then, or at once when `now` is not 0.
void povvesk_page_show(const std::uint8_t* rgba, int x0, int y0, int x1, int y1, const char* text,
                       int now);
// Takes the next key from the page's queue: its DOM key name (UTF-8) into `name`,
// and 1 when Ctrl was held, 0 when not; -1 when no key is waiting.
int povvesk_page_key(char* name, int size);
// Returns when a key is waiting, or after `ms` milliseconds when `ms` is not negative
// (the page runs meanwhile).
void povvesk_page_wait_key(int ms);
// Gives the page one turn of its event loop.
void povvesk_page_yield();
// Tells the page what the program waits for: 0 nothing, 1 one key, 2 a line.
void povvesk_page_waiting(int what);
void povvesk_page_bell();
}

namespace povvesk::display {

namespace {

constexpr int cols = pixel_text_cols;
constexpr int rows = pixel_text_rows;
constexpr unsigned calls_per_clock_read = 64;
constexpr std::int64_t turn_interval_ns = 1'000'000'000 / 30;

// The key a DOM key name stands for, where it is no character typed.
named_key key_for_name(const std::string& name) {
  static const struct {
    const char* name;
    named_key key;
  } table[] = {
      {"Enter", named_key::enter},    {"Backspace", named_key::backspace},
      {"Tab", named_key::tab},        {"Escape", named_key::escape},
      {"ArrowUp", named_key::up},     {"ArrowDown", named_key::down},
      {"ArrowLeft", named_key::left}, {"ArrowRight", named_key::right},
      {"Home", named_key::home},      {"End", named_key::end},
      {"PageUp", named_key::page_up}, {"PageDown", named_key::page_down},
      {"Insert", named_key::insert},  {"Delete", named_key::del},
      {"F1", named_key::f1},          {"F2", named_key::f2},
      {"F3", named_key::f3},          {"F4", named_key::f4},
      {"F5", named_key::f5},          {"F6", named_key::f6},
      {"F7", named_key::f7},          {"F8", named_key::f8},
      {"F9", named_key::f9},          {"F10", named_key::f10},
      {"F11", named_key::f11},        {"F12", named_key::f12},
  };
  for (const auto& entry : table) {
    if (name == entry.name) return entry.key;
  }
  return named_key::none;
}

// The character of a string that holds one UTF-8 character; -1 when it holds anything
// else.
long one_character(const std::string& s) {
  std::size_t i = 0;
  char32_t ch = 0;
  if (s.empty() || !next_utf8(s, i, ch) || i != s.size()) return -1;
  return static_cast<long>(ch);
}

class web_backend final : public backend {
 public:
  int text_cols() const override { return cols; }
  int text_rows() const override { return rows; }

  void present(screen& s, bool urgent) override {
    scr_ = &s;
    // The changes stay in the screen until a frame takes them; while none is due a
    // drawing call costs a count.
    if (!pacer_.wants_frame(urgent, changes(s))) return;
    show(s);
  }

  int read_key(bool wait) override {
    if (codes_.has_second()) return codes_.take_second();
    for (;;) {
      if (const int code = take_code(); code != key_none) {
        if (wait) tell(waiting_for::nothing);
        return code;
      }
      if (!wait) {
        // A poll during drawing: the page gets its turn (with a frame, when one is
        // due) every so often, so a key pressed meanwhile is seen at a later poll.
        if (++polls_ % calls_per_clock_read != 0 || pacer_.now() < next_turn_) return key_none;
        const std::int64_t start = pacer_.now();
        if (scr_ != nullptr && changes(*scr_) && pacer_.overdue()) show(*scr_);
        povvesk_page_yield();
        page_had_turn_ = true;
        // A turn costs the browser's work as well (its frame among it): the turns,
        // like the frames, take at most a (frame_share + 1)th of the time.
        const std::int64_t end = pacer_.now();
        next_turn_ = end + std::max(turn_interval_ns, (end - start) * frame_share);
        return take_code();
      }
      tell(waiting_for::key);
      wait_for_key();
    }
  }

  // The page has its turns until a key comes or the time is over.
  int read_key_within(int ms) override {
    const std::int64_t end = pacer_.now() + std::int64_t{std::max(ms, 0)} * 1'000'000;
    for (;;) {
      if (codes_.has_second()) return codes_.take_second();
      if (const int code = take_code(); code != key_none) return code;
      const std::int64_t left = end - pacer_.now();
      if (left <= 0) return key_none;
      povvesk_page_wait_key(static_cast<int>((left + 999'999) / 1'000'000));
      page_had_turn_ = true;
      // As after any wait: the next turn of a later poll is due an interval on.
      next_turn_ = pacer_.now() + turn_interval_ns;
    }
  }

  bool read_line(std::string& line, line_echo& echo) override {
    // The line editor takes the keys until Enter, those typed ahead among them.
    tell(waiting_for::line);
    const bool read = read_edited_line(codes_, echo, line, [this](key_event& e) {
      while (!next_event(e)) wait_for_key();
      return true;
    });
    tell(waiting_for::nothing);
    return read;
  }

  void bell() override { povvesk_page_bell(); }
  void close() override {
    // The image goes with the backend: the last frame is drawn before.
    if (scr_ != nullptr) show(*scr_, true);
    scr_ = nullptr;
  }

 private:
  static bool changes(const screen& s) { return s.changed.any(); }

  // What the program waits for, as the page knows it: its on-screen keyboard and its
  // buttons for the keys follow it.
  enum class waiting_for { nothing = 0, key = 1, line = 2 };
  void tell(waiting_for what) {
    if (what == told_) return;
    told_ = what;
    povvesk_page_waiting(static_cast<int>(what));
  }

  // Gives the page its turn until a key comes; the cursor blinks meanwhile.
  void wait_for_key() {
    int ms = -1;
    if (scr_ != nullptr) {
      if (changes(*scr_) || cursor_due(*scr_) != cursor_.lit) show(*scr_);
      if (scr_->line_cursor) {
        ms = static_cast<int>((cursor_change_in(pacer_.now()) + 999'999) / 1'000'000);
      }
    }
    povvesk_page_wait_key(ms);
    page_had_turn_ = true;
    // Back from the page: the next turn is due an interval on, not at the first poll.
    next_turn_ = pacer_.now() + turn_interval_ns;
  }

  bool cursor_due(const screen& s) const { return s.line_cursor && cursor_lit(pacer_.now()); }

  // Sends the page what changed since the last frame: the drawn area and the bands of
  // the rows whose cells changed, composed; the cursor's underline over them; and the
  // text rows when a cell changed. The page draws them at its next frame (`now`: at
  // once), from image_, which holds the whole screen as last composed.
  void show(screen& s, bool now = false) {
    const std::int64_t start = pacer_.now();
    area changed;
    bool cells = text_.empty();
    const auto add = [&changed](const area& a) { changed.add(a.x0, a.y0, a.x1, a.y1); };
    for_each_changed_area(s.changed.take(), std::min(rows, s.rows), [&](const area& a, bool row) {
      add(a);
      cells = cells || row;
    });
    const bool lit = cursor_due(s);
    add(cursor_.at());
    cursor_.show(lit, s.cursor_col, s.cursor_row);
    add(cursor_.at());
    if (!changed.empty()) {
      compose({s.pixels.data(), s.cells.data(), s.cols, s.rows, window_font}, changed, colours_,
              image_.data());
    }
    paint_underline(image_.data(), cursor_.at(), colours_[text_colour]);
    if (cells) make_text(s);
    povvesk_page_show(reinterpret_cast<const std::uint8_t*>(image_.data()), changed.x0, changed.y0,
                      changed.x1, changed.y1, cells ? text_.c_str() : nullptr, now ? 1 : 0);
    pacer_.shown(start, pacer_.now());
  }

  // The text rows for the page, one line each, without their trailing blanks.
  void make_text(const screen& s) {
    text_.clear();
    for (int row = 0; row < s.rows; ++row) {
      const std::size_t start = text_.size();
      std::size_t end = start;
      for (int col = 0; col < s.cols; ++col) {
        const text_cell& cell = s.cell(col, row);
        const bool shown = cell.written && cell.ch != 0 && cell.ch != ' ';
        append_utf8(text_, shown ? cp437[cell.ch] : U' ');
        if (shown) end = text_.size();
      }
      text_.resize(end);
      text_ += '\n';
    }
  }

  // The next key event from the page; false when none is waiting. A key reaches the
  // page's queue only while the page has its turn, so the queue is asked only after one
  // (not at every poll of the placement).
  bool next_event(key_event& e) {
    while (events_.empty()) {
      if (!page_had_turn_) return false;
      char name[64];
      const int ctrl = povvesk_page_key(name, sizeof name);
      if (ctrl < 0) {
        page_had_turn_ = false;
        return false;
      }
      translate(name, ctrl != 0);
    }
    e = events_.front();
    events_.pop_front();
    return true;
  }

  // The first code of the next key event that has one, or key_none.
  int take_code() {
    key_event e;
    while (next_event(e)) {
      if (const int code = codes_.first_of(e); code >= 0) return code;
    }
    return key_none;
  }

  // Turns a DOM key name into a key event, as the window turns its keyboard's: Ctrl
  // with a letter is that letter's control character; other keys held with Ctrl, and
  // keys that are neither named nor one character (the modifiers alone among them),
  // give nothing.
  void translate(const std::string& name, bool ctrl) {
    if (const named_key k = key_for_name(name); k != named_key::none) {
      events_.push_back(pressed(k));
    } else if (const long u = one_character(name); u >= 0) {
      const char32_t lower = static_cast<char32_t>(u) | 0x20;
      if (!ctrl) {
        events_.push_back(typed(static_cast<char32_t>(u)));
      } else if (lower >= 'a' && lower <= 'z') {
        events_.push_back(typed(lower - 'a' + 1));  // Ctrl+A is 1
      }
    }
  }

  std::array<std::uint32_t, colour_count> colours_ = palette_pixels(0, 8, 16);  // RGBA bytes
  std::vector<std::uint32_t> image_ = std::vector<std::uint32_t>(screen_width * screen_height);
  std::string text_;
  std::deque<key_event> events_;  // key events from the page not yet taken
  key_reader codes_;
  screen* scr_ = nullptr;  // the screen being shown
  frame_pacer pacer_{frame_interval_ns, frame_share, calls_per_clock_read};
  underline_shown cursor_;                   // the underline as it is in the image
  bool page_had_turn_ = true;                // the page ran since its queue was last found empty
  waiting_for told_ = waiting_for::nothing;  // what the page was last told
  unsigned polls_ = 0;
  std::int64_t next_turn_ = 0;
};

}  // namespace

std::unique_ptr<backend> open_web_backend() {
  return std::make_unique<web_backend>();
}

}  // namespace povvesk::display
