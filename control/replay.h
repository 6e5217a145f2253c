// The growth of a pass shown again after its placement, at a pace a person can follow.
#pragma once

#include "packing/packing.h"
#include "packing/placement.h"

namespace povvesk {

// From the cleared screen, each sphere of slots 0 to outcome.placed - 1 outlined and
// counted on row 1 in the order placed, and the give-up message where the placement
// gave up, as the placement showed them: spread over about `seconds`, in whole frames
// at the screens' frame rate at most, so that many spheres may come in one frame.
// Leaves the screen as the placement left it. A key ends it at once (what is left
// is drawn without a pause); the key is taken and does nothing else. Nothing is shown when a key is
// waiting already (it stays for the next reader), and the table is not changed.
void replay_growth(const packing& p, const placement_outcome& outcome, double seconds);

}  // namespace povvesk
