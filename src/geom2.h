// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_GEOM2_H
#define TUMBRIX_GEOM2_H

// Plane geometry in homogeneous single-precision coordinates: directions
// (w = 0), positions (w = 1), two line helpers and the axis-aligned table box.
// Every operation rounds in the order written; nothing here allocates.

#include <cmath>
#include <limits>
#include <utility>

/// A direction in the plane: x, y and w = 0.
class vec2 {
 public:
  /// Returns the zero vector.
  vec2() : _v{0.0f, 0.0f, 0.0f} {}
  /// Returns the vector (x, y).
  vec2(float x, float y) : _v{x, y, 0.0f} {}

  /// Returns the first component.
  float x() const { return _v[0]; }
  /// Returns the second component.
  float y() const { return _v[1]; }

  /// Returns the Euclidean length: the squares are summed in single
  /// precision, the root is taken in double precision and rounded back.
  float length() const {
    const float sum = _v[0] * _v[0] + _v[1] * _v[1];
    return static_cast<float>(std::sqrt(static_cast<double>(sum)));
  }

  /// Returns the unit vector of this vector, through operator/.
  /// Guard: a vector of length 0 has no direction and yields the zero vector.
  /// That covers the zero vector and vectors so short that their squared
  /// length underflows; dividing by 0 would give non-numbers.
  vec2 normalized() const {
    const float len = length();
    if (len == 0.0f) return vec2();
    return *this / len;
  }

  /// Returns the dot product with v.
  float dot(const vec2& v) const { return _v[0] * v._v[0] + _v[1] * v._v[1]; }

  /// Returns the componentwise sum.
  vec2 operator+(const vec2& v) const {
    return vec2(_v[0] + v._v[0], _v[1] + v._v[1]);
  }

  /// Returns the componentwise difference. It is formed as this + v * -1,
  /// which rounds the same as subtracting directly.
  vec2 operator-(const vec2& v) const { return *this + v * -1.0f; }

  /// Returns this vector scaled by f.
  vec2 operator*(const float& f) const { return vec2(_v[0] * f, _v[1] * f); }

  /// Returns this vector times the single-precision reciprocal of f; the
  /// components are never divided by f directly.
  vec2 operator/(const float& f) const {
    const float r = 1.0f / f;
    return *this * r;
  }

 private:
  float _v[3];
};

/// Returns v * f: the same value as the vector-times-scalar operator.
inline vec2 operator*(float f, const vec2& v) { return v * f; }

/// A position in the plane: x, y and w = 1.
class point2 {
 public:
  /// Returns the origin.
  point2() : _v{0.0f, 0.0f, 1.0f} {}
  /// Returns the point (x, y).
  point2(float x, float y) : _v{x, y, 1.0f} {}

  /// Returns the first coordinate.
  float x() const { return _v[0]; }
  /// Returns the second coordinate.
  float y() const { return _v[1]; }

  /// Returns the vector that leads from v to this point.
  vec2 operator-(const point2& v) const {
    return vec2(_v[0] - v._v[0], _v[1] - v._v[1]);
  }

  /// Returns this point moved by v.
  point2 operator+(const vec2& v) const {
    return point2(_v[0] + v.x(), _v[1] + v.y());
  }

 private:
  float _v[3];
};

/// Returns the distance from a to the infinite line through b and c; the
/// foot point is not clamped to the segment. Needs b != c.
inline float distance(const point2& a, const point2& b, const point2& c) {
  const vec2 bc = c - b;
  const float l = (a - b).dot(bc) / bc.length();
  const vec2 n = bc.normalized();
  const point2 d = b + l * n;
  return (a - d).length();
}

/// Returns v mirrored about the direction of the line through a and b: the
/// part along the line stays, the part across it reverses. Needs a != b.
inline vec2 reflection(const vec2& v, const point2& a, const point2& b) {
  const vec2 n = (b - a).normalized();
  const float dot = v.dot(n);
  return (dot + dot) * n - v;
}

/// An axis-aligned box, stored as its corners counter-clockwise from the
/// lower left. Immutable once built.
class bb2 {
 public:
  /// Returns the box with lower-left corner (llx, lly) and the given size.
  bb2(float llx, float lly, float w, float h)
      : ll(llx, lly),
        lr(llx + w, lly),
        ur(llx + w, lly + h),
        ul(llx, lly + h) {}

  /// Returns whether p lies strictly inside the box shrunk by buffer on every
  /// side: whether uncleared(p, buffer) is empty, asked bound by bound and
  /// stopping at the first that fails, since every tick asks it of each
  /// ball. A non-number coordinate or buffer is outside.
  bool in(const point2& p, float buffer) const {
    return p.x() > ll.x() + buffer && p.x() < ur.x() - buffer &&
           p.y() > ll.y() + buffer && p.y() < ur.y() - buffer;
  }

  /// All four edges, as a set for uncleared and closest_line.
  static constexpr unsigned all_edges = 15;

  /// Returns the edges (bit 0 bottom, 1 right, 2 top, 3 left) whose bound p
  /// does not clear when the box is shrunk by buffer on every side: the
  /// walls that a ball of radius buffer centred at p touches or has crossed.
  /// A non-number coordinate or buffer clears no bound.
  unsigned uncleared(const point2& p, float buffer) const {
    return (p.y() > ll.y() + buffer ? 0u : 1u) |
           (p.x() < ur.x() - buffer ? 0u : 2u) |
           (p.y() < ur.y() - buffer ? 0u : 4u) |
           (p.x() > ll.x() + buffer ? 0u : 8u);
  }

  /// Returns the edge (counter-clockwise) whose line lies nearest to p,
  /// trying bottom, right, top, left and keeping the earlier on a tie.
  /// When no distance wins, as for a non-number p, both points are origins.
  std::pair<point2, point2> closest_line(const point2& p) const {
    return closest_line(p, all_edges);
  }

  /// Returns, of the edges in `edges` (bits as for uncleared), the one whose
  /// line lies nearest to p, as closest_line(p) chooses among all four.
  /// When none is given or no distance wins, both points are origins.
  std::pair<point2, point2> closest_line(const point2& p,
                                         unsigned edges) const {
    // Each edge is both measured and returned as its two stored corners,
    // taken counter-clockwise.
    const std::pair<point2, point2> all[] = {
        {ll, lr}, {lr, ur}, {ur, ul}, {ul, ll}};
    std::pair<point2, point2> best;
    float best_distance = std::numeric_limits<float>::max();
    unsigned bit = 1;
    for (const std::pair<point2, point2>& edge : all) {
      const bool asked = edges & bit;
      bit <<= 1;
      if (!asked) continue;
      const float d = distance(p, edge.first, edge.second);
      if (d < best_distance) {
        best_distance = d;
        best = edge;
      }
    }
    return best;
  }

 private:
  point2 ll;
  point2 lr;
  point2 ur;
  point2 ul;
};

#endif  // TUMBRIX_GEOM2_H
