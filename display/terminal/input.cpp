#include "display/terminal/input.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cwchar>
#include <vector>

#include "display/clock.h"
#include "display/line_editor.h"
#include "display/terminal/curses_keys.h"
#include "display/terminal/escape_sequence.h"
#include "display/terminal/terminal_probe.h"
#include "display/terminal/tty.h"

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace povvesk::display {

namespace {

constexpr int poll_interval_ms = 200;            // a blocked read looks at the stop flag this often
constexpr std::int64_t poll_gap_ns = 2'000'000;  // between two looks for a key by a poll

}  // namespace

terminal_input::raw_input terminal_input::read_raw() {
  if (!pending_.empty()) {
    const raw_input r = pending_.front();
    pending_.pop_front();
    return r;
  }
  if (utf8_) {
    wint_t v = 0;
    const int got = wget_wch(stdscr, &v);
    if (got == OK) return {raw_input::character, static_cast<std::uint32_t>(v)};
    if (got == KEY_CODE_YES) return {raw_input::curses_key, static_cast<std::uint32_t>(v)};
    return {};
  }
  // Without UTF-8 every byte is a key of its own: one from 0x80 up is the locale's
  // character for it, or, where the locale has none (C), Latin-1's.
  const int got = wgetch(stdscr);
  if (got == ERR) return {};
  if (got >= KEY_MIN) return {raw_input::curses_key, static_cast<std::uint32_t>(got)};
  const wint_t wide = got < 0x80 ? static_cast<wint_t>(got) : btowc(got);
  return {raw_input::character, static_cast<std::uint32_t>(wide != WEOF ? wide : got)};
}

bool terminal_input::late_answer() {
  // An answer comes whole, in one write of the terminal: what follows the Escape is
  // already there to read. The answers are read one after another; what follows the
  // last whole one, or what turns out to be no answer, is put back.
  probe_parser p;
  p.feed("\x1b");
  std::vector<raw_input> pending;  // read since the last whole answer
  bool any = false;
  for (raw_input r = read_raw(); r.what != raw_input::nothing; r = read_raw()) {
    pending.push_back(r);
    if (r.what == raw_input::curses_key) break;  // a function key or a resize
    const std::uint32_t v = r.value;
    if (p.idle() && v != 0x1B) break;  // after a whole answer, a key
    if (v > 0x7F) break;               // no answer holds it
    p.feed(std::string(1, static_cast<char>(v)));
    if (!p.typed.empty()) break;  // a key's sequence
    if (p.idle()) {
      any = true;
      pending.clear();
      if (p.done()) late_answers_ = false;  // after the device attributes no more come
    }
  }
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) put_back(*it);
  return any;
}

key_event terminal_input::escape_key() {
  // curses has taken the sequences terminfo names; what it leaves is read here, so that
  // a sequence it does not know is one key too, and never the keys typed after it.
  escape_sequence seq;
  for (;;) {
    raw_input r = read_raw();
    if (r.what == raw_input::nothing) {
      // A terminal sends a key's sequence in one write, but a slow link may split it:
      // the rest is waited for a moment.
      pollfd in{STDIN_FILENO, POLLIN, 0};
      if (poll(&in, 1, tty::escape_delay_ms) > 0) r = read_raw();
      if (r.what == raw_input::nothing) return seq.key();
    }
    if (r.what == raw_input::curses_key) {
      put_back(r);
      return seq.key();
    }
    switch (seq.feed(static_cast<char32_t>(r.value))) {
      case escape_sequence::step::more:
        break;
      case escape_sequence::step::done:
        return seq.key();
      case escape_sequence::step::apart:
        put_back(r);
        return seq.key();
    }
  }
}

terminal_input::input terminal_input::next_input(bool wait, key_event& e) {
  bool readable_but_empty = false;
  for (;;) {
    if (stop_signal()) return input::ended;
    const raw_input r = read_raw();
    if (r.what != raw_input::nothing) readable_but_empty = false;
    if (r.what == raw_input::character) {
      if (r.value == 0x1B) {
        if (late_answers_ && late_answer()) continue;
        e = escape_key();
      } else {
        e = typed(static_cast<char32_t>(r.value));
      }
      return input::key;
    }
    if (r.what == raw_input::curses_key) {
      if (r.value == KEY_RESIZE) {
        on_resize_();
        continue;
      }
      e = terminal::key_for_curses(static_cast<int>(r.value));
      if (e.key != named_key::none) return input::key;
      continue;  // not a key
    }
    if (!wait) return input::none;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&in, 1, poll_interval_ms);
    if (ready < 0) continue;  // a signal: look at the stop flag again
    if (ready == 0) {
      readable_but_empty = false;
      continue;
    }
    if (in.revents & (POLLHUP | POLLERR | POLLNVAL)) return input::ended;
    // Bytes waiting are no end, even when curses took some that made no character.
    if (int waiting = 0; ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0) continue;
    // Readable twice and nothing read: the input has reached its end.
    if (readable_but_empty) return input::ended;
    readable_but_empty = true;
  }
}

int terminal_input::read_key(bool wait) {
  if (keys_.has_second()) return keys_.take_second();
  // The placement polls many times a millisecond; asking the terminal each time would
  // cost a system call a poll. A key typed is seen within a few milliseconds.
  if (!wait && coarse_ns() < quiet_until_) return key_none;
  for (;;) {
    key_event e;
    switch (next_input(wait, e)) {
      case input::ended:
        return povvesk::key_end;
      case input::none:
        quiet_until_ = coarse_ns() + poll_gap_ns;
        return key_none;
      case input::key:
        if (const int code = keys_.first_of(e); code >= 0) return code;
        break;
    }
  }
}

bool terminal_input::read_line(std::string& line, line_echo& echo) {
  return read_edited_line(
      keys_, echo, line, [this](key_event& e) { return next_input(true, e) == input::key; },
      erasechar(), killchar());
}

}  // namespace povvesk::display
