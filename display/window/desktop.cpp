#include "display/window/desktop.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "display/window/window_backend.h"

#ifdef POVVESK_X11_ERRORS
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace povvesk::display {

quiet_stderr::quiet_stderr() : saved_(dup(STDERR_FILENO)) {
  const int null_fd = ::open("/dev/null", O_WRONLY);
  if (null_fd >= 0) {
    dup2(null_fd, STDERR_FILENO);
    ::close(null_fd);
  }
}

quiet_stderr::~quiet_stderr() {
  if (saved_ < 0) return;
  dup2(saved_, STDERR_FILENO);
  ::close(saved_);
}

#ifdef POVVESK_X11_ERRORS
// SDL wakes its own wait for events by sending a message to its window on a second X
// connection, whose replies and errors it never reads. A message that the X server
// handles only after the window is gone (a busy machine or server) fails with
// BadWindow; SDL reads that error when it closes the connection, and Xlib's default
// handler would end the program there, with status 1 and in the middle of SDL's
// shutdown. That one error is harmless and ignored; every other one goes to the
// handler that was there before, as it would have.
namespace {

XErrorHandler previous_x_handler = nullptr;
bool x_handler_installed = false;

//
// Any other error, or a lost connection, would have Xlib print its own report of the
// failed request and end the program: it ends so still, with status 1 and the output
// file as it was (it is written only whole, at W), but says in one line what happened.
int on_x_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  char text[160] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  // A window destroyed by another client fails the next request that names it as a
  // window (BadWindow) or, when that request draws into it, as a drawable
  // (BadDrawable): the program draws into its window alone, so both say it is gone.
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    std::fprintf(stderr, "povvesk: the window was closed by another program (X error: %s)\n", text);
  } else {
    std::fprintf(stderr, "povvesk: the X server refused the window's request (X error: %s)\n",
                 text);
  }
  // At once: Xlib holds the connection's lock here, and SDL's way out would wait for it.
  _exit(1);
}

int on_x_io_error(Display* display) {
  std::fprintf(stderr, "povvesk: the connection to the X display %s was lost\n",
               DisplayString(display));
  _exit(1);
}

}  // namespace

// Installed before SDL's video starts, so that SDL, which puts back the handler it
// found when it closes its connections, leaves this one in place for that moment.
void install_x_error_handler() {
  if (x_handler_installed) return;
  previous_x_handler = XSetErrorHandler(on_x_error);
  XSetIOErrorHandler(on_x_io_error);
  x_handler_installed = true;
}

// After SDL has closed its connections: the handler that was there before.
void remove_x_error_handler() {
  if (!x_handler_installed) return;
  XSetErrorHandler(previous_x_handler);
  XSetIOErrorHandler(nullptr);
  x_handler_installed = false;
}
#else
void install_x_error_handler() {}
void remove_x_error_handler() {}
#endif

bool window_driver_usable(const char* driver, const char* asked) {
  if (driver == nullptr) return false;
  const std::string name = driver;
  if (name == "x11" || name == "wayland") return true;
  if (asked == nullptr) return false;
  // The caller named the driver: a comma-separated list, compared without case.
  const std::string list = asked;
  for (std::size_t at = 0; at <= list.size();) {
    std::size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(at, end - at);
    if (entry.size() == name.size() &&
        std::equal(entry.begin(), entry.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      return true;
    }
    at = end + 1;
  }
  return false;
}

}  // namespace povvesk::display
