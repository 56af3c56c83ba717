// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_TESTS_VALUES_TEST_H
#define TUMBRIX_TESTS_VALUES_TEST_H

// What every GoogleTest test of the game's value types shares, with or
// without the world: printers for vec2, point2 and color, and exact checks
// that print the values they compare when they fail.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "color.h"
#include "geom2.h"

// Printers for failed expectations; the value types live in the global
// namespace, so these are found by argument-dependent lookup.
// Nine significant digits tell every float apart.
inline std::ostream& operator<<(std::ostream& os, const vec2& v) {
  const std::streamsize p = os.precision(9);
  os << "vec2(" << v.x() << ", " << v.y() << ")";
  os.precision(p);
  return os;
}
inline std::ostream& operator<<(std::ostream& os, const point2& q) {
  const std::streamsize p = os.precision(9);
  os << "point2(" << q.x() << ", " << q.y() << ")";
  os.precision(p);
  return os;
}
inline std::ostream& operator<<(std::ostream& os, const color& c) {
  const float* f = c.get();
  return os << "color(" << f[0] << ", " << f[1] << ", " << f[2] << ", " << f[3]
            << ")";
}
inline void PrintTo(const vec2& v, std::ostream* os) { *os << v; }
inline void PrintTo(const point2& p, std::ostream* os) { *os << p; }
inline void PrintTo(const color& c, std::ostream* os) { *os << c; }

/// Returns the homogeneous coordinate w, which no operation exposes.
template <typename T>
float w_of(const T& value) {
  float v[3];
  static_assert(sizeof value == sizeof v, "three floats");
  std::memcpy(v, &value, sizeof v);
  return v[2];
}

/// Passes when v is exactly the direction (x, y), with w = 0.
inline testing::AssertionResult IsVec(const vec2& v, float x, float y) {
  if (v.x() == x && v.y() == y && w_of(v) == 0.0f)
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << v << " with w " << w_of(v) << ", expected " << vec2(x, y);
}

/// Passes when p is exactly the position (x, y), with w = 1.
inline testing::AssertionResult IsPoint(const point2& p, float x, float y) {
  if (p.x() == x && p.y() == y && w_of(p) == 1.0f)
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << p << " with w " << w_of(p) << ", expected " << point2(x, y);
}

#endif  // TUMBRIX_TESTS_VALUES_TEST_H
