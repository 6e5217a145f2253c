#include "display/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "display/session.h"

namespace povvesk {

using display::open_session;
using display::screen;
using display::session;
using display::text_cell;

namespace {

// Column 1 of the next row; at the bottom row the text scrolls up by one row instead,
// and true is returned.
bool line_feed(screen& scr) {
  scr.cursor_col = 0;
  if (scr.cursor_row + 1 < scr.rows) {
    ++scr.cursor_row;
    return false;
  }
  std::copy(scr.cells.begin() + scr.cols, scr.cells.end(), scr.cells.begin());
  std::fill(scr.cells.end() - scr.cols, scr.cells.end(), text_cell{});
  scr.changed.all_cells();
  return true;
}

// One character of output at the cursor, with the console's control characters (the
// bell is the caller's to sound): true when a cell changed. A cell that holds the
// character already is left alone, so that text written again in place marks nothing.
bool put_char(screen& scr, unsigned char ch) {
  switch (ch) {
    case '\n':
      return line_feed(scr);
    case '\r':
      scr.cursor_col = 0;
      return false;
    case '\a':
      return false;
    case '\b':
      if (scr.cursor_col > 0) --scr.cursor_col;
      return false;
    default: {
      text_cell& cell = scr.cell(scr.cursor_col, scr.cursor_row);
      const bool changes = cell.ch != ch || !cell.written;
      if (changes) {
        cell = {ch, true};
        scr.changed.cell(scr.cursor_row);
      }
      if (++scr.cursor_col == scr.cols && line_feed(scr)) return true;
      return changes;
    }
  }
}

// Takes back the character before the cursor, as a line's echo does: at column 1 the
// last cell of the row above, at the top-left cell nothing.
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
  scr.changed.cell(scr.cursor_row);
}

// A run of printable characters that ends before the row's last column, put straight
// into the row's cells, as put_char would put them one by one: how many were put.
// The placement blanks row 3 this way for every candidate it measures
// (docs/performance.md, "What bounds each").
std::size_t put_run(screen& scr, const char* text, std::size_t length, bool& changed) {
  const auto room = std::min(length, static_cast<std::size_t>(scr.cols - 1 - scr.cursor_col));
  text_cell* cell = &scr.cell(scr.cursor_col, scr.cursor_row);
  bool differs = false;
  std::size_t n = 0;
  for (; n < room && static_cast<unsigned char>(text[n]) >= ' '; ++n) {
    const text_cell want{static_cast<unsigned char>(text[n]), true};
    if (cell[n] != want) {
      cell[n] = want;
      differs = true;
    }
  }
  if (differs) {
    scr.changed.cell(scr.cursor_row);
    changed = true;
  }
  scr.cursor_col += static_cast<int>(n);
  return n;
}

bool console_silent = false;

// Writes text at the cursor. Without graphics the console is the process's own
// standard output, or nowhere when silenced.
int write_text(const char* text, std::size_t length) {
  session* s = open_session();
  if (!s) {
    if (console_silent) return static_cast<int>(length);
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
    return static_cast<int>(length);
  }
  screen& scr = s->scr;
  const int col = scr.cursor_col, row = scr.cursor_row;
  bool changed = false;
  for (std::size_t i = 0; i < length;) {
    i += put_run(scr, text + i, length - i, changed);
    if (i == length) break;
    const auto ch = static_cast<unsigned char>(text[i++]);
    if (ch == '\a') s->out->bell();
    changed = put_char(scr, ch) || changed;
  }
  if (changed || scr.cursor_col != col || scr.cursor_row != row) s->log.wrote(text, length);
  if (changed) s->out->present(scr, false);
  return static_cast<int>(length);
}

// Where the cursor goes, when (col, row), counted from 0, lies in the text window.
void place_cursor(int col, int row) {
  session* s = open_session();
  if (!s || col < 0 || row < 0 || col >= s->scr.cols || row >= s->scr.rows) return;
  if (s->scr.cursor_col == col && s->scr.cursor_row == row) return;
  s->scr.cursor_col = col;
  s->scr.cursor_row = row;
  s->log.placed(col, row);
}

class cell_echo final : public display::line_echo {
 public:
  explicit cell_echo(session& s) : s_(s) {}
  // An echoed character goes into the log even where the cell held it already: its
  // erase may follow, which the replay must find it for.
  void put(unsigned char ch) override {
    put_char(s_.scr, ch);
    const char text = static_cast<char>(ch);
    s_.log.wrote(&text, 1);
    s_.out->present(s_.scr, true);
  }
  void erase() override {
    erase_back(s_.scr);
    s_.log.erased();
    s_.out->present(s_.scr, true);
  }

 private:
  session& s_;
};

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

}  // namespace

namespace display {

void text_window_resized(int cols, int rows) {
  session* s = open_session();
  if (!s || cols < 1 || rows < 1) return;
  screen& scr = s->scr;
  scr.cols = cols;
  scr.rows = rows;
  scr.cells.assign(static_cast<std::size_t>(cols) * rows, text_cell{});
  scr.changed.resize(rows);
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
        for (std::size_t i = op.first; i < op.first + op.length; ++i) {
          put_char(scr, static_cast<unsigned char>(s->log.chars[i]));
        }
        break;
      case console_log::erase:
        erase_back(scr);
        break;
    }
  }
}

}  // namespace display

void gotoxy(int x, int y) {
  if (x >= 1 && y >= 1) place_cursor(x - 1, y - 1);
}

void bios_set_cursor(int page, int row, int column) {
  // The service takes a byte for each.
  if (page == 0) place_cursor(column & 0xFF, row & 0xFF);
}

bool console_on_screen() {
  return open_session() != nullptr;
}

int con_printf(const char* format, ...) {
  // Into a buffer on the stack, where every line of the program fits; a longer text is
  // formatted again into one of its length.
  char small[256];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) return length;
  const auto size = static_cast<std::size_t>(length);
  if (size < sizeof small) return write_text(small, size);
  std::string text(size + 1, '\0');
  va_start(args, format);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  return write_text(text.data(), size);
}

void silence_console(bool on) {
  console_silent = on;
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
  s->log.wrote("\n", 1);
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

bool key_within(int ms) {
  session* s = open_session();
  if (!s) return false;
  int key;
  if (!s->keys.empty()) {
    key = s->keys.front();
    s->keys.pop_front();
  } else {
    if (display::stop_signal()) return true;
    s->out->present(s->scr, true);
    key = s->out->read_key_within(ms);
    if (key == display::key_none) return false;
  }
  if (key == 0) getch();  // the key's second code
  return true;
}

}  // namespace povvesk
