// SPDX-License-Identifier: MIT
#include "geom2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "value_printers.h"

namespace {

// Pins down the plane geometry of geom2.h: vector and point arithmetic, unit vectors, distance to
// a line, reflection, and a box's inside and nearest-edge queries. Results are compared with exact
// float equality nearly throughout, so a change in the order of operations or in rounding can fail
// a test even if the mathematics stays the same. The small helpers check the hidden third
// coordinate along with x and y, which catches an operation that returns a point where a direction
// belongs. The larger tests walk tables of cases, and no test depends on another having run.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The homogeneous coordinate, which no operation exposes.
template <typename T>
float w_of(const T& value) {
  // Copying the bytes avoids the aliasing trouble of a pointer cast. It relies on w being the
  // third float, after x and y; the assertion checks the size but not that order.
  float v[3];
  static_assert(sizeof value == sizeof v, "three floats");
  std::memcpy(v, &value, sizeof v);
  return v[2];
}

void ExpectVec(const vec2& v, float x, float y) {
  EXPECT_EQ(v.x(), x);
  EXPECT_EQ(v.y(), y);
  EXPECT_EQ(w_of(v), 0.0f);
}

void ExpectPoint(const point2& p, float x, float y) {
  EXPECT_EQ(p.x(), x);
  EXPECT_EQ(p.y(), y);
  EXPECT_EQ(w_of(p), 1.0f);
}

TEST(Vec2, DefaultIsZeroDirectionAndPointIsOrigin) {
  ExpectVec(vec2(), 0, 0);
  ExpectPoint(point2(), 0, 0);
  ExpectVec(vec2(2, -3), 2, -3);
  ExpectPoint(point2(2, -3), 2, -3);
}

TEST(Vec2, ArithmeticGivesExactComponentsAndTheWOfItsType) {
  ExpectVec(vec2(4, 7) + vec2(1, 2), 5, 9);
  ExpectVec(vec2(4, 7) - vec2(1, 2), 3, 5);
  ExpectVec(vec2(1, -3) * 2.0f, 2, -6);
  ExpectVec(2.0f * vec2(1, -3), 2, -6);
  ExpectVec(point2(4, 7) - point2(1, 2), 3, 5);
  ExpectPoint(point2(1, 2) + vec2(3, 5), 4, 7);
  EXPECT_EQ(vec2(1, 2).dot(vec2(3, -4)), -5.0f);
}

TEST(Vec2, DivisionMultipliesByTheSinglePrecisionReciprocal) {
  // 1/3 rounds up in single precision, and multiplying by 5 carries that error into the last bit,
  // so the result differs from 5/3 rounded once.
  const vec2 q = vec2(5, 0) / 3.0f;
  const float direct = 5.0f / 3.0f;
  EXPECT_EQ(q.x(), 5.0f * (1.0f / 3.0f));
  EXPECT_EQ(q.x(), std::nextafter(direct, 2.0f)) << "one ulp above 5/3";
  // x is compared with itself here, so this line adds the checks of y and w.
  ExpectVec(q, q.x(), 0);
}

TEST(Vec2, LengthAndUnitVector) {
  EXPECT_EQ(vec2(3, 4).length(), 5.0f);
  EXPECT_EQ(vec2().length(), 0.0f);
  ExpectVec(vec2(3, 4).normalized(), 0.6f, 0.8f);
  ExpectVec(vec2(0, -2).normalized(), 0, -1);
}

TEST(Vec2, UnitVectorOfLengthZeroIsTheZeroVector) {
  ExpectVec(vec2().normalized(), 0, 0);
  ExpectVec(vec2(-0.0f, 0).normalized(), 0, 0);
  // The squared length underflows: no direction can be had, and no
  // non-number may come out.
  ExpectVec(vec2(1e-30f, -1e-30f).normalized(), 0, 0);
  // The shortest vectors whose squares still count keep their direction.
  const vec2 tiny = vec2(1e-22f, 0).normalized();
  // 1e-22 squared is about 1e-44, a subnormal with few bits left, so the length is coarse and the
  // result need not be exactly 1.
  EXPECT_TRUE(std::isfinite(tiny.x()));
  EXPECT_GT(tiny.x(), 0.9f);
}

// In the first case the nearer end of the segment, (1, 0), is 5 away from (5, 3), while the line
// through it is 3 away.
TEST(Distance, MeasuresToTheWholeLineNotTheSegment) {
  EXPECT_EQ(distance(point2(5, 3), point2(0, 0), point2(1, 0)), 3.0f);
  EXPECT_EQ(distance(point2(2, 0), point2(0, 0), point2(1, 0)), 0.0f);
  EXPECT_EQ(distance(point2(-7, -4), point2(0, 0), point2(1, 0)), 4.0f);
  EXPECT_EQ(distance(point2(3, 9), point2(0, -5), point2(0, 5)), 3.0f);
}

TEST(Distance, DividesTheDotProductByTheLengthDirectly) {
  // Off the axes: multiplying by the reciprocal of the length instead would
  // round these one bit differently.
  struct Case {
    point2 a, b, c;
    float distance;
  };
  // Nine significant digits are enough to name one float exactly.
  const Case cases[] = {
      {point2(48, -14), point2(-60, 5), point2(39, 79), 79.8785324f},
      {point2(73, -87), point2(39, -12), point2(-61, 20), 61.0694389f},
      {point2(0, 95), point2(72, -54), point2(48, -16), 18.6897583f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(distance(c.a, c.b, c.c), c.distance)
        << "from " << c.a << " to the line through " << c.b << " and " << c.c;
}

TEST(Reflection, MirrorsAboutTheLinesDirectionWhicheverWayItRuns) {
  struct Case {
    vec2 v;
    point2 a, b;
    float x, y;
  };
  const Case cases[] = {
      {vec2(1, 2), point2(0, 0), point2(1, 0), 1, -2},
      {vec2(1, 2), point2(1, 0), point2(0, 0), 1, -2},
      {vec2(0, 3), point2(0, 0), point2(0, 5), 0, 3},
      {vec2(2, 0), point2(0, 0), point2(0, 5), -2, 0},
      {vec2(1, 2), point2(7, 7), point2(9, 7), 1,
       -2},  // position plays no part
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v.x() << "," << c.v.y());
    ExpectVec(reflection(c.v, c.a, c.b), c.x, c.y);
  }
}

class TableBox : public testing::Test {
 protected:
  // Order matters: the same edge with its ends swapped does not match.
  static bool Is(const std::pair<point2, point2>& e, point2 f, point2 s) {
    return e.first.x() == f.x() && e.first.y() == f.y() &&
           e.second.x() == s.x() && e.second.y() == s.y() &&
           w_of(e.first) == 1.0f && w_of(e.second) == 1.0f;
  }
  // The lower left corner, then width and height: -100 + 200 puts the far sides at 100.
  const bb2 box{-100, -100, 200, 200};
  const point2 ll{-100, -100}, lr{100, -100}, ur{100, 100}, ul{-100, 100};
};

TEST_F(TableBox, InsideIsStrictlyWithinTheShrunkBox) {
  struct Case {
    float x, y, buffer;
    bool inside;
  };
  // A buffer of 10 leaves -90 to 90 with both ends excluded, so 89.9 is inside and 90 is not. A
  // NaN in either coordinate or in the buffer must give false.
  const Case cases[] = {
      {0, 0, 10, true},          {89.9f, 0, 10, true}, {90, 0, 10, false},
      {0, -90, 10, false},       {-95, 0, 10, false},  {-90, 0, 10, false},
      {0, 90, 10, false},        {99, 99, 0, true},    {100, 0, 0, false},
      {kNaN, 0, 10, false},      {0, kNaN, 0, false},  {0, 0, kNaN, false},
      {-89.9f, 89.9f, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "(" << c.x << ", " << c.y << ") buffer " << c.buffer);
    EXPECT_EQ(box.in(point2(c.x, c.y), c.buffer), c.inside);
  }
}

TEST_F(TableBox, NearestEdgeRunsCounterClockwiseAndTiesGoToTheEarlierEdge) {
  struct Case {
    float x, y;
    int edge;  // 0 bottom, 1 right, 2 top, 3 left
  };
  // The centre is 100 from all four edges and gets the bottom; (90, 90) is 10 from right and top
  // and gets the right. Distances are to whole lines: (-150, 50) is 50 from both the left and top
  // lines, so the top wins, though its segment is farther off.
  const Case cases[] = {
      {0, 0, 0},    {95, 0, 1},    {0, 95, 2},    {-95, 0, 3},
      {0, -95, 0},  {-90, -90, 0}, {90, -90, 0},  {90, 90, 1},
      {-90, 90, 2}, {85, -85, 0},  {-150, 50, 2}, {150, 150, 1},
  };
  // Indexed by Case::edge, so the order here must stay in step with those numbers.
  const std::pair<point2, point2> edges[] = {
      {ll, lr}, {lr, ur}, {ur, ul}, {ul, ll}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    const auto e = edges[c.edge];
    EXPECT_TRUE(Is(box.closest_line(point2(c.x, c.y)), e.first, e.second));
  }
}

TEST_F(TableBox, NonNumberPointGetsTwoOrigins) {
  EXPECT_TRUE(Is(box.closest_line(point2(kNaN, 0)), point2(), point2()));
  EXPECT_TRUE(Is(box.closest_line(point2(3, kNaN)), point2(), point2()));
}

}  // namespace
