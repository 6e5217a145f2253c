// How the terminal's ways pick one colour for many of the screen's pixels: the most
// frequent colour other than the background, so that a line one pixel wide stays.
#pragma once

#include <array>
#include <cstdint>

#include "display/screen.h"

namespace povvesk::display {

// The count of each palette colour among some pixels; a count holds any number of
// the screen's pixels.
class colour_counts {
 public:
  void add(std::uint8_t pixel) { ++n_[pixel & 15]; }
  // The most frequent colour other than the background (0), the lowest index on a
  // tie; 0 when all were background.
  std::uint8_t most_frequent_other() const {
    std::uint8_t best = 0;
    std::uint32_t best_count = 0;
    for (int c = 1; c < colour_count; ++c) {
      if (n_[c] > best_count) {
        best = static_cast<std::uint8_t>(c);
        best_count = n_[c];
      }
    }
    return best;
  }

 private:
  std::array<std::uint32_t, colour_count> n_{};
};

}  // namespace povvesk::display
