#include "display/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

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
inline bool is_control(unsigned char ch) {
  return ch < 32 && ((control_mask >> ch) & 1u) != 0;
}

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
void record_place(session& s) {
  display::console_log& log = s.log;
  const display::console_log::op place{
      display::console_log::place, s.scr.cursor_col, s.scr.cursor_row, {}};
  if (!log.ops.empty() && log.ops.back().what == display::console_log::place) {
    log.ops.back() = place;
  } else {
    log.ops.push_back(place);
  }
}

void record_text(session& s, const char* text, std::size_t length) {
  display::console_log& log = s.log;
  if (log.ops.empty() || log.ops.back().what != display::console_log::text) {
    log.ops.push_back({display::console_log::text, 0, 0, {}});
  }
  log.ops.back().text.append(text, length);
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
    s_.log.ops.push_back({display::console_log::erase, 0, 0, {}});
    s_.out->present(s_.scr, true);
  }

 private:
  session& s_;
};

// The remembered text of the cursor's row when `text` writes it again at the same place.
const display::text_repeat* repeat_of(const session& s, const char* text, std::size_t length) {
  const screen& scr = s.scr;
  const display::text_repeat& r = s.repeats[static_cast<std::size_t>(scr.cursor_row)];
  const bool same = r.valid && r.row_changes == scr.row_changes[scr.cursor_row] &&
                    r.length == length && r.col == scr.cursor_col &&
                    std::memcmp(r.text, text, length) == 0;
  return same ? &r : nullptr;
}

// The same for a format given by its terminating NUL, before its length is known: one
// that equals a remembered text without '%' is that text.
const display::text_repeat* repeat_of(const session& s, const char* format) {
  const screen& scr = s.scr;
  const display::text_repeat& r = s.repeats[static_cast<std::size_t>(scr.cursor_row)];
  // strncmp stops at the end of a shorter format, since r.text holds no NUL.
  const bool same = r.valid && r.plain && r.row_changes == scr.row_changes[scr.cursor_row] &&
                    r.col == scr.cursor_col && std::strncmp(r.text, format, r.length) == 0 &&
                    format[r.length] == '\0';
  return same ? &r : nullptr;
}

// Writes a remembered text again: the cells are as the text leaves them already, so
// only the cursor moves.
int write_repeat(session& s, const display::text_repeat& r) {
  screen& scr = s.scr;
  if (r.col != r.end_col) {
    scr.cursor_col = r.end_col;
    record_text(s, r.text, r.length);
  }
  // Nothing changed that a backend could show.
  return static_cast<int>(r.length);
}

int write_text(const char* text, std::size_t length) {
  session* s = open_session();
  if (!s) {
    // Without graphics the console is the process's own standard output.
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
    return static_cast<int>(length);
  }
  screen& scr = s->scr;
  if (const display::text_repeat* r = repeat_of(*s, text, length)) return write_repeat(*s, *r);
  record_text(*s, text, length);
  const int start_col = scr.cursor_col;
  const int start_row = scr.cursor_row;
  int runs = 0;
  bool others = false;  // anything but one run and carriage returns after it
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
    for (; i < length && col < scr.cols; ++i, ++col) {
      const auto run_ch = static_cast<unsigned char>(text[i]);
      if (is_control(run_ch)) break;
      cells[col] = {run_ch, true};
    }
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
  if (r.valid) {
    r.row_changes = scr.row_changes[start_row];
    r.col = start_col;
    r.end_col = scr.cursor_col;
    r.length = length;
    std::memcpy(r.text, text, length);
    r.plain = !std::memchr(text, '%', length) && !std::memchr(text, '\0', length);
  }
  s->out->present(scr, false);
  return static_cast<int>(length);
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

// Formats into out when the format's only conversions are "%d" with an optional '-'
// flag and width, and "%%": the lines written at every sphere then need no trip
// through vsnprintf. Gives the length, or -1 for any other format or when out is too
// small, having taken some of args: the caller formats again from a copy.
int format_ints(char* out, std::size_t room, const char* format, va_list args) {
  std::size_t n = 0;
  for (const char* f = format; *f; ++f) {
    if (*f != '%' || f[1] == '%') {
      if (n == room) return -1;
      out[n++] = *f;
      f += *f == '%';
      continue;
    }
    ++f;
    const bool left = *f == '-';
    f += left;
    std::size_t width = 0;
    for (; *f >= '0' && *f <= '9'; ++f)
      width = std::min<std::size_t>(width * 10 + (*f - '0'), room);
    if (*f != 'd') return -1;
    const int value = va_arg(args, int);
    char digits[12];
    std::size_t count = 0;
    // The magnitude in unsigned arithmetic, so that the most negative int is exact.
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[count++] = '-';
    const std::size_t pad = width > count ? width - count : 0;
    if (n + pad + count > room) return -1;
    if (!left) n += static_cast<std::size_t>(std::fill_n(out + n, pad, ' ') - (out + n));
    while (count > 0) out[n++] = digits[--count];
    if (left) n += static_cast<std::size_t>(std::fill_n(out + n, pad, ' ') - (out + n));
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
        for (char ch : op.text) put(scr, static_cast<unsigned char>(ch));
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

void gotoxy(int x, int y) {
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

int con_printf(const char* format, ...) {
  // Text without conversions is its own output: no formatting pass for it, and when
  // it was the last text written, at the same place, not even a count of its length.
  session* s = open_session();
  if (s) {
    if (const display::text_repeat* r = repeat_of(*s, format)) return write_repeat(*s, *r);
  }
  std::size_t plain = 0;
  while (format[plain] != '\0' && format[plain] != '%') ++plain;
  if (format[plain] == '\0') return write_text(format, plain);
  char small[256];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = format_ints(small, sizeof small, format, args);
  if (length >= 0) {
    va_end(args);
    va_end(again);
    return write_text(small, static_cast<std::size_t>(length));
  }
  va_end(args);
  va_copy(args, again);
  length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return length;
  }
  if (static_cast<std::size_t>(length) < sizeof small) {
    va_end(again);
    return write_text(small, static_cast<std::size_t>(length));
  }
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  return write_text(text.data(), static_cast<std::size_t>(length));
}

int con_puts(const char* text) {
  return write_text(text, std::strlen(text));
}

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
