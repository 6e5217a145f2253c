#include "display/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "display/session.h"

namespace povvesk {

using display::open_session;
using display::screen;
using display::session;

namespace {

void scroll_up(screen& scr) {
  std::copy(scr.cells.begin() + scr.cols, scr.cells.end(), scr.cells.begin());
  std::fill(scr.cells.end() - scr.cols, scr.cells.end(), display::text_cell{});
  scr.all_cells_changed();
}

void line_feed(screen& scr) {
  scr.cursor_col = 0;
  if (scr.cursor_row + 1 < scr.rows) {
    ++scr.cursor_row;
  } else {
    scroll_up(scr);
  }
}

// The characters the console acts on instead of writing them: "\a", "\b", "\n", "\r".
constexpr unsigned control_mask = 1u << '\a' | 1u << '\b' | 1u << '\n' | 1u << '\r';
constexpr bool is_control(unsigned char ch) {
  return ch < 32 && ((control_mask >> ch) & 1u) != 0;
}

// What a character is to the console, for one look-up a character where text is
// written out: a control character, a character that keeps a text from being its own
// format ('%' and NUL), or any other.
enum char_kind : unsigned char { ordinary, not_a_format, control };
constexpr std::array<char_kind, 256> char_kinds = [] {
  std::array<char_kind, 256> kinds{};
  for (int ch = 0; ch < 256; ++ch) {
    kinds[ch] = is_control(static_cast<unsigned char>(ch)) ? control : ordinary;
  }
  kinds['%'] = kinds[0] = not_a_format;
  return kinds;
}();

void write_cell(screen& scr, unsigned char ch) {
  display::text_cell& cell = scr.cell(scr.cursor_col, scr.cursor_row);
  cell.ch = ch;
  cell.written = true;
  scr.cells_changed(scr.cursor_row);
  if (++scr.cursor_col == scr.cols) line_feed(scr);
}

// One character of output at the cursor, with the console's control characters; true
// for the bell, which the caller sounds.
bool put(screen& scr, unsigned char ch) {
  switch (ch) {
    case '\n':
      line_feed(scr);
      break;
    case '\r':
      scr.cursor_col = 0;
      break;
    case '\a':
      return true;
    case '\b':
      if (scr.cursor_col > 0) --scr.cursor_col;
      break;
    default:
      write_cell(scr, ch);
  }
  return false;
}

// Takes back the character before the cursor, as a line's echo does.
void erase_back(screen& scr) {
  if (scr.cursor_col > 0) {
    --scr.cursor_col;
  } else if (scr.cursor_row > 0) {
    --scr.cursor_row;
    scr.cursor_col = scr.cols - 1;
  } else {
    return;
  }
  scr.cell(scr.cursor_col, scr.cursor_row) = {' ', true};
  scr.cells_changed(scr.cursor_row);
}

// The console log (session.h): what was written since the screen was last cleared.
__attribute__((noinline)) void record_place(session& s) {
  display::console_log& log = s.log;
  const display::console_log::op place{display::console_log::place, s.scr.cursor_col,
                                       s.scr.cursor_row, 0, 0};
  if (!log.ops.empty() && log.ops.back().what == display::console_log::place) {
    log.ops.back() = place;
  } else {
    log.ops.push_back(place);
  }
}

__attribute__((noinline)) void record_text(session& s, const char* text, std::size_t length) {
  display::console_log& log = s.log;
  if (log.ops.empty() || log.ops.back().what != display::console_log::text) {
    log.ops.push_back(
        {display::console_log::text, 0, 0, static_cast<std::uint32_t>(log.chars.size()), 0});
  }
  log.chars.append(text, length);
  log.ops.back().length += static_cast<std::uint32_t>(length);
}

class cell_echo final : public display::line_echo {
 public:
  explicit cell_echo(session& s) : s_(s) {}
  void put(unsigned char ch) override {
    write_cell(s_.scr, ch);
    const char text = static_cast<char>(ch);
    record_text(s_, &text, 1);
    s_.out->present(s_.scr, true);
  }
  void erase() override {
    erase_back(s_.scr);
    s_.log.ops.push_back({display::console_log::erase, 0, 0, 0, 0});
    s_.out->present(s_.scr, true);
  }

