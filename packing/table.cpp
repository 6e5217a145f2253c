/*
 * Defines the sphere table's mutable globals, a record pointer and a slot count.
 */
#include "packing/table.h"

#include <cmath>

namespace povvesk {

circle_type* c = nullptr;
// Starts at 5000 while the pointer is still null, so a nonzero count doesn't prove storage exists.
int table_slots = MAX_CIRCLES;

double min(double value1, double value2) {
  return value1 < value2 ? value1 : value2;
}
double max(double value1, double value2) {
  return value1 > value2 ? value1 : value2;
}

}  // namespace povvesk
