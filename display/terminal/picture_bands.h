// The composed screen's rows on a terminal that draws pixels, as the images that show
// them: only the terminal rows whose pixels changed are sent again, each run of them
// as one band.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/terminal/picture_place.h"

namespace povvesk::display {

// The sequences that show the terminal rows [r0, r1) of the picture (relative to its
// top), with the cursor placed for each (CSI row;col H): one sixel band, or one kitty
// image a row (ids from 1 by row, so that a row sent again replaces its image).
std::string picture_rows(const std::vector<std::uint8_t>& composed, const picture_place& p,
                         bool kitty, int r0, int r1);

}  // namespace povvesk::display
