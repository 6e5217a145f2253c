// What draws the screen on the terminal, in one of the ways picture_choice.h chooses:
// curses cells, images of the composed screen, or block symbols. The backend chooses
// one at the start and hands it each frame; a painter writes to the terminal itself
// and keeps what it needs to send only what changed.
#pragma once

#include <string>

#include "display/screen.h"

namespace povvesk::display {

class painter {
 public:
  virtual ~painter() = default;
  // The text window the screen is laid out for, in cells.
  virtual int text_cols() const = 0;
  virtual int text_rows() const = 0;
  // Draws what `changed` marks of `s` (all of it when owed) and the typing cursor.
  virtual void paint(const screen& s, const screen_changes::marks& changed) = 0;
  // Whether all of the screen is to be drawn again, changed or not.
  virtual bool owes_whole() const = 0;
  // The terminal is now cols x rows cells, or was resized to the same: everything is
  // drawn again at the next frame.
  virtual void resize(int cols, int rows) = 0;
  // What leaves the terminal's screen clean and its cursor shown at the end.
  virtual std::string farewell() const = 0;
};

}  // namespace povvesk::display
