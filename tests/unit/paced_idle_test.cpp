// SPDX-License-Identifier: MIT
// The idle callback paced to the display's refresh: it sleeps until a frame
// is due instead of spinning, with every millisecond still ticked.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <vector>

#include "world_test.h"

namespace {

// The idle callback under GLUT's main loop as freeglut runs it while a ball
// moves: events first (none come here), a posted frame drawn, then the idle
// callback; the clock moves only while it sleeps, by the whole timeout
// (no event cuts a sleep short), or by drawn_ms for each frame drawn.
struct Loop {
  long idle_calls = 0, frames = 0, ticks = 0;
  long idle_calls_without_sleep_or_frame = 0;
  std::vector<int> frame_ms;
};

Loop RunToRest(int drawn_ms) {
  Loop run;
  tick_watch = [](const TickEvents&) {};
  while (fake_glut::callbacks().idle != nullptr && run.idle_calls < 100000) {
    const long polls = fake_glut::polls();
    const long long slept = fake_glut::polled_ms();
    const long posted = fake_glut::redisplays();
    fake_glut::callbacks().idle();
    ++run.idle_calls;
    fake_glut::advance(static_cast<int>(fake_glut::polled_ms() - slept));
    if (fake_glut::redisplays() > posted) {
      ++run.frames;
      run.frame_ms.push_back(fake_glut::time());
      fake_glut::advance(drawn_ms);
    } else if (fake_glut::polls() == polls) {
      ++run.idle_calls_without_sleep_or_frame;
    }
    fake_glut::reset_counters();
  }
  tick_watch = nullptr;
  return run;
}

using PacedIdle = WorldTest;

TEST_F(PacedIdle, AShotDrawsNoMoreFramesThanTheRefreshAndSleepsBetween) {
  // The same shot ticked with an idle call every millisecond, unpaced.
  const auto shoot = [] {
    reset_world();
    mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 300, 200);
    mouse(GLUT_LEFT_BUTTON, GLUT_UP, 150, 320);
  };
  shoot();
  while (fake_glut::callbacks().idle != nullptr) {
    fake_glut::advance(1);
    idle();
  }
  const WorldSnapshot every_ms = WorldSnapshot::take();
  const int shot_ms = every_ms.ticked;
  ASSERT_GT(shot_ms, 1000) << "a shot of a second or more";

  for (int drawn_ms : {0, 3, 40}) {
    SCOPED_TRACE(testing::Message() << "a frame takes " << drawn_ms << " ms");
    shoot();
    frames = FramePacer(60);
    const Loop run = RunToRest(drawn_ms);
    EXPECT_TRUE(SameState(peek(ball), every_ms.cue));
    EXPECT_TRUE(SameState(peek(ball2), every_ms.object));
    EXPECT_EQ(run.idle_calls_without_sleep_or_frame, 0)
        << "every idle call draws a frame or sleeps: none spins";
    // At most one frame more than the refreshes in the shot, and at least
    // one a frame's drawing time when frames are slow.
    const double most = (fake_glut::time() / (1000.0 / 60)) + 1;
    EXPECT_LE(run.frames, most);
    EXPECT_GE(run.frames, drawn_ms > 17 ? fake_glut::time() / (drawn_ms + 1)
                                        : fake_glut::time() * 60 / 1000 - 1);
    // An idle call for each frame, one for the sleep before it, and the
    // last.
    EXPECT_LE(run.idle_calls, 2 * run.frames + 2);
  }
}

TEST_F(PacedIdle, TheFrameOfTheRestNotYetDueComesFromATimer) {
  frames = FramePacer(60);
  mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 250, 250);
  mouse(GLUT_LEFT_BUTTON, GLUT_UP, 249, 250);  // 0.004 a ms: 20 ms to rest
  for (int ms = 0; fake_glut::callbacks().idle != nullptr && ms < 100; ++ms) {
    fake_glut::advance(1);
    idle();
  }
  ASSERT_EQ(fake_glut::callbacks().idle, nullptr);
  ASSERT_FALSE(ball.active());
  // The frame taken at the first tick; the rest's, 20 ms on, not yet due.
  ASSERT_EQ(fake_glut::timers().size(), 1u);
  const fake_glut::Timer t = fake_glut::timers()[0];
  EXPECT_EQ(t.callback, &frame_due);
  EXPECT_GE(t.ms, 1u);
  EXPECT_LE(t.ms, 17u);
  fake_glut::reset_counters();
  fake_glut::advance(static_cast<int>(t.ms));
  fake_glut::fire_timers();
  EXPECT_EQ(fake_glut::redisplays(), 1) << "the frame of the rest";
  EXPECT_TRUE(fake_glut::timers().empty()) << "and nothing more";
}

TEST_F(PacedIdle, ADragAtRestRedrawsAtMostOnceARefresh) {
  frames = FramePacer(60);
  idle();  // which main registered: it finds the balls at rest
  mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 250, 250);
  // A pointer that reports a move every millisecond for a second; the
  // timer fires when due, as GLUT fires it.
  long due_at = -1;
  for (int ms = 0; ms < 1000; ++ms) {
    fake_glut::advance(1);
    mousemotion(250 + ms % 50, 250);
    if (due_at < 0 && !fake_glut::timers().empty())
      due_at = fake_glut::time() + fake_glut::timers()[0].ms;
    if (due_at >= 0 && fake_glut::time() >= due_at) {
      due_at = -1;
      fake_glut::fire_timers();
    }
  }
  EXPECT_LE(fake_glut::redisplays(), 61);
  EXPECT_GE(fake_glut::redisplays(), 55);
  EXPECT_EQ(fake_glut::callbacks().idle, nullptr) << "nothing runs between";
}

}  // namespace
