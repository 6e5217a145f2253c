// The terminal's answers to the probe from arbitrary bytes, as a terminal (or a user
// typing meanwhile) might send them. The parser must give the same result whether the
// bytes come at once or one at a time, keep every byte that is no escape sequence as
// typed, in order, and never take a size below zero.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "display/terminal/terminal_probe.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "violated: %s\n", what);
    std::abort();
  }
}

bool same(const povvesk::display::terminal_caps& a, const povvesk::display::terminal_caps& b) {
  return a.answered == b.answered && a.sixel == b.sixel && a.kitty == b.kitty &&
         a.text_width == b.text_width && a.text_height == b.text_height &&
         a.cell_width == b.cell_width && a.cell_height == b.cell_height;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  povvesk::display::probe_parser whole, one_by_one;
  whole.feed(bytes);
  for (char c : bytes) one_by_one.feed(std::string_view(&c, 1));
  check(same(whole.caps, one_by_one.caps), "the same answers however they are cut");
  check(whole.typed == one_by_one.typed, "the same typed bytes however they are cut");
  check(whole.typed.size() <= size, "no more typed than read");
  const auto& c = whole.caps;
  check(c.text_width >= 0 && c.text_height >= 0 && c.cell_width >= 0 && c.cell_height >= 0,
        "no size below zero");
  if (bytes.find('\x1b') == std::string_view::npos) {
    check(whole.typed == bytes, "without an escape every byte is typed");
    check(!whole.done(), "without an escape no answer");
  }
  return 0;
}
