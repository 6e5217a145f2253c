// The order of a finished packing, which the redraw paints and the include file lists.
#pragma once

#include "packing/packing.h"
#include "packing/table.h"

namespace povvesk {

// Farthest first (z descending), then larger radius first, then x and y ascending; the
// redraw then paints nearer discs over farther ones. A total order on the records, so
// the file never depends on the sort.
int sort_function(const void* a, const void* b);

// Sorts slots 0 to num_circles - 1 of the packing's table into that order.
void sort_packing(packing& p);

}  // namespace povvesk