 private:
  session& s_;
};

// Makes r the last text remembered, the one con_puts checks first.
void remember_last(session& s, const display::text_repeat& r) {
  s.last_repeat = r;
  display::rewrite_check& check = display::last_text;
  check.length = r.length;
  static_assert(sizeof check.text == sizeof r.text);
  std::memcpy(check.text, r.text, sizeof r.text);  // zeros after the text
  check.col = r.col;
  check.row = r.row;
  check.stays = r.end_col == r.col;
  check.cursor_col = &s.scr.cursor_col;
  check.cursor_row = &s.scr.cursor_row;
  check.row_changes = &s.scr.row_changes[static_cast<std::size_t>(r.row)];
  check.changes = r.row_changes;
}

// Copies n bytes (at most 16) by overlapping loads and stores of whole words: no more
// than n bytes are read or written.
inline void move_short(char* to, const char* from, std::size_t n) {
  const auto move = [&](std::size_t at, auto w) {
    std::memcpy(&w, from + at, sizeof w);
    std::memcpy(to + at, &w, sizeof w);
  };
  if (n >= 8) {
    move(0, std::uint64_t{});
    move(n - 8, std::uint64_t{});
  } else if (n >= 4) {
    move(0, std::uint32_t{});
    move(n - 4, std::uint32_t{});
  } else if (n >= 2) {
    move(0, std::uint16_t{});
    move(n - 2, std::uint16_t{});
  } else if (n == 1) {
    to[0] = from[0];
  }
}

// Writes n characters (ordinary ones) into n cells, four cells a store.
inline void write_run(display::text_cell* cells, const char* text, std::size_t n) {
  static_assert(std::is_trivially_copyable_v<display::text_cell> &&
                sizeof(display::text_cell) == 2 && offsetof(display::text_cell, written) == 1);
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint32_t four;
    std::memcpy(&four, text + i, 4);
    const std::uint64_t chars = four;
    // The characters in the low byte of each cell, true in the high one.
    const std::uint64_t spread = (chars & 0xFF) | (chars & 0xFF00) << 8 | (chars & 0xFF0000) << 16 |
                                 (chars & 0xFF000000) << 24;
    const std::uint64_t written = spread | 0x0100010001000100u;
    std::memcpy(static_cast<void*>(cells + i), &written, sizeof written);
  }
  for (; i < n; ++i) cells[i] = {static_cast<unsigned char>(text[i]), true};
}

// The same into the 16 bytes of `to`, zeros after the n copied.
inline void copy_short(char* to, const char* from, std::size_t n) {
  std::memset(to, 0, 16);
  move_short(to, from, n);
}

// Equal bytes, n of them (at most 16), by overlapping loads of whole words.
inline bool same_bytes(const char* a, const char* b, std::size_t n) {
  const auto word = [](const char* p, auto w) {
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  if (n >= 8) {
    return word(a, std::uint64_t{}) == word(b, std::uint64_t{}) &&
           word(a + n - 8, std::uint64_t{}) == word(b + n - 8, std::uint64_t{});
  }
  if (n >= 4) {
    return word(a, std::uint32_t{}) == word(b, std::uint32_t{}) &&
           word(a + n - 4, std::uint32_t{}) == word(b + n - 4, std::uint32_t{});
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// True when the format is the remembered text r (which holds no NUL) and ends there.
// Compared a character at a time, so nothing is read beyond the first that differs, at
// the latest the format's NUL.
inline bool same_format(const display::text_repeat& r, const char* format) {
  constexpr std::size_t most = sizeof r.text;
#pragma GCC unroll 16
  for (std::size_t i = 0; i < most; ++i) {
    if (i == r.length) return format[i] == '\0';
    if (format[i] != r.text[i]) return false;
  }
  return format[most] == '\0';
}

// True when the remembered text r lies at the cursor, with no cell of its row changed
// since it was written.
inline bool at_cursor(const session& s, const display::text_repeat& r) {
  const screen& scr = s.scr;
  return r.valid && r.row == scr.cursor_row && r.col == scr.cursor_col &&
         r.row_changes == scr.row_changes[static_cast<std::size_t>(r.row)];
}

// The remembered text that `text` writes again at the cursor, or nullptr: the last one
// first, then the one of the cursor's row, which becomes the last.
inline const display::text_repeat* repeat_of(session& s, const char* text, std::size_t length) {
  const display::text_repeat& last = s.last_repeat;
  if (at_cursor(s, last) && last.length == length && same_bytes(last.text, text, length)) {
    return &last;
  }
  const display::text_repeat& r = s.repeats[static_cast<std::size_t>(s.scr.cursor_row)];
  if (!at_cursor(s, r) || r.length != length || !same_bytes(r.text, text, length)) return nullptr;
  remember_last(s, r);
  return &s.last_repeat;
}

// The same for a format given by its terminating NUL, before its length is known: one
// that equals a remembered text without '%' is that text.
inline const display::text_repeat* repeat_of(session& s, const char* format) {
  const display::text_repeat& last = s.last_repeat;
  if (last.plain && at_cursor(s, last) && same_format(last, format)) return &last;
  const display::text_repeat& r = s.repeats[static_cast<std::size_t>(s.scr.cursor_row)];
  if (!r.plain || !at_cursor(s, r) || !same_format(r, format)) return nullptr;
  remember_last(s, r);
  return &s.last_repeat;
}

// Writes a remembered text again: the cells are as the text leaves them already, so
// only the cursor moves.
inline int write_repeat(session& s, const display::text_repeat& r) {
  screen& scr = s.scr;
  if (r.col != r.end_col) {
    scr.cursor_col = r.end_col;
    record_text(s, r.text, r.length);
  }
  // Nothing changed that a backend could show.
  return static_cast<int>(r.length);
}

// Writes text at the cursor cell by cell, and remembers it when it can be written again;
// `as_last` when it is the text given (not one formatted from arguments, which the
// next write seldom repeats), which is then checked first.
__attribute__((noinline)) int write_cells(session* s, const char* text, std::size_t length,
                                          bool as_last) {
  if (!s) {
    // Without graphics the console is the process's own standard output.
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
    return static_cast<int>(length);
  }
  screen& scr = s->scr;
  record_text(*s, text, length);
  const int start_col = scr.cursor_col;
  const int start_row = scr.cursor_row;
  int runs = 0;
  bool others = false;  // anything but one run and carriage returns after it
  bool plain = true;    // no '%' and no NUL written
  for (std::size_t i = 0; i < length;) {
    const auto ch = static_cast<unsigned char>(text[i]);
    if (is_control(ch)) {
      others |= ch != '\r' || runs == 0;
      if (put(scr, ch)) s->out->bell();
      ++i;
      continue;
    }
    // A run of ordinary characters up to the end of the cursor's row.
    const int row = scr.cursor_row;
    int col = scr.cursor_col;
    display::text_cell* cells = &scr.cells[static_cast<std::size_t>(row) * scr.cols];
    const std::size_t end = std::min(length, i + static_cast<std::size_t>(scr.cols - col));
    unsigned kinds = ordinary;
    for (; i < end; ++i, ++col) {
      const auto run_ch = static_cast<unsigned char>(text[i]);
      const char_kind kind = char_kinds[run_ch];
      if (kind == control) break;
      kinds |= kind;
      cells[col] = {run_ch, true};
    }
    plain = plain && kinds == ordinary;
    scr.cells_changed(row);
    scr.cursor_col = col;
    ++runs;
    if (col == scr.cols) {
      others = true;
      line_feed(scr);
    }
  }
  // Remembered on the row the text started on, which is the row it ends on.
  display::text_repeat& r = s->repeats[static_cast<std::size_t>(start_row)];
  r.valid = runs == 1 && !others && length <= sizeof r.text;
  r.plain = false;
  if (r.valid) {
    r.row_changes = scr.row_changes[start_row];
    r.row = start_row;
    r.col = start_col;
    r.end_col = scr.cursor_col;
    r.length = length;
    copy_short(r.text, text, length);
    r.plain = plain;
    if (as_last) remember_last(*s, r);
  }
  s->out->present(scr, false);
  return static_cast<int>(length);
}

inline int write_text(const char* text, std::size_t length, bool formatted = false) {
  session* s = open_session();
  if (s) {
    if (const display::text_repeat* r = repeat_of(*s, text, length)) return write_repeat(*s, *r);
  }
  return write_cells(s, text, length, !formatted);
}

// One key straight from standard input, for the time before graphics is open: a
// terminal is read without echo or line buffering; a closed input gives key_end.
int read_raw_key() {
  termios saved{};
  const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (tty) {
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  unsigned char ch = 0;
  const ssize_t got = read(STDIN_FILENO, &ch, 1);
  if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return got == 1 ? ch : key_end;
}

// The decimal digits of `value`, '-' first when negative, written to the end of
// `digits`: gives where they start. The magnitude is taken in unsigned arithmetic, so
// that the most negative int is exact.
inline char* decimal_digits(int value, char (&digits)[12]) {
  char* first = std::end(digits);
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    const unsigned rest = magnitude / 10;
    *--first = static_cast<char>('0' + (magnitude - rest * 10));
    magnitude = rest;
  } while (magnitude != 0);
  if (value < 0) *--first = '-';
  return first;
}

// Formats into out when the format's only conversions are "%d" with an optional '-'
// flag and width, and "%%": the lines written at every sphere then need no trip
// through vsnprintf. Gives the length, or -1 for any other format or when out is too
// small, having taken some of args: the caller formats again from a copy.
int format_ints(char* out, std::size_t room, const char* format, va_list args) {
  std::size_t n = 0;
  for (const char* f = format;; ++f) {
    char ch = *f;
    for (; ch != '%' && ch != '\0'; ch = *++f) {
      if (n == room) return -1;
      out[n++] = ch;
    }
    if (ch == '\0') break;
    if (*++f == '%') {
      if (n == room) return -1;
      out[n++] = '%';
      continue;
    }
    const bool left = *f == '-';
    f += left;
    std::size_t width = 0;
    for (; *f >= '0' && *f <= '9'; ++f)
      width = std::min<std::size_t>(width * 10 + (*f - '0'), room);
    if (*f != 'd') return -1;
    const int value = va_arg(args, int);
    char digits[12];
    const char* first = decimal_digits(value, digits);
    const auto count = static_cast<std::size_t>(std::end(digits) - first);
    std::size_t pad = width > count ? width - count : 0;
    if (n + pad + count > room) return -1;
    if (!left) {
      for (; pad > 0; --pad) out[n++] = ' ';
    }
    for (; first != std::end(digits); ++first) out[n++] = *first;
    for (; pad > 0; --pad) out[n++] = ' ';
  }
  return static_cast<int>(n);
}

}  // namespace

namespace display {

void text_window_resized(int cols, int rows) {
  session* s = open_session();
  if (!s || cols < 1 || rows < 1) return;
  screen& scr = s->scr;
  // The counts of changes only grow, so that nothing taken for unchanged is.
  const std::uint64_t changes = *std::max_element(scr.row_changes.begin(), scr.row_changes.end());
  scr.cols = cols;
  scr.rows = rows;
  scr.cells.assign(static_cast<std::size_t>(cols) * rows, text_cell{});
  scr.row_changes.assign(static_cast<std::size_t>(rows), changes + 1);
  s->repeats.assign(static_cast<std::size_t>(rows), text_repeat{});
  s->last_repeat = {};
  last_text = {};
  scr.cursor_col = std::min(s->log.start_col, cols - 1);
  scr.cursor_row = std::min(s->log.start_row, rows - 1);
  // The text written since the last clearing, written again as it was; a placement
  // outside the new window leaves the cursor where it is, as gotoxy does.
  for (const console_log::op& op : s->log.ops) {
    switch (op.what) {
      case console_log::place:
        if (op.col < cols && op.row < rows) {
          scr.cursor_col = op.col;
          scr.cursor_row = op.row;
        }
        break;
      case console_log::text:
        for (std::uint32_t i = op.first; i < op.first + op.length; ++i) {
          put(scr, static_cast<unsigned char>(s->log.chars[i]));
        }
        break;
      case console_log::erase:
        erase_back(scr);
        break;
    }
  }
  scr.all_cells_changed();
  scr.dirty_pixels.add(0, 0, screen_width, screen_height);
}

}  // namespace display

void display::move_cursor(int x, int y) {
  session* s = open_session();
  if (!s || x < 1 || y < 1 || x > s->scr.cols || y > s->scr.rows) return;
  screen& scr = s->scr;
  if (scr.cursor_col == x - 1 && scr.cursor_row == y - 1) return;
  scr.cursor_col = x - 1;
  scr.cursor_row = y - 1;
  record_place(*s);
}

void bios_set_cursor(int page, int row, int column) {
  session* s = open_session();
  if (!s || page != 0) return;
  row &= 0xFF;
  column &= 0xFF;
  if (row >= s->scr.rows || column >= s->scr.cols) return;
  s->scr.cursor_col = column;
  s->scr.cursor_row = row;
  record_place(*s);
}

namespace {

// Formats and writes text whose format holds a '%'.
int write_formatted(const char* format, va_list args) {
  char small[256];
  va_list again;
  va_copy(again, args);
  int length = format_ints(small, sizeof small, format, args);
  if (length >= 0) {
    va_end(again);
    return write_text(small, static_cast<std::size_t>(length), true);
  }
  va_list retry;
  va_copy(retry, again);
  length = std::vsnprintf(small, sizeof small, format, retry);
  va_end(retry);
  if (length < 0) {
    va_end(again);
    return length;
  }
  if (static_cast<std::size_t>(length) < sizeof small) {
    va_end(again);
    return write_text(small, static_cast<std::size_t>(length), true);
  }
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  return write_text(text.data(), static_cast<std::size_t>(length), true);
}

// The parts of a format of ordinary characters with one whole-number conversion ("%d",
// an optional '-' and a width) and nothing after it but ordinary characters and then
// carriage returns, such as the progress line written after every sphere.
struct number_format {
  std::size_t prefix = 0;  // characters before the '%'
  bool left = false;       // the '-' flag
  std::size_t width = 0;
  std::size_t suffix = 0;  // where the characters after the conversion start
  std::size_t suffix_length = 0;
  std::size_t return_count = 0;
  std::size_t length = 0;  // the whole format's
};

// Reads such a format, whose first `prefix` characters are ordinary and followed by a
// '%'; false for any other format.
bool read_number_format(const char* format, std::size_t prefix, number_format& n) {
  const char* f = format + prefix + 1;
  n.prefix = prefix;
  n.left = *f == '-';
  f += n.left;
  n.width = 0;
  for (; *f >= '0' && *f <= '9' && n.width < 16; ++f) n.width = n.width * 10 + (*f - '0');
  if (*f != 'd') return false;
  const char* const suffix = ++f;
  for (; char_kinds[static_cast<unsigned char>(*f)] == ordinary; ++f) {
  }
  n.suffix = static_cast<std::size_t>(suffix - format);
  n.suffix_length = static_cast<std::size_t>(f - suffix);
  const char* const returns = f;
  for (; *f == '\r'; ++f) {
  }
  if (*f != '\0') return false;
  n.return_count = static_cast<std::size_t>(f - returns);
  n.length = static_cast<std::size_t>(f - format);
  return true;
}

// The last such format read, which the progress line gives again after every sphere:
// its address and its characters, since the same address may hold another text later.
struct known_number_format {
  const char* address = nullptr;
  char chars[24] = {};  // the format and its NUL
  number_format parts;
};
known_number_format known_format;

// True when `format` is the known one: the same address and the same characters.
// Compared a character at a time, so nothing is read beyond the first that differs, at
// the latest the format's NUL.
inline bool is_known_format(const char* format) {
  const known_number_format& k = known_format;
  if (format != k.address) return false;
  for (std::size_t i = 0;; ++i) {
    if (format[i] != k.chars[i]) return false;
    if (format[i] == '\0') return true;
  }
}

void remember_format(const char* format, const number_format& n) {
  known_number_format& k = known_format;
  if (n.length >= sizeof k.chars) return;
  k.address = format;
  std::memcpy(k.chars, format, n.length + 1);
  k.parts = n;
}

// A number format (above) with its whole number: formatted straight into a short text
// and written as its one run of cells, as write_text would write it. -1, with args
// untouched, for a text longer than a remembered one or a run that reaches the end of
// the row.
int write_number_line(session& s, const char* format, const number_format& parts, va_list args) {
  const std::size_t prefix = parts.prefix;
  const bool left = parts.left;
  const std::size_t width = parts.width;
  const char* const suffix = format + parts.suffix;
  const std::size_t suffix_length = parts.suffix_length;
  const std::size_t return_count = parts.return_count;
  va_list mine;
  va_copy(mine, args);
  const int value = va_arg(mine, int);
  va_end(mine);
  char digits[12];  // "-2147483648"
  const char* first = decimal_digits(value, digits);
  const auto count = static_cast<std::size_t>(std::end(digits) - first);
  const std::size_t pad = width > count ? width - count : 0;
  const std::size_t run = prefix + pad + count + suffix_length;
  constexpr std::size_t most = sizeof(display::text_repeat::text);
  screen& scr = s.scr;
  if (run + return_count > most ||
      static_cast<std::size_t>(scr.cursor_col) + run >= static_cast<std::size_t>(scr.cols)) {
    return -1;
  }
  // Laid out in a buffer of blanks with room for whole words past the text: the
  // prefix, the number padded to its width, the suffix, the carriage returns.
  char text[2 * most];
  std::memset(text, ' ', sizeof text);
  move_short(text, format, prefix);
  move_short(text + prefix + (left ? 0 : pad), first, count);
  move_short(text + prefix + pad + count, suffix, suffix_length);
  std::memset(text + run, '\r', most);
  const std::size_t n = run + return_count;
  if (const display::text_repeat* r = repeat_of(s, text, n)) return write_repeat(s, *r);
  record_text(s, text, n);
  const int col = scr.cursor_col;
  const int row = scr.cursor_row;
  write_run(&scr.cells[static_cast<std::size_t>(row) * scr.cols + col], text, run);
  scr.cells_changed(row);
  scr.cursor_col = return_count > 0 ? 0 : col + static_cast<int>(run);
  // Remembered on its row, as write_cells remembers one run and carriage returns.
  display::text_repeat& r = s.repeats[static_cast<std::size_t>(row)];
  r.valid = true;
  r.row_changes = scr.row_changes[static_cast<std::size_t>(row)];
  r.row = row;
  r.col = col;
  r.end_col = scr.cursor_col;
  r.length = n;
  copy_short(r.text, text, n);
  r.plain = true;  // ordinary characters, digits, '-' and blanks: no '%' and no NUL
  s.out->present(scr, false);
  return static_cast<int>(n);
}

// Text without conversions is its own output: no formatting pass for it.
__attribute__((noinline)) int write_format(const char* format, va_list args) {
  // The ordinary characters first: up to a '%', a control character or the end.
  std::size_t prefix = 0;
  while (char_kinds[static_cast<unsigned char>(format[prefix])] == ordinary) ++prefix;
  std::size_t plain = prefix;
  while (format[plain] != '\0' && format[plain] != '%') ++plain;
  if (format[plain] == '\0') return write_text(format, plain);
  session* s = open_session();
  number_format parts;
  if (s && format[prefix] == '%' && read_number_format(format, prefix, parts)) {
    remember_format(format, parts);
    const int written = write_number_line(*s, format, parts, args);
    if (written >= 0) return written;
  }
  return write_formatted(format, args);
}

}  // namespace

int con_printf(const char* format, ...) {
  // The last text written, at the same place: not even a count of its length. The known
  // numbered format holds a '%', which no remembered text without one equals: it goes
  // straight to its own writing.
  session* s = open_session();
  va_list args;
  if (s && is_known_format(format)) {
    va_start(args, format);
    int length = write_number_line(*s, format, known_format.parts, args);
    if (length < 0) length = write_formatted(format, args);
    va_end(args);
    return length;
  }
  if (s) {
    if (const display::text_repeat* r = repeat_of(*s, format)) return write_repeat(*s, *r);
  }
  va_start(args, format);
  const int length = write_format(format, args);
  va_end(args);
  return length;
}

int con_write(const char* text, std::size_t length) {
  return write_text(text, length);
}

namespace display {

rewrite_check last_text;

int write_again() {
  session& s = *open_session();
  return write_repeat(s, s.last_repeat);
}

}  // namespace display

bool con_gets(char* buf, std::size_t size) {
  session* s = open_session();
  if (!s || size == 0 || display::stop_signal()) return false;
  s->scr.line_cursor = true;
  s->out->present(s->scr, true);
  std::string line;
  cell_echo echo(*s);
  const bool read = s->out->read_line(line, echo);
  // The backend may have laid the screen out again while the line was typed.
  screen& scr = s->scr;
  scr.line_cursor = false;
  if (!read || display::stop_signal()) return false;
  const std::size_t kept = std::min(line.size(), size - 1);
  std::memcpy(buf, line.data(), kept);
  buf[kept] = '\0';
  line_feed(scr);
  record_text(*s, "\n", 1);
  s->out->present(scr, true);
  return true;
}

int getch() {
  session* s = open_session();
  if (!s) return read_raw_key();
  if (!s->keys.empty()) {
    const int key = s->keys.front();
    s->keys.pop_front();
    return key;
  }
  if (display::stop_signal()) return key_end;
  s->out->present(s->scr, true);
  const int key = s->out->read_key(true);
  return display::stop_signal() ? key_end : key;
}

int kbhit() {
  session* s = open_session();
  if (!s) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    return poll(&in, 1, 0) > 0 ? 1 : 0;
  }
  if (!s->keys.empty() || display::stop_signal()) return 1;
  const int key = s->out->read_key(false);
  if (key == display::key_none) return 0;
  s->keys.push_back(key);
  return 1;
}

}  // namespace povvesk
