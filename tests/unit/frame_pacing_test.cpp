// SPDX-License-Identifier: MIT
// Frames no faster than the display's refresh: the pacer itself, and the
// idle callback that sleeps until a frame is due instead of spinning, with
// every millisecond still ticked.

#include "frame_pacing.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "world_test.h"

namespace {

// The readings, one a millisecond from start for ms milliseconds, at which
// a frame asked for at every one of them is taken.
std::vector<int> FramesTaken(FramePacer& p, std::uint32_t start, int ms) {
  std::vector<int> taken;
  for (int i = 0; i < ms; ++i) {
    const int now = static_cast<int>(start + static_cast<std::uint32_t>(i));
    p.want();
    if (p.take(now)) taken.push_back(i);
  }
  return taken;
}

TEST(FramePacer, TakesNoMoreFramesThanTheRefreshInAnySpan) {
  struct Case {
    double hz;
    std::vector<int> first;  // the first frames, in ms from the start
    size_t in_a_second;
  };
  const Case cases[] = {
      // Due a period apart, the period rounded to the microsecond.
      {60, {0, 17, 34, 51, 67}, 60},     // 16.667 ms
      {59.94, {0, 17, 34, 51, 67}, 60},  // 16.683
      {144, {0, 7, 14, 21, 28}, 144},    // 6.944
      {30, {0, 34, 67, 100, 134}, 30},   // 33.333
      {2000, {0, 1, 2, 3, 4}, 1000},     // no more than one a reading
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz");
    for (std::uint32_t start : {0u, (1u << 31) - 20, 0u - 20}) {
      SCOPED_TRACE(testing::Message() << "from " << start);
      FramePacer p(c.hz);
      const std::vector<int> taken = FramesTaken(p, start, 10000);
      ASSERT_GE(taken.size(), c.first.size());
      EXPECT_EQ(std::vector<int>(taken.begin(), taken.begin() + 5), c.first);
      // In every window of a second, at most one frame more than the
      // refreshes in it, and over ten seconds the rate itself.
      for (size_t i = 0; i + c.in_a_second + 1 < taken.size(); ++i)
        ASSERT_GE(taken[i + c.in_a_second + 1] - taken[i], 1000)
            << "frames " << i << " to " << i + c.in_a_second + 1;
      EXPECT_NEAR(static_cast<double>(taken.size()),
                  c.hz > 1000 ? 10000 : c.hz * 10, 1);
    }
  }
}

TEST(FramePacer, TakesOnlyFramesAskedForAndNeverTwoAtOnceAfterAGap) {
  FramePacer p(60);
  EXPECT_FALSE(p.take(0)) << "none asked for";
  p.want();
  EXPECT_TRUE(p.wanted());
  EXPECT_TRUE(p.take(0));
  EXPECT_FALSE(p.wanted());
  p.want();
  EXPECT_FALSE(p.take(16));
  EXPECT_TRUE(p.wanted()) << "still asked for";
  EXPECT_TRUE(p.take(17));
  // 500 ms late: one frame, then a fresh schedule from it.
  p.want();
  EXPECT_TRUE(p.take(517));
  p.want();
  EXPECT_FALSE(p.take(517));
  EXPECT_FALSE(p.take(533));
  EXPECT_TRUE(p.take(534));
}

TEST(FramePacer, WaitsTheWholeMillisecondsUntilTheNextFrameIsDue) {
  FramePacer p(60);
  EXPECT_EQ(p.wait(5), 1) << "due at once: ask again in a millisecond";
  p.want();
  ASSERT_TRUE(p.take(100));  // the next due at 116.667
  struct Case {
    int at, wait;
  };
  for (const Case& c : {Case{100, 17}, Case{101, 16}, Case{116, 1},
                        Case{117, 1}, Case{5000, 1}}) {
    EXPECT_EQ(p.wait(c.at), c.wait) << "at " << c.at;
  }
}

TEST(FramePacer, AfterALongRestAFrameIsDueWhereverTheClockHasWrapped) {
  FramePacer p(60);
  p.want();
  ASSERT_TRUE(p.take(1000));
  // Readings that find the due moment far ahead have come round the wrap.
  for (std::uint32_t later : {1u << 31, (1u << 31) + 1000u, 0u - 2u}) {
    FramePacer q = p;
    q.want();
    const int at = static_cast<int>(1000u + later);
    EXPECT_TRUE(q.take(at)) << "at " << at;
    q.want();
    EXPECT_FALSE(q.take(at)) << "one frame, then a fresh schedule";
  }
}

TEST(FramePacer, WithoutARateEveryFrameAskedForIsDue) {
  FramePacer p(0);
  for (int i = 0; i < 3; ++i) {
    p.want();
    EXPECT_TRUE(p.take(7));
  }
  EXPECT_EQ(p.wait(7), 1);
}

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
