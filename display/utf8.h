// UTF-8, as the window's and the page's keyboards hand over their characters and as
// the page takes its text rows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace povvesk::display {

// Decodes the character that starts at text[i] and moves i past it; false, with i past
// the first byte, when the bytes there are no character (a stray continuation byte, a
// lead byte beyond 0xF7, or a character cut short).
bool next_utf8(std::string_view text, std::size_t& i, char32_t& ch);

// Appends the character (at most U+10FFFF) in UTF-8.
void append_utf8(std::string& out, char32_t ch);

}  // namespace povvesk::display
