#include "packing/table.h"

#include <cmath>

namespace povvesk {

circle_type* c = nullptr;

double distance(double x, double y, double z, int i) {
  const double xdist = x - c[i].x;
  const double ydist = y - c[i].y;
  const double zdist = z - c[i].z;
  const double distancesq = xdist * xdist + ydist * ydist + zdist * zdist;
  return std::sqrt(distancesq) - c[i].r;
}

double min(double value1, double value2) {
  return value1 < value2 ? value1 : value2;
}
double max(double value1, double value2) {
  return value1 > value2 ? value1 : value2;
}

}  // namespace povvesk
