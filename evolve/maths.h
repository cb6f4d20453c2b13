// Logarithms and exponentials by plain IEEE arithmetic, the same on every
// machine and exact to about 1e-8, so that the program needs no maths
// library: the full-screen program would load one at every start.
#pragma once

#include <bit>
#include <cstdint>

namespace evolve {

// The natural logarithm of x > 0.
inline double ln(double x) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  bits = (bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;  // the mantissa, in [1, 2)
  double m = std::bit_cast<double>(bits);
  const bool above = m > 1.4142135623730951;  // without a branch, so that loops of it vectorise
  m = above ? m * 0.5 : m;
  exponent += above ? 1 : 0;
  const double t = (m - 1) / (m + 1);  // |t| < 0.172
  const double t2 = t * t;
  const double series = t * (2 + t2 * (2.0 / 3 + t2 * (2.0 / 5 + t2 * (2.0 / 7 + t2 * (2.0 / 9)))));
  return exponent * 0.6931471805599453 + series;
}

// The whole number at most x, for |x| below 2^62.
inline double floor_of(double x) {
  const double whole = static_cast<double>(static_cast<std::int64_t>(x));
  return whole > x ? whole - 1 : whole;  // a select, not a branch
}

// e to the y, for y up to 700; below -700, as at -700 (about 1e-304).
inline double exp_of(double y) {
  y = y < -700 ? -700 : y;
  const double k = floor_of(y * 1.4426950408889634 + 0.5);
  const double f = y - k * 0.6931471805599453;  // |f| <= ln 2 / 2
  const double p =
      1 + f * (1 + f * (0.5 + f * (1.0 / 6 +
                                   f * (1.0 / 24 + f * (1.0 / 120 + f * (1.0 / 720 + f * (1.0 / 5040)))))));
  return p * std::bit_cast<double>(static_cast<std::uint64_t>(static_cast<std::int64_t>(k) + 1023) << 52);
}

// The whole number nearest x, halves away from zero.
inline long rounded(double x) {
  return static_cast<long>(x < 0 ? x - 0.5 : x + 0.5);
}

}  // namespace evolve
