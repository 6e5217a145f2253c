#include "display/terminal/terminal_probe.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "display/clock.h"
#include "display/write_all.h"

namespace povvesk::display {

namespace {

constexpr char esc = '\x1b';
// The kitty query (its image id, 31, comes back in the answer), the two pixel sizes,
// and the device attributes last.
constexpr std::string_view queries =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
    "\x1b[14t\x1b[16t\x1b[c";
// Longer than any answer: a sequence that grows past it is no answer and is dropped.
constexpr std::size_t longest_answer = 256;

// The numbers of a CSI sequence's parameters ("4;480;640" gives 4, 480, 640); an empty
// or unreadable parameter reads as 0.
std::vector<long> parameters(std::string_view p) {
  std::vector<long> out(1, 0);
  for (char c : p) {
    if (c == ';') {
      out.push_back(0);
    } else if (c >= '0' && c <= '9') {
      if (out.back() < 100000) out.back() = out.back() * 10 + (c - '0');
    }
  }
  return out;
}

}  // namespace

std::string probe_queries() {
  return std::string(queries);
}

void probe_parser::feed(std::string_view bytes) {
  for (char c : bytes) {
    if (pending_.empty()) {
      if (c == esc) {
        pending_.push_back(c);
      } else {
        typed.push_back(c);
      }
      continue;
    }
    pending_.push_back(c);
    const char kind = pending_.size() > 1 ? pending_[1] : '\0';
    if (pending_.size() == 2 && kind != '[' && kind != '_') {
      // Escape and one more byte: a key (Alt or Escape itself), not an answer.
      typed += pending_;
      pending_.clear();
    } else if (kind == '[' && pending_.size() > 2 && c >= 0x40 && c <= 0x7E) {
      finish_sequence();
    } else if (kind == '_' && pending_.size() > 3 && pending_[pending_.size() - 2] == esc &&
               c == '\\') {
      finish_sequence();
    } else if (pending_.size() > longest_answer) {
      // No answer is this long: what is kept is only enough to see where it ends.
      pending_.erase(2, pending_.size() - 3);
      overlong_ = true;
    }
  }
}

void probe_parser::finish_sequence() {
  const std::string seq = std::move(pending_);
  pending_.clear();
  if (overlong_) {
    overlong_ = false;
    return;
  }
  if (seq[1] == '_') {
    // ESC _ G i=31;OK ESC \ : the graphics protocol understood the query.
    const std::string_view body(seq.data() + 2, seq.size() - 4);
    if (body.starts_with("G") && body.find("i=31") != std::string_view::npos &&
        body.ends_with(";OK")) {
      caps.kitty = true;
    }
    return;
  }
  const char final = seq.back();
  std::string_view params(seq.data() + 2, seq.size() - 3);
  if (final == 'c' && params.starts_with("?")) {
    // The primary device attributes: the class, then the features; 4 is sixel.
    const std::vector<long> p = parameters(params.substr(1));
    caps.answered = true;
    for (std::size_t i = 1; i < p.size(); ++i) caps.sixel = caps.sixel || p[i] == 4;
    return;
  }
  if (final == 't') {
    const std::vector<long> p = parameters(params);
    if (p.size() == 3 && p[1] > 0 && p[2] > 0) {
      if (p[0] == 4) {
        caps.text_height = static_cast<int>(p[1]);
        caps.text_width = static_cast<int>(p[2]);
      } else if (p[0] == 6) {
        caps.cell_height = static_cast<int>(p[1]);
        caps.cell_width = static_cast<int>(p[2]);
      }
    }
    return;
  }
  // Any other sequence is a key (an arrow, a function key) typed meanwhile.
  typed += seq;
}

bool only_answers(std::string_view bytes) {
  probe_parser p;
  p.feed(bytes);
  return !bytes.empty() && p.typed.empty() && p.idle();
}

void take_window_size(terminal_caps& caps, int cols, int rows, int x_pixels, int y_pixels) {
  if (cols <= 0 || rows <= 0) return;
  if ((caps.text_width == 0 || caps.text_height == 0) && x_pixels >= cols && y_pixels >= rows) {
    caps.text_width = x_pixels;
    caps.text_height = y_pixels;
  }
  if ((caps.cell_width == 0 || caps.cell_height == 0) && caps.text_width >= cols &&
      caps.text_height >= rows) {
    caps.cell_width = caps.text_width / cols;
    caps.cell_height = caps.text_height / rows;
  }
}

terminal_caps probe_terminal(int in_fd, int out_fd, int timeout_ms, std::string& typed) {
  probe_parser parser;
  if (!write_all(out_fd, queries)) return {};
  const std::int64_t end = monotonic_ms() + timeout_ms;
  while (!parser.done()) {
    const std::int64_t left = end - monotonic_ms();
    if (left <= 0) break;
    pollfd in{in_fd, POLLIN, 0};
    const int ready = poll(&in, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (in.revents & POLLIN) == 0) break;
    char buffer[256];
    const ssize_t n = read(in_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    parser.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  winsize ws{};
  if (ioctl(out_fd, TIOCGWINSZ, &ws) == 0) {
    take_window_size(parser.caps, ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel);
  }
  typed = std::move(parser.typed);
  return parser.caps;
}

}  // namespace povvesk::display
