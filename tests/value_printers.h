// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_TESTS_VALUE_PRINTERS_H
#define TUMBRIX_TESTS_VALUE_PRINTERS_H

// Printers for the game's value types, so that a failed expectation shows
// values rather than bytes.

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

#endif  // TUMBRIX_TESTS_VALUE_PRINTERS_H
