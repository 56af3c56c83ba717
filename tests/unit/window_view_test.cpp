// SPDX-License-Identifier: MIT
// The game's window of any size: a reshape sets the viewport to the table's
// square, the margin is grey and the square green, and a drag aims and
// shoots in the table's pixels.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_sizes.h"
#include "world_test.h"

namespace {

using fake_glut::Call;
using fake_glut::named;
using fake_glut::names;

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
