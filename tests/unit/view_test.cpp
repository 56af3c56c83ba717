// SPDX-License-Identifier: MIT
// The table's square in a window of any size, and pointer positions mapped
// from the window into the table's 500-pixel space.

#include "view.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world_test.h"

namespace {

using fake_glut::Call;
using fake_glut::named;
using fake_glut::names;

struct Size {
  int width, height;
  int left, bottom, side;
};
// The largest square, centred; the odd pixel goes to the right or the top.
const Size kSizes[] = {
    {500, 500, 0, 0, 500}, {1000, 500, 250, 0, 500}, {500, 1000, 0, 250, 500},
    {800, 800, 0, 0, 800}, {317, 611, 0, 147, 317},  {501, 500, 0, 0, 500},
    {500, 503, 0, 1, 500}, {1, 1, 0, 0, 1},
};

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

using Window = WorldTest;

TEST_F(Window, AReshapeSetsTheViewportToTheSquareAndTheMouseMapsThroughIt) {
  for (const Size& s : kSizes) {
    SCOPED_TRACE(testing::Message() << s.width << " by " << s.height);
    reset_world();
    fake_glut::callbacks().reshape(s.width, s.height);
    const std::vector<Call>& calls = fake_glut::calls();
    ASSERT_EQ(names(calls), std::vector<std::string>{"glViewport"});
    EXPECT_EQ(calls[0].args,
              (std::vector<double>{
                  static_cast<double>(s.left), static_cast<double>(s.bottom),
                  static_cast<double>(s.side), static_cast<double>(s.side)}));
    // The square's top-left corner is the table's (0, 500).
    const int top = s.height - s.bottom - s.side;
    mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, s.left, top);
    EXPECT_TRUE(IsPoint(mouse_down, 0, 500));
  }
}

TEST_F(Window, WithAMarginTheWholeWindowIsGreyThenTheSquareGreen) {
  reshape(1000, 500);
  fake_glut::clear_calls();
  display();
  const std::vector<Call>& calls = fake_glut::calls();
  const std::vector<std::string> all = names(calls);
  ASSERT_GE(all.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 8),
            (std::vector<std::string>{"glClearColor", "glClear", "glClearColor",
                                      "glEnable", "glScissor", "glClear",
                                      "glDisable", "glColor4fv"}));
  const float grey = 32.0f / 255.0f;
  EXPECT_EQ(calls[0].args, (std::vector<double>{grey, grey, grey, 1}));
  EXPECT_EQ(calls[2].args, (std::vector<double>{0, 0.7f, 0, 1}))
      << "the table's green, as init set it";
  EXPECT_EQ(calls[3].args, (std::vector<double>{GL_SCISSOR_TEST}));
  EXPECT_EQ(calls[4].args, (std::vector<double>{250, 0, 500, 500}));
  EXPECT_EQ(calls[6].args, (std::vector<double>{GL_SCISSOR_TEST}));
  // Back to a square window: a single clear, as at start.
  reshape(640, 640);
  fake_glut::clear_calls();
  display();
  EXPECT_EQ(names(fake_glut::calls()).front(), "glClear");
  EXPECT_TRUE(named(fake_glut::calls(), "glScissor").empty());
}

TEST_F(Window, ADragAimsAndShootsInTheTablesPixelsInAnyWindow) {
  // 160 window pixels left in an 800-pixel square are 100 of the table's:
  // the aim line is 40 table units long, as a 100-pixel drag at 500 by 500,
  // and the shot is the same.
  reshape(800, 800);
  mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 400, 400);
  mousemotion(240, 400);
  fake_glut::clear_calls();
  display();
  const std::vector<Call> vertices = named(fake_glut::calls(), "glVertex2f");
  ASSERT_GE(vertices.size(), 2u);
  EXPECT_EQ(vertices[1].args, (std::vector<double>{-90, -50}));
  mouse(GLUT_LEFT_BUTTON, GLUT_UP, 240, 400);
  EXPECT_TRUE(IsVec(ball.vec(), 0.4f, 0));
}

}  // namespace
