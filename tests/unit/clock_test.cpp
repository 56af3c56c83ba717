// SPDX-License-Identifier: MIT
// The same shot at any uptime: motion steps take exact spans of the integer
// clock, also across its wrap at 2^31 ms (where the int turns negative) and
// at 2^32 ms (where it comes back to 0).

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "world_test.h"

namespace {

struct Outcome {
  long ticks;
  BallState cue, object;
};

// A strong shot at the object ball that sends both off the walls, ticked
// every step_ms from the clock start until both balls rest.
Outcome PlayShot(std::uint32_t start, int step_ms) {
  reset_world();
  fake_glut::set_time(start);
  mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 250, 250);
  mouse(GLUT_LEFT_BUTTON, GLUT_UP, 135, 372);
  long ticks = 0;
  while ((ball.active() || ball2.active()) && ticks < 100000) {
    fake_glut::advance(step_ms);
    idle();
    ++ticks;
  }
  return Outcome{ticks, peek(ball), peek(ball2)};
}

TEST(Uptime, AShotEndsBitForBitWhereItEndsFromClockZero) {
  const std::uint32_t starts[] = {
      1u << 24,         1u << 27, 1u << 30,
      (1u << 31) - 700,  // runs across the int's wrap to negative
      0u - 700u,         // runs across 2^32, back to 0
  };
  for (int step : {1, 3}) {
    const Outcome from_zero = PlayShot(0, step);
    ASSERT_GT(from_zero.ticks, 1000 / step) << "the shot runs a while";
    ASSERT_LT(from_zero.ticks, 100000) << "and comes to rest";
    for (std::uint32_t start : starts) {
      SCOPED_TRACE(testing::Message() << "clock starts at " << start
                                      << ", ticks of " << step << " ms");
      const Outcome o = PlayShot(start, step);
      EXPECT_EQ(o.ticks, from_zero.ticks) << "ticks to rest";
      EXPECT_TRUE(SameState(o.cue, from_zero.cue)) << "cue ball";
      EXPECT_TRUE(SameState(o.object, from_zero.object)) << "object ball";
    }
  }
}

TEST(Uptime, TheShotFromClockZeroEndsWhereItAlwaysHas) {
  // Pinned from the game as it ran while spans were differences of float
  // readings and ticks came every millisecond: in the first 2^24 ms both
  // ways of taking a span agree. However late the idle callback comes, each
  // millisecond gets its tick, so every pace ends the shot there.
  struct Case {
    int step_ms;
    long idle_calls;
  };
  for (const Case& c :
       {Case{1, 1716}, Case{3, 572}, Case{17, 101}, Case{40, 43}}) {
    SCOPED_TRACE(testing::Message() << "idle every " << c.step_ms << " ms");
    const Outcome o = PlayShot(0, c.step_ms);
    EXPECT_EQ(o.ticks, c.idle_calls);
    EXPECT_TRUE(IsPoint(o.cue.pos, 56.2279015f, -14.7242651f))
        << "cue ball rests at";
    EXPECT_TRUE(IsPoint(o.object.pos, -23.3681679f, 5.4837904f))
        << "object ball rests at";
  }
}

TEST(Uptime, StepSpansTheWrapExactly) {
  struct Case {
    std::uint32_t start;
    int span;
  };
  for (const Case& c : {Case{(1u << 31) - 1, 2}, Case{0u - 1u, 3},
                        Case{(1u << 24) + 1, 1}, Case{(1u << 27) + 3, 5}}) {
    SCOPED_TRACE(testing::Message() << "from " << c.start);
    reset_world();
    fake_glut::set_time(c.start);
    // Last stepped at the start, sliding with no deceleration.
    place(ball, point2(0, 0), point2(0, 0), vec2(0.25f, 0));
    BallState s = peek(ball);
    s.t = fake_glut::time();
    poke(ball, s);
    fake_glut::advance(c.span);
    ball.update();
    EXPECT_EQ(ball.pos().x(), 0.25f * static_cast<float>(c.span))
        << "one step of " << c.span << " ms";
  }
}

}  // namespace
