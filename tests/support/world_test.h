// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_TESTS_WORLD_TEST_H
#define TUMBRIX_TESTS_WORLD_TEST_H

// What the GoogleTest tests share: the fixture that starts every test from
// the world of program start, printers for the game's value types, and
// exact checks that print the values they compare when they fail.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "color.h"
#include "fake_glut.h"
#include "geom2.h"
#include "world.h"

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
inline std::ostream& operator<<(std::ostream& os, const BallState& s) {
  const std::streamsize p = os.precision(9);
  os << "{r " << s.r << ", a " << s.a << ", v " << s.v << ", pos " << s.pos
     << ", last good " << s.last_good << ", t0 " << s.t0 << ", t " << s.t
     << ", " << s.rgba << "}";
  os.precision(p);
  return os;
}
inline void PrintTo(const vec2& v, std::ostream* os) { *os << v; }
inline void PrintTo(const point2& p, std::ostream* os) { *os << p; }
inline void PrintTo(const color& c, std::ostream* os) { *os << c; }
inline void PrintTo(const BallState& s, std::ostream* os) { *os << s; }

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

/// Passes when two ball states have the same motion: position, last good
/// position, velocity and deceleration equal exactly. The clock stamps are
/// not compared: they differ between runs whose clocks started apart.
inline testing::AssertionResult SameState(const BallState& got,
                                          const BallState& want) {
  const auto same = [](const auto& a, const auto& b) {
    return a.x() == b.x() && a.y() == b.y();
  };
  if (same(got.pos, want.pos) && same(got.last_good, want.last_good) &&
      same(got.v, want.v) && same(got.a, want.a))
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "\n     got " << got << "\nexpected " << want;
}

/// Passes when two ball states are the same to the bit, stamps included.
inline testing::AssertionResult SameBits(const BallState& got,
                                         const BallState& want) {
  if (std::memcmp(&got, &want, sizeof got) == 0)
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "\n     got " << got << "\nexpected " << want;
}

/// Passes when every float of the state is finite.
inline testing::AssertionResult AllFinite(const BallState& s) {
  if (all_finite(s)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "not all finite: " << s;
}

/// Starts every test from reset_world(); tables of cases call reset_world()
/// again before each case.
class WorldTest : public testing::Test {
 protected:
  void SetUp() override { reset_world(); }
};

#endif  // TUMBRIX_TESTS_WORLD_TEST_H
