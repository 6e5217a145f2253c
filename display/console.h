// The text console written over the graphics screen, and the keyboard.
// Text goes to the cell at the text cursor; a written cell stays on top of the
// picture until the screen is cleared or the cell is written again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace povvesk {

namespace display {
// Where the pointers of a rewrite_check point while there is no last text: a cursor no
// gotoxy asks for and no write starts at, and a count of changes no text was written at.
inline constexpr int no_cursor[2] = {-2, -2};
inline constexpr std::uint64_t no_changes = 0;

// The last short text the console wrote as one run of cells within a row (carriage
// returns after it allowed): written again at the same place, with no cell of its row
// changed since, it changes nothing but the cursor. The console keeps this; con_puts
// reads it, so that telling such a text takes a few loads where it is written. Its
// pointers are never null, so the checks read them without a test first.
struct rewrite_check {
  std::size_t length = 0;                 // 0 when there is none
  std::uint64_t text[2] = {};             // its characters, zeros after them
  int col = -1, row = -1;                 // where it starts
  bool stays = false;                     // it leaves the cursor where it starts
  const int* cursor_col = &no_cursor[0];  // the screen's cursor
  const int* cursor_row = &no_cursor[1];
  const std::uint64_t* row_changes = &no_changes;  // the count of changes to the row's cells
  std::uint64_t changes = 1;                       // that count after the text was written
};
extern rewrite_check last_text;
// Writes last_text again, the check having passed: the cursor moves to where the text
// leaves it, and no cell changes.
int write_again();
// gotoxy beyond the check that the cursor is there already.
void move_cursor(int x, int y);
}  // namespace display

// Returned by getch when no key can ever come (input closed, window closed, a signal).
inline constexpr int key_end = -1;

// Moves the cursor to column x, row y, counted from 1. A cell outside the text
// window leaves the cursor where it is. Inline: the cursor is most often there already
// (the radius rule's row 3, candidate after candidate), which last_text's pointers to it
// tell.
inline void gotoxy(int x, int y) {
  const display::rewrite_check& last = display::last_text;
  // One test of both coordinates. With no last text the pointers show a cursor that is
  // outside every text window, where a call stays without effect anyway.
  const unsigned differs = static_cast<unsigned>(*last.cursor_col ^ (x - 1)) |
                           static_cast<unsigned>(*last.cursor_row ^ (y - 1));
  if (differs == 0) return;
  display::move_cursor(x, y);
}
// The video BIOS set-cursor service: page 0, row and column counted from 0.
void bios_set_cursor(int page, int row, int column);

// Formatted output at the cursor. "\n" moves to column 1 of the next row, "\r" to
// column 1 of the same row, "\a" rings the bell. Returns the number of characters.
int con_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Unformatted output at the cursor of `length` characters of text.
int con_write(const char* text, std::size_t length);
// Unformatted output at the cursor, as con_printf("%s", text). Inline, so that the
// length of a literal is known where it is written: the same short text written again
// and again at the same place, with no cell changed since, costs a few loads (and
// nothing more when it leaves the cursor where it found it).
inline int con_puts(const char* text) {
  const std::size_t length = std::strlen(text);
  const display::rewrite_check& last = display::last_text;
  if (length != 0 && length <= sizeof last.text) {
    std::uint64_t words[2] = {0, 0};
    std::memcpy(words, text, length);
    // Every part of the check at once, and one test of them all.
    const std::uint64_t differs =
        (length ^ last.length) | (words[0] ^ last.text[0]) | (words[1] ^ last.text[1]) |
        static_cast<unsigned>(*last.cursor_col ^ last.col) |
        static_cast<unsigned>(*last.cursor_row ^ last.row) | (*last.row_changes ^ last.changes);
    if (differs == 0) return last.stays ? static_cast<int>(length) : display::write_again();
  }
  return con_write(text, length);
}

// Reads one line with echo at the cursor into buf (at most size - 1 bytes and a
// NUL; the rest of a longer line is dropped). Return leaves the cursor at column 1
// of the next row. False at the end of input, with buf unchanged.
bool con_gets(char* buf, std::size_t size);

// Waits for one key and returns its code, 0 to 255, without echo; a key without a
// character returns 0 and then its code. key_end when no key can ever come.
int getch();
// Non-zero when a key is waiting (it stays waiting), or when no key can ever come.
int kbhit();

}  // namespace povvesk
