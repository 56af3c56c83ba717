// SPDX-License-Identifier: MIT
// The table's square in a window of any size, and pointer positions mapped
// from the window into the table's 500-pixel space; the game's window
// showing it is window_view_test.cpp's.

#include "view.h"

#include <gtest/gtest.h>

#include "values_test.h"
#include "window_sizes.h"

namespace {

TEST(TableView, IsTheLargestSquareCentredInTheWindow) {
  for (const Size& s : kSizes) {
    SCOPED_TRACE(testing::Message() << s.width << " by " << s.height);
    const TableView v(s.width, s.height, 500);
    EXPECT_EQ(v.left(), s.left);
    EXPECT_EQ(v.bottom(), s.bottom);
    EXPECT_EQ(v.side(), s.side);
    EXPECT_EQ(v.fills_window(), s.width == s.height);
  }
  // A window without pixels is taken as one pixel: the mapping stays finite.
  const TableView none(0, -3, 500);
  EXPECT_EQ(none.side(), 1);
  EXPECT_TRUE(none.fills_window());
  EXPECT_TRUE(IsPoint(none.to_table(1, 0), 500, 500));
}

TEST(TableView, AtFiveHundredByFiveHundredMapsEveryPixelAsTheWindowDid) {
  const TableView v(500, 500, 500);
  for (int y = -20; y <= 520; ++y)
    for (int x = -20; x <= 520; ++x) {
      const point2 p = v.to_table(x, y);
      ASSERT_TRUE(
          IsPoint(p, static_cast<float>(x), static_cast<float>(500 - y)))
          << "pixel (" << x << ", " << y << ")";
    }
}

TEST(TableView, MultipliesTheOffsetBy500ThenDividesByTheSide) {
  // GLUT positions and where they land in the table's pixel space. In the
  // 317-pixel square, 3 and 11 pixels in tell the order apart: dividing
  // first gives 4.73186159, multiplying by the reciprocal of the side
  // 17.3501587.
  struct Case {
    int width, height, x, y;
    float tx, ty;
  };
  const Case cases[] = {
      {317, 611, 3, 453, 4.73186111f, 17.3501568f},
      {317, 611, 11, 461, 17.3501568f, 4.73186111f},
      {317, 611, 0, 464, 0, 0},
      {317, 611, 317, 147, 500, 500},
      {317, 611, 100, 0, 157.728714f, 731.86121f},  // in the margin above
      {1000, 500, 250, 500, 0, 0},
      {1000, 500, 251, 499, 1, 1},
      {1000, 500, 0, 250, -250, 250},
      {500, 1000, 7, 750, 7, 0},
      {800, 800, 1, 799, 0.625f, 0.625f},
      {800, 800, 799, 3, 499.375f, 498.125f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " by " << c.height << " at ("
                                    << c.x << ", " << c.y << ")");
    EXPECT_TRUE(IsPoint(TableView(c.width, c.height, 500).to_table(c.x, c.y),
                        c.tx, c.ty));
  }
}

}  // namespace
