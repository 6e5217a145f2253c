// What the window needs of the desktop beside SDL: standard error kept quiet while
// the video and sound libraries start, and Xlib's error handlers, which would
// otherwise end the program at a harmless late error of SDL's own.
#pragma once

namespace povvesk::display {

// Standard error sent to /dev/null while it lives: the video and sound libraries
// complain there when a desktop or a sound card is missing, and the terminal the
// program was started from is not the place for that.
class quiet_stderr {
 public:
  quiet_stderr();
  ~quiet_stderr();
  quiet_stderr(const quiet_stderr&) = delete;
  quiet_stderr& operator=(const quiet_stderr&) = delete;

 private:
  int saved_;
};

// Installed before SDL's video starts, and taken away after SDL has closed its
// connections (nothing where the program is built without Xlib).
void install_x_error_handler();
void remove_x_error_handler();

}  // namespace povvesk::display
