// A 64-bit generator for ensembles of packings: PCG64 as numpy has it (O'Neill's
// permuted congruential generator, "XSL RR 128/64").
//
// The state s and the increment c are 128-bit (c odd). Each draw first steps
// s = s * 0x2360ED051FC65DA44385DF649FCCF645 + c (mod 2^128) and then yields the
// 64-bit word (high half of s XOR low half of s) rotated right by the top 6 bits
// of s. Given the same s and c, numpy.random.PCG64 yields the same words.
//
// From a 64-bit seed the state is made by SplitMix64 (Steele, Lea and Flood's mixer,
// the one Java's SplittableRandom and xoshiro's authors seed with): its first four
// outputs w0, w1, w2, w3 for that seed give initstate = w0 * 2^64 + w1 and
// initseq = w2 * 2^64 + w3, and then PCG's own seeding runs: s = 0,
// c = initseq * 2 + 1 (mod 2^128), one step, s = s + initstate, one step. So every
// seed, 0 and 2^64 - 1 included, gives a well-mixed state, and neighbouring seeds
// give unrelated streams.
//
// Fractions take the top 53 bits of a word: (word >> 11) * 2^-53, in [0, 1), the
// double numpy's Generator.random() gives. The distributions of candidate centres
// are built from fractions as the DOS generator's are from its draws: even is one
// fraction, bell-shaped the mean of 5 or 10.
#pragma once

#include <cstdint>

namespace povvesk {

// GCC and clang have a 128-bit integer on every target the program builds for
// (64-bit machines and WebAssembly); __extension__ keeps -Wpedantic quiet about it.
__extension__ typedef unsigned __int128 uint128;

// The 128-bit number high * 2^64 + low.
constexpr uint128 make_uint128(std::uint64_t high, std::uint64_t low) {
  return (static_cast<uint128>(high) << 64) | low;
}

// SplitMix64: each call adds 0x9E3779B97F4A7C15 to the state and returns the state
// mixed by two xor-shift-multiplies and a final xor-shift.
class splitmix64 {
 public:
  explicit constexpr splitmix64(std::uint64_t seed) : state_(seed) {}
  constexpr std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

class pcg64 {
 public:
  static constexpr uint128 multiplier = make_uint128(0x2360ED051FC65DA4u, 0x4385DF649FCCF645u);

  // The state that `seed` gives through SplitMix64 and PCG's seeding (above).
  explicit constexpr pcg64(std::uint64_t seed) {
    splitmix64 mix(seed);
    const std::uint64_t w0 = mix.next();
    const std::uint64_t w1 = mix.next();
    const std::uint64_t w2 = mix.next();
    const std::uint64_t w3 = mix.next();
    const uint128 initstate = make_uint128(w0, w1);
    const uint128 initseq = make_uint128(w2, w3);
    state_ = 0;
    increment_ = (initseq << 1) | 1u;
    step();
    state_ += initstate;
    step();
  }
  // The raw state and increment, as numpy's bit_generator.state holds them (the
  // increment is used as given: numpy does not force it odd either).
  constexpr pcg64(uint128 state, uint128 increment) : state_(state), increment_(increment) {}

  // The next 64-bit word.
  constexpr std::uint64_t next() {
    step();
    const auto high = static_cast<std::uint64_t>(state_ >> 64);
    const auto low = static_cast<std::uint64_t>(state_);
    const auto rotation = static_cast<unsigned>(state_ >> 122);
    const std::uint64_t x = high ^ low;
    return (x >> rotation) | (x << ((64u - rotation) & 63u));
  }

  // A fraction in [0, 1) with 53 random bits.
  constexpr double fraction() { return static_cast<double>(next() >> 11) * 0x1p-53; }

  // A fraction evenly distributed in [0, 1).
  constexpr double even_fraction() { return fraction(); }
  // The mean of n fractions: in [0, 1), gathered about 0.5 (summed in order, then
  // divided by n).
  constexpr double bell_fraction(int n) {
    double r = 0.0;
    for (int i = 1; i <= n; ++i) r += fraction();
    return r / n;
  }
  // A fraction under the distribution of the setting distMethod: 1 even, 2 and 3 the
  // mean of 5 and of 10 fractions.
  constexpr double distribution_fraction(int dist_method) {
    switch (dist_method) {
      case 2:
        return bell_fraction(5);
      case 3:
        return bell_fraction(10);
      default:
        return even_fraction();
    }
  }

  constexpr uint128 state() const { return state_; }
  constexpr uint128 increment() const { return increment_; }

 private:
  constexpr void step() { state_ = state_ * multiplier + increment_; }

  uint128 state_ = 0;
  uint128 increment_ = 1;
};

}  // namespace povvesk
