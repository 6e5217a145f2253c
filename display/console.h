// The text console written over the graphics screen, and the keyboard.
// Text goes to the cell at the text cursor; a written cell stays on top of the
// picture until the screen is cleared or the cell is written again. Text that the
// cells at the cursor already hold changes nothing but the cursor.
#pragma once

#include <cstddef>

#include "display/keys.h"

namespace povvesk {

// Moves the cursor to column x, row y, counted from 1. A cell outside the text
// window leaves the cursor where it is.
void gotoxy(int x, int y);
// The video BIOS set-cursor service: page 0, row and column counted from 0.
void bios_set_cursor(int page, int row, int column);

// True while the graphics screen is open, so that console text shows over it;
// otherwise the console is the process's standard output.
bool console_on_screen();

// Formatted output at the cursor. "\n" moves to column 1 of the next row (scrolling
// at the bottom row), "\r" to column 1 of the same row, "\b" one column back, "\a"
// rings the bell; text reaching the end of a row goes on at the next. Returns the
// number of characters, or a negative value when the format cannot be formatted.
int con_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Unformatted output at the cursor, as con_printf("%s", text).
int con_puts(const char* text);

// Without graphics the console's text goes to standard output; silenced, it goes
// nowhere (a run without a screen shows no placement).
void silence_console(bool on);

// Reads one line with echo at the cursor into buf (at most size - 1 bytes and a
// NUL; the rest of a longer line is dropped). Return leaves the cursor at column 1
// of the next row. False at the end of input, with buf unchanged.
bool con_gets(char* buf, std::size_t size);

// Waits for one key and returns its code, 0 to 255, without echo; a key without a
// character returns 0 and then its code. key_end when no key can ever come.
int getch();
// Non-zero when a key is waiting (it stays waiting), or when no key can ever come.
int kbhit();
// Shows the screen and waits at most `ms` milliseconds for a key. True when one came,
// which is taken whole (both codes of a key without a character), or when no key can
// ever come; false when the time ran out.
bool key_within(int ms);

}  // namespace povvesk

namespace povvesk::display {

// Called by a backend whose text window has changed size: the open screen is laid out
// again at the new size, as a fresh start at that size would have drawn it.
void text_window_resized(int cols, int rows);

}  // namespace povvesk::display
