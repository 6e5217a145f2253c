// The settings dialogue, asked at the start of every pass on two pages.
#pragma once

#include "core/settings.h"

namespace povvesk {

// Takes into `s` the region's width and height from the screen and asks for every setting but
// bailout_max, showing its current value; an empty or unusable answer keeps it, and
// each answer is forced into its range. An answer of 0 at the first prompt closes
// graphics and ends the program with status 0; the end of input ends it with status 1.
void get_user_input(settings& s);

// Puts the text cursor at column x, row y, both counted from 0.
void movetoxy(int x, int y);

}  // namespace povvesk
