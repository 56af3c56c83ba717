// SPDX-License-Identifier: MIT
#include "geom2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "values_test.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(Vec2, DefaultIsZeroDirectionAndPointIsOrigin) {
  EXPECT_TRUE(IsVec(vec2(), 0, 0));
  EXPECT_TRUE(IsPoint(point2(), 0, 0));
  EXPECT_TRUE(IsVec(vec2(2, -3), 2, -3));
  EXPECT_TRUE(IsPoint(point2(2, -3), 2, -3));
}

TEST(Vec2, ArithmeticGivesExactComponentsAndTheWOfItsType) {
  EXPECT_TRUE(IsVec(vec2(4, 7) + vec2(1, 2), 5, 9));
  EXPECT_TRUE(IsVec(vec2(4, 7) - vec2(1, 2), 3, 5));
  EXPECT_TRUE(IsVec(vec2(1, -3) * 2.0f, 2, -6));
  EXPECT_TRUE(IsVec(2.0f * vec2(1, -3), 2, -6));
  EXPECT_TRUE(IsVec(point2(4, 7) - point2(1, 2), 3, 5));
  EXPECT_TRUE(IsPoint(point2(1, 2) + vec2(3, 5), 4, 7));
  EXPECT_EQ(vec2(1, 2).dot(vec2(3, -4)), -5.0f);
}

TEST(Vec2, DivisionMultipliesByTheSinglePrecisionReciprocal) {
  const vec2 q = vec2(5, 0) / 3.0f;
  const float direct = 5.0f / 3.0f;
  EXPECT_EQ(q.x(), 5.0f * (1.0f / 3.0f));
  EXPECT_EQ(q.x(), std::nextafter(direct, 2.0f)) << "one ulp above 5/3";
  EXPECT_TRUE(IsVec(q, q.x(), 0));
}

TEST(Vec2, LengthAndUnitVector) {
  EXPECT_EQ(vec2(3, 4).length(), 5.0f);
  EXPECT_EQ(vec2().length(), 0.0f);
  EXPECT_TRUE(IsVec(vec2(3, 4).normalized(), 0.6f, 0.8f));
  EXPECT_TRUE(IsVec(vec2(0, -2).normalized(), 0, -1));
}

TEST(Vec2, UnitVectorOfLengthZeroIsTheZeroVector) {
  EXPECT_TRUE(IsVec(vec2().normalized(), 0, 0));
  EXPECT_TRUE(IsVec(vec2(-0.0f, 0).normalized(), 0, 0));
  // The squared length underflows: no direction can be had, and no
  // non-number may come out.
  EXPECT_TRUE(IsVec(vec2(1e-30f, -1e-30f).normalized(), 0, 0));
  // The shortest vectors whose squares still count keep their direction.
  const vec2 tiny = vec2(1e-22f, 0).normalized();
  EXPECT_TRUE(std::isfinite(tiny.x()));
  EXPECT_GT(tiny.x(), 0.9f);
}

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
    EXPECT_TRUE(IsVec(reflection(c.v, c.a, c.b), c.x, c.y));
  }
}

using Edge = std::pair<point2, point2>;

// Passes when e runs exactly from first to second, both positions.
testing::AssertionResult IsEdge(const Edge& e, point2 first, point2 second) {
  const testing::AssertionResult a = IsPoint(e.first, first.x(), first.y());
  const testing::AssertionResult b = IsPoint(e.second, second.x(), second.y());
  if (a && b) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "edge from " << e.first << " to " << e.second << ", expected from "
         << first << " to " << second;
}

class TableBox : public testing::Test {
 protected:
  const bb2 box{-100, -100, 200, 200};
  const point2 ll{-100, -100}, lr{100, -100}, ur{100, 100}, ul{-100, 100};
};

TEST_F(TableBox, InsideIsStrictlyWithinTheShrunkBox) {
  struct Case {
    float x, y, buffer;
    bool inside;
  };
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
  const Case cases[] = {
      {0, 0, 0},    {95, 0, 1},    {0, 95, 2},    {-95, 0, 3},
      {0, -95, 0},  {-90, -90, 0}, {90, -90, 0},  {90, 90, 1},
      {-90, 90, 2}, {85, -85, 0},  {-150, 50, 2}, {150, 150, 1},
  };
  const Edge edges[] = {{ll, lr}, {lr, ur}, {ur, ul}, {ul, ll}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    const Edge e = edges[c.edge];
    EXPECT_TRUE(IsEdge(box.closest_line(point2(c.x, c.y)), e.first, e.second));
  }
}

