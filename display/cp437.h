// The character set of the window's text cells: code page 437, the set the PC's
// video BIOS draws, so every byte 0 to 255 has a picture.
#pragma once

namespace povvesk::display {

// The Unicode character that byte b of code page 437 shows (byte 0 shows a blank).
extern const char32_t cp437[256];

// The byte that shows Unicode character u, or -1 when code page 437 has none.
int cp437_byte(char32_t u);

}  // namespace povvesk::display
