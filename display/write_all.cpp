/*
 * Loops over write(), which may accept only part of the bytes per call.
 */
#include "display/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace povvesk::display {

bool write_all(int fd, std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, lest the loop spin; earlier bytes may already be written.
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace povvesk::display
