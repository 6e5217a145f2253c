// Numbers written into escape sequences.
#pragma once

#include <cstdio>
#include <string>

namespace povvesk::display {

// Appends `n` in decimal.
inline void append_number(std::string& out, long n) {
  char text[24];
  const int len = std::snprintf(text, sizeof text, "%ld", n);
  out.append(text, static_cast<std::size_t>(len));
}

}  // namespace povvesk::display
