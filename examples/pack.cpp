// A program of one's own over the povvesk library: 3000 spheres packed into a ball
// from seed 4711, their volume, and the include file that `povvesk --batch` writes
// for the same settings and seed, with that very command.
#include <povvesk/packing.h>

#include <cstdio>
#include <exception>

int main() {
  povvesk::options o;
  o.bounds = 3;  // whole spheres in the ball inscribed in the region
  o.depth = 400;
  o.spheres = 3000;
  try {
    const povvesk::packing_result p = povvesk::pack(o, 4711);
    double volume = 0;
    for (const povvesk::sphere& s : p.spheres) volume += 4.18879 * s.r * s.r * s.r;
    std::printf("%d of %d spheres, volume %.0f\n", p.placed, p.asked, volume);
    povvesk::write_include("vesk.inc", p);
    std::printf("%s\n", povvesk::again_command(p, "vesk.inc").c_str());
  } catch (const std::exception& e) {  // a setting out of range, a file not written
    std::fprintf(stderr, "pack: %s\n", e.what());
    return 1;
  }
}
