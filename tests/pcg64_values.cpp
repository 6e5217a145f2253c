// Prints draws of the PCG64 generator for the numpy cross-check (pcg64_numpy_test.py):
//   pcg64_values seed SEED COUNT
//   pcg64_values state STATE INCREMENT COUNT   (128-bit numbers in hexadecimal)
// First the state and increment the generator starts from, in hexadecimal; then COUNT
// words in decimal; then, from the same start, COUNT fractions, COUNT means of 5 and
// COUNT means of 10 fractions, each as a hexadecimal double (%a), one a line.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "packing/pcg64.h"

namespace {

using povvesk::pcg64;
using povvesk::uint128;

uint128 parse_hex(const std::string& text) {
  uint128 value = 0;
  for (char ch : text) {
    const auto digit = std::strchr("0123456789abcdef", ch | 0x20);
    if (ch == '\0' || digit == nullptr) {
      std::fprintf(stderr, "pcg64_values: not hexadecimal: %s\n", text.c_str());
      std::exit(2);
    }
    value = value * 16 + static_cast<unsigned>(digit - "0123456789abcdef");
  }
  return value;
}

void print_hex(uint128 value) {
  std::printf("%016" PRIx64 "%016" PRIx64 "\n", static_cast<std::uint64_t>(value >> 64),
              static_cast<std::uint64_t>(value));
}

}  // namespace

int main(int argc, char** argv) {
  const bool seeded = argc == 4 && std::strcmp(argv[1], "seed") == 0;
  const bool raw = argc == 5 && std::strcmp(argv[1], "state") == 0;
  if (!seeded && !raw) {
    std::fprintf(stderr, "usage: pcg64_values seed SEED COUNT | state STATE INCREMENT COUNT\n");
    return 2;
  }
  const pcg64 start = seeded ? pcg64(std::strtoull(argv[2], nullptr, 10))
                             : pcg64(parse_hex(argv[2]), parse_hex(argv[3]));
  const int count = std::atoi(argv[argc - 1]);
  print_hex(start.state());
  print_hex(start.increment());
  pcg64 words = start;
  for (int i = 0; i < count; ++i) std::printf("%" PRIu64 "\n", words.next());
  pcg64 fractions = start;
  for (int i = 0; i < count; ++i) std::printf("%a\n", fractions.even_fraction());
  pcg64 bell5 = start;
  for (int i = 0; i < count; ++i) std::printf("%a\n", bell5.distribution_fraction(2));
  pcg64 bell10 = start;
  for (int i = 0; i < count; ++i) std::printf("%a\n", bell10.distribution_fraction(3));
  return 0;
}
