/*
 * Sorts a packing's spheres in place by falling z, then falling radius, then rising x and y.
 */
#include "packing/sort.h"

#include <cstdlib>

namespace povvesk {

int sort_function(const void* a, const void* b) {
  const circle_type& p = *static_cast<const circle_type*>(a);
  const circle_type& q = *static_cast<const circle_type*>(b);
  if (p.z != q.z) return p.z > q.z ? -1 : 1;
  if (p.r != q.r) return p.r > q.r ? -1 : 1;
  if (p.x != q.x) return p.x < q.x ? -1 : 1;
  if (p.y != q.y) return p.y < q.y ? -1 : 1;
  return 0;
}

void sort_packing(packing& p) {
  // The bounding record lies at slot table_slots, past the sorted range, so bound() stays valid.
  std::qsort(p.c.data(), static_cast<std::size_t>(p.config.num_circles), sizeof(circle_type),
             sort_function);
}

}  // namespace povvesk
