#include "packing/packing.h"

namespace povvesk {

packing::packing(int slots) : table_slots(slots), c(static_cast<std::size_t>(slots) + 1) {}

void packing::start() {
  // A table too small for the spheres asked grows to them, never writing past its end.
  if (config.num_circles > table_slots) {
    table_slots = config.num_circles;
    c.assign(static_cast<std::size_t>(table_slots) + 1, circle_type{});
  }
  c[static_cast<std::size_t>(table_slots)] = {config.xmax / 2, config.ymax / 2, config.zmax / 2,
                                              min(config.xmax, config.ymax) * 0.5};
  index.reset(config, c.data(), bound());
  N = 0;
  candidates = 0;
}

void packing::record(const circle_type& s) {
  c[static_cast<std::size_t>(N)] = s;
  index.add(c.data(), N);
}

}  // namespace povvesk
