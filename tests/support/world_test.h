// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_TESTS_WORLD_TEST_H
#define TUMBRIX_TESTS_WORLD_TEST_H

// What the GoogleTest tests of the world share: the fixture that starts
// every test from the world of program start, a printer for a ball's state,
// and exact checks of it that print the values they compare when they fail;
// the value types' own are values_test.h's.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "fake_glut.h"
#include "values_test.h"
#include "world.h"

// A ball's state, printed as the value types are.
inline std::ostream& operator<<(std::ostream& os, const BallState& s) {
  const std::streamsize p = os.precision(9);
  os << "{r " << s.r << ", a " << s.a << ", v " << s.v << ", pos " << s.pos
     << ", last good " << s.last_good << ", t0 " << s.t0 << ", t " << s.t
     << ", " << s.rgba << "}";
  os.precision(p);
  return os;
}
inline void PrintTo(const BallState& s, std::ostream* os) { *os << s; }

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
