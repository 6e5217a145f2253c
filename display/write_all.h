// Writing a whole buffer to a file descriptor, again after a signal interrupts it.
#pragma once

#include <string_view>

namespace povvesk::display {

// Writes all of `bytes` to `fd`; false when the descriptor takes no more (it has gone).
bool write_all(int fd, std::string_view bytes);

}  // namespace povvesk::display