TEST_F(TableBox, NonNumberPointGetsTwoOrigins) {
  EXPECT_TRUE(IsEdge(box.closest_line(point2(kNaN, 0)), point2(), point2()));
  EXPECT_TRUE(IsEdge(box.closest_line(point2(3, kNaN)), point2(), point2()));
}

// The table is square; a box that is neither square nor at the origin tells
// width from height and x from y.
TEST(OblongBox, CornersComeFromTheLowerLeftCornerWidthAndHeight) {
  const bb2 box(0, 50, 10, 20);
  const point2 ll(0, 50), lr(10, 50), ur(10, 70), ul(0, 70);
  struct Case {
    float x, y;
    Edge edge;
  };
  const Case cases[] = {
      {5, 52, {ll, lr}},  // 2 from the bottom, 5 from the sides
      {9, 60, {lr, ur}},  // 1 from the right, 10 from top and bottom
      {5, 69, {ur, ul}},  // 1 from the top
      {1, 60, {ul, ll}},  // 1 from the left
      {-5, 60, {ul, ll}}, {15, 60, {lr, ur}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    EXPECT_TRUE(IsEdge(box.closest_line(point2(c.x, c.y)), c.edge.first,
                       c.edge.second));
  }
}

// Inside means clearing every bound strictly; each bound that a point does
// not clear is named on its own, on the bound counting as not cleared.
TEST(OblongBox, InsideIsStrictlyWithinItsOwnWidthAndHeight) {
  const bb2 box(0, 50, 10, 20);
  constexpr unsigned kBottom = 1, kRight = 2, kTop = 4, kLeft = 8;
  struct Case {
    float x, y, buffer;
    unsigned uncleared;  // inside when none
  };
  const Case cases[] = {
      {5, 60, 2, 0},
      {2.5f, 60, 2, 0},
      {2, 60, 2, kLeft},
      {7.5f, 60, 2, 0},
      {8, 60, 2, kRight},
      {5, 52.5f, 2, 0},
      {5, 52, 2, kBottom},
      {5, 67.5f, 2, 0},
      {5, 68, 2, kTop},
      {5, 65, 2, 0},
      {15, 55, 2, kRight},
      {0, 60, 0, kLeft},
      {10, 60, 0, kRight},
      {5, 50, 0, kBottom},
      {5, 70, 0, kTop},
      {9.99f, 69.99f, 0, 0},
      {0.01f, 50.01f, 0, 0},
      {60, 5, 0, kBottom | kRight},  // x and y swapped: outside
      {9, 51, 2, kBottom | kRight},
      {-1, 80, 2, kTop | kLeft},
      {kNaN, 60, 2, kRight | kLeft},  // only the bounds on x
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "(" << c.x << ", " << c.y << ") buffer " << c.buffer);
    const point2 p(c.x, c.y);
    EXPECT_EQ(box.in(p, c.buffer), c.uncleared == 0);
    EXPECT_EQ(box.uncleared(p, c.buffer), c.uncleared);
  }
}

// The nearest of the edges asked for, ties to the earlier; none asked: two
// origins.
TEST(OblongBox, NearestOfTheEdgesAskedFor) {
  const bb2 box(0, 50, 10, 20);
  const point2 ll(0, 50), lr(10, 50), ur(10, 70), ul(0, 70);
  struct Case {
    float x, y;
    unsigned edges;
    Edge edge;
  };
  const Case cases[] = {
      {1, 52, bb2::all_edges, {ul, ll}},  // 1 from the left, 2 from the bottom
      {1, 52, 1 | 4, {ll, lr}},           // bottom and top only
      {1, 52, 4, {ur, ul}},               // the top alone, however far
      {9, 51, 2 | 1, {ll, lr}},           // right 1, bottom 1: a tie
      {5, 60, 0, {point2(), point2()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "(" << c.x << ", " << c.y << ") edges " << c.edges);
    EXPECT_TRUE(IsEdge(box.closest_line(point2(c.x, c.y), c.edges),
                       c.edge.first, c.edge.second));
  }
}

}  // namespace
