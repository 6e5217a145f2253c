// The few calls on the terminal that its guard, its reader and its painters share:
// its output, its capabilities, its cell's size in pixels, and curses' own screen.
#pragma once

#include <string>
#include <string_view>

namespace povvesk::display::tty {

// How long an Escape waits for the rest of a key's sequence, in milliseconds.
inline constexpr int escape_delay_ms = 25;

// Writes to the terminal; where it has gone the bytes are lost, and the next read
// ends the program.
void write(std::string_view bytes);
// A terminfo capability, without its padding ($<..>); "" when the terminal has none.
std::string capability(const char* name);
// The cell's size in pixels as the terminal tells it now; false when it does not.
bool cell_pixels(int& width, int& height);
// Makes curses' first refresh, which clears the screen, and keeps its screen blank:
// for the painters that write past curses.
void blank_curses_screen();

}  // namespace povvesk::display::tty
