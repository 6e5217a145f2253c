/*
 * Converts between UTF-8 bytes and code points one character at a time: decoding advances the
 * caller's index, encoding appends to the caller's string.
 */
#include "display/utf8.h"

namespace povvesk::display {

// `i` must be below text.size(): the lead byte is read unchecked.
bool next_utf8(std::string_view text, std::size_t& i, char32_t& ch) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  const int extra = lead < 0x80   ? 0
                    : lead < 0xC0 ? -1
                    : lead < 0xE0 ? 1
                    : lead < 0xF0 ? 2
                    : lead < 0xF8 ? 3
                                  : -1;
  if (extra < 0) return false;
  // The mask keeps the lead's payload bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
  char32_t u = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // `i` stays on the offending byte, so the next call starts there; `ch` is unchanged.
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return false;
    u = (u << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  ch = u;
  return true;
}

void append_utf8(std::string& out, char32_t ch) {
  const auto byte = [&out](char32_t b) { out.push_back(static_cast<char>(b)); };
  if (ch < 0x80) {
    byte(ch);
  } else if (ch < 0x800) {
    // 0xE9 becomes C3 A9.
    byte(0xC0 | (ch >> 6));
    byte(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    byte(0xE0 | (ch >> 12));
    byte(0x80 | ((ch >> 6) & 0x3F));
    byte(0x80 | (ch & 0x3F));
  } else {
    byte(0xF0 | (ch >> 18));
    byte(0x80 | ((ch >> 12) & 0x3F));
    byte(0x80 | ((ch >> 6) & 0x3F));
    byte(0x80 | (ch & 0x3F));
  }
}

}  // namespace povvesk::display
