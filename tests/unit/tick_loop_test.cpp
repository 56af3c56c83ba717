// SPDX-License-Identifier: MIT
// The idle callback and the release as they run the tick: one tick for
// every millisecond of the clock, each reading its own millisecond, however
// late the callback comes; none at rest, where the callback takes itself off.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "world_test.h"

namespace {

using fake_glut::Call;
using fake_glut::names;

// Every tick that catch_up runs, as the clock reading each ball's motion
// step took (its step stamp after the tick).
struct Seen {
  int cue_t, object_t;
  bool operator==(const Seen& o) const {
    return cue_t == o.cue_t && object_t == o.object_t;
  }
};
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{" << s.cue_t << ", " << s.object_t << "}";
}
std::vector<Seen> seen;

void Watch(const TickEvents&) { seen.push_back({peek(ball).t, peek(ball2).t}); }

class TickLoop : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    seen.clear();
    tick_watch = &Watch;
  }
  void TearDown() override { tick_watch = nullptr; }

  // Both balls sliding apart without deceleration, with both stamps and the
  // last ticked millisecond at the clock's present reading.
  static void SlideFrom(std::uint32_t ms) {
    fake_glut::set_time(ms);
    ticked_ms = fake_glut::time();
    place(ball, point2(-50, -50), point2(-50, -50), vec2(0.01f, 0));
    place(ball2, point2(0, 0), point2(0, 0), vec2(0, 0.02f));
    for (Ball* b : {&ball, &ball2}) {
      BallState s = peek(*b);
      s.t0 = s.t = fake_glut::time();
      poke(*b, s);
    }
    fake_glut::reset_counters();
  }

  // The ticks that stamp the k milliseconds after ms.
  static std::vector<Seen> Milliseconds(std::uint32_t ms, int k) {
    std::vector<Seen> out;
    for (int i = 1; i <= k; ++i) {
      const int t = static_cast<int>(ms + static_cast<std::uint32_t>(i));
      out.push_back({t, t});
    }
    return out;
  }
};

TEST_F(TickLoop,
       AClockThatJumpsKMillisecondsRunsKTicksEachAtItsOwnMillisecond) {
  for (int k : {1, 2, 16, 40, 1000}) {
    SCOPED_TRACE(testing::Message() << "a jump of " << k << " ms");
    // The same milliseconds one idle call each, for the bits to match.
    SlideFrom(100);
    for (int i = 0; i < k; ++i) {
      fake_glut::advance(1);
      idle();
    }
    const WorldSnapshot one_by_one = WorldSnapshot::take();

    SlideFrom(100);
    seen.clear();
    fake_glut::advance(k);
    idle();
    EXPECT_EQ(seen, Milliseconds(100, k));
    EXPECT_EQ(ticked_ms, 100 + k);
    EXPECT_EQ(fake_glut::clock_reads(), 1)
        << "one reading of GLUT's clock, whatever the number of ticks";
    EXPECT_TRUE(SameBits(peek(ball), one_by_one.cue));
    EXPECT_TRUE(SameBits(peek(ball2), one_by_one.object));
    EXPECT_EQ(fake_glut::callbacks().idle, &idle) << "still registered";
  }
}

TEST_F(TickLoop, NoTickWhenTheClockHasNotMoved) {
  SlideFrom(100);
  fake_glut::advance(1);
  idle();
  ASSERT_EQ(seen.size(), 1u);
  const WorldSnapshot after_one = WorldSnapshot::take();
  fake_glut::reset_counters();
  for (int i = 0; i < 3; ++i) idle();
  EXPECT_EQ(seen.size(), 1u) << "no further tick";
  EXPECT_TRUE(SameBits(peek(ball), after_one.cue));
  EXPECT_TRUE(SameBits(peek(ball2), after_one.object));
  EXPECT_EQ(ticked_ms, 101);
  EXPECT_EQ(fake_glut::clock_reads(), 3) << "one reading per call";
  EXPECT_EQ(fake_glut::redisplays(), 0) << "no redraw without a tick";
}

TEST_F(TickLoop, CountsTheMillisecondsAcrossTheClocksWraps) {
  struct Case {
    std::uint32_t start;
    std::vector<Seen> stamps;
  };
  const Case cases[] = {
      // The int turns negative after 2^31 - 1.
      {(1u << 31) - 3,
       {{2147483646, 2147483646},
        {2147483647, 2147483647},
        {-2147483647 - 1, -2147483647 - 1},
        {-2147483647, -2147483647}}},
      // And comes back to 0 after 2^32 - 1.
      {0u - 2u, {{-1, -1}, {0, 0}, {1, 1}, {2, 2}}},
  };
  // Where four ticks of a millisecond take the balls from clock 0.
  SlideFrom(0);
  fake_glut::advance(4);
  idle();
  const WorldSnapshot from_zero = WorldSnapshot::take();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.start);
    SlideFrom(c.start);
    seen.clear();
    fake_glut::advance(4);
    idle();
    EXPECT_EQ(seen, c.stamps);
    EXPECT_EQ(ticked_ms, c.stamps.back().cue_t);
    EXPECT_TRUE(SameState(peek(ball), from_zero.cue));
    EXPECT_TRUE(SameState(peek(ball2), from_zero.object));
  }
}

TEST_F(TickLoop, BothBallsAtRestSkipToTheReading) {
  // However far the reading lies ahead, also where it reads lower as an
  // int: the clock wrapped.
  for (std::uint32_t jump : {1u, 16u, 1000000u, 1u << 31, 0u - 5u}) {
    SCOPED_TRACE(testing::Message() << "a jump of " << jump << " ms");
    reset_world();
    const WorldSnapshot before = WorldSnapshot::take();
    fake_glut::set_time(jump);
    idle();
    EXPECT_TRUE(seen.empty()) << "no tick";
    EXPECT_EQ(ticked_ms, static_cast<int>(jump));
    EXPECT_EQ(fake_glut::clock_reads(), 1);
    EXPECT_TRUE(SameBits(peek(ball), before.cue)) << "stamps too";
    EXPECT_TRUE(SameBits(peek(ball2), before.object));
  }
}

TEST_F(TickLoop, TicksRunOnlyUntilBothBallsSettleThenSkipTheRest) {
  // The object ball slows to rest within a few milliseconds of a long gap;
  // the cue ball rests throughout.
  ball2.set_velocity(vec2(0.001f, 0));
  fake_glut::advance(1000);
  idle();
  ASSERT_FALSE(ball2.active());
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.size(), 6u) << "5 ms of sliding, and the tick it stops in";
  EXPECT_EQ(seen.back().object_t, 6);
  EXPECT_EQ(ticked_ms, 1000) << "the rest skipped";
  EXPECT_EQ(fake_glut::callbacks().idle, nullptr);
}

TEST_F(TickLoop, AnInputAfterAGapTicksTheGapBeforeItActs) {
  // The shot, then 30 ms in which no idle call came, then a press, a drag
  // and a release: the same world as with an idle call every millisecond.
  const auto play = [](bool idle_every_ms) {
    reset_world();
    mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 250, 250);
    mouse(GLUT_LEFT_BUTTON, GLUT_UP, 150, 300);
    for (int ms = 0; ms < 30; ++ms) {
      fake_glut::advance(1);
      if (idle_every_ms) idle();
    }
    seen.clear();
    mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
    const size_t after_press = seen.size();
    mousemotion(140, 120);
    mouse(GLUT_LEFT_BUTTON, GLUT_UP, 140, 120);
    return std::pair<size_t, WorldSnapshot>(after_press, WorldSnapshot::take());
  };
  const auto [ticked_by_idle, every_ms] = play(true);
  EXPECT_EQ(ticked_by_idle, 0u);
  EXPECT_TRUE(seen.empty()) << "nothing owed at the press or the release";

  const auto [ticked_by_press, gap] = play(false);
  EXPECT_EQ(ticked_by_press, 30u) << "the press ticks the 30 ms first";
  std::vector<Seen> owed = Milliseconds(0, 30);
  EXPECT_EQ(seen, owed) << "and the drag and the release none more";
  EXPECT_TRUE(SameBits(gap.cue, every_ms.cue));
  EXPECT_TRUE(SameBits(gap.object, every_ms.object));
  EXPECT_EQ(gap.cue.t0, 30) << "the new shot starts at the release";
  EXPECT_TRUE(IsVec(gap.cue.v, -0.160000026f, 0.0800000131f));
}

TEST_F(TickLoop, AClockThatMovesOnEveryReadInsideACallbackChangesNoShot) {
  // GLUT's clock moves while a callback runs: a release that reads it once
  // for the catch-up and again for the shot's stamps would start the shot
  // late, or (2 ms or more) behind the last tick, which stops the cue ball
  // dead. Each input holds its one reading; idle calls come every 5 ms.
  const auto play = [](int step_per_read) {
    reset_world();
    fake_glut::set_time(1000);
    // Each callback takes 10 ms of the wall clock, whatever it reads.
    const auto input = [step_per_read](auto deliver) {
      const int before = fake_glut::time();
      fake_glut::set_step_per_read(step_per_read);
      deliver();
      fake_glut::set_step_per_read(0);
      fake_glut::set_time(static_cast<std::uint32_t>(before) + 10u);
    };
    const auto idle_for = [](int ms) {
      for (int t = 0; t < ms; t += 5) {
        fake_glut::advance(5);
        if (fake_glut::callbacks().idle != nullptr) idle();
      }
    };
    input([] { mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 250, 250); });
    input([] { mousemotion(150, 300); });
    // The release comes 3 ms after the clock's last tick.
    fake_glut::advance(3);
    input([] { mouse(GLUT_LEFT_BUTTON, GLUT_UP, 150, 300); });
    const BallState shot = peek(ball);
    idle_for(200);
    // A second shot while the cue ball rolls.
    input([] { mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100); });
    input([] { mouse(GLUT_LEFT_BUTTON, GLUT_UP, 60, 140); });
    idle_for(20000);
    return std::pair<BallState, WorldSnapshot>(shot, WorldSnapshot::take());
  };
  const auto [still_shot, still] = play(0);
  // Two inputs of 10 ms each, then 3 ms.
  ASSERT_EQ(still_shot.t0, 1023) << "stamped at the release's reading";
  ASSERT_EQ(still_shot.t, 1023);
  ASSERT_FALSE(still.cue.pos.x() == -50.0f && still.cue.pos.y() == -50.0f)
      << "the shot left";
  for (int step : {1, 2, 7, 10}) {
    SCOPED_TRACE(testing::Message()
                 << "the clock moves " << step << " ms on every read");
    const auto [moving_shot, moving] = play(step);
    EXPECT_TRUE(SameBits(moving_shot, still_shot));
    EXPECT_TRUE(SameState(moving.cue, still.cue));
    EXPECT_TRUE(SameState(moving.object, still.object));
  }
}

TEST_F(TickLoop, AtRestTheIdleCallbackTakesItselfOffAndAReleasePutsItBack) {
  const auto registered = [] { return fake_glut::callbacks().idle; };
  ASSERT_EQ(registered(), &idle) << "as main registered it";
  idle();
  EXPECT_EQ(registered(), nullptr) << "off at rest";

  mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 250, 250);
  mousemotion(200, 250);
  EXPECT_EQ(registered(), nullptr) << "a drag moves nothing";
  mouse(GLUT_LEFT_BUTTON, GLUT_UP, 200, 250);
  EXPECT_EQ(registered(), &idle) << "the shot puts it back";

  // It stays while a ball moves and goes once both rest.
  long calls = 0;
  while (registered() != nullptr && calls < 100000) {
    fake_glut::advance(7);
    registered()();
    ++calls;
    if (ball.active() || ball2.active()) {
      ASSERT_EQ(registered(), &idle);
    }
  }
  EXPECT_EQ(registered(), nullptr);
  EXPECT_FALSE(ball.active());
  EXPECT_GT(calls, 10);

  // A click at rest is a shot of speed 0: the callback comes back for one
  // call, which finds the balls at rest.
  mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 300, 300);
  mouse(GLUT_LEFT_BUTTON, GLUT_UP, 300, 300);
  EXPECT_EQ(registered(), &idle);
  fake_glut::advance(1);
  registered()();
  EXPECT_EQ(registered(), nullptr);
}

TEST_F(TickLoop, ARepaintAtRestDrawsTheTableAndBothBalls) {
  idle();
  ASSERT_EQ(fake_glut::callbacks().idle, nullptr);
  ASSERT_EQ(fake_glut::callbacks().display, &display);
  fake_glut::clear_calls();
  fake_glut::reset_counters();
  fake_glut::callbacks().display();  // an expose or a resize
  const std::vector<Call>& calls = fake_glut::calls();
  const std::vector<std::string> all = names(calls);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front(), "glClear") << "the table";
  const std::vector<Call> colours = fake_glut::named(calls, "glColor4fv");
  ASSERT_EQ(colours.size(), 2u) << "both balls";
  EXPECT_EQ(fake_glut::named(calls, "glVertex2f").size(), 146u);
  // The first vertex of each disc lies one radius right of its centre.
  const std::vector<Call> vertices = fake_glut::named(calls, "glVertex2f");
  EXPECT_EQ(vertices[0].args, (std::vector<double>{-40, -50}));
  EXPECT_EQ(vertices[73].args, (std::vector<double>{10, 0}));
  EXPECT_EQ(all.back(), "glutSwapBuffers");
  EXPECT_EQ(fake_glut::clock_reads(), 0);
  EXPECT_EQ(fake_glut::redisplays(), 0);
}

// What a tick reports, for the tools that watch play: where each motion
// step took its ball before anything sent it back, whether the balls
// touched, and the walls each ball's centre did not clear.
TEST_F(TickLoop, ATickReportsWhereTheStepsLedTheContactAndTheCrossedWalls) {
  struct Case {
    const char* name;
    point2 cue, object;
    vec2 cue_v;
    point2 cue_stepped;
    bool contact;
    unsigned cue_crossed;
  };
  // The object ball rests away from the origin, where a report starts.
  const Case cases[] = {
      {"a free step", point2(-50, -50), point2(30, 40), vec2(0.5f, 0.25f),
       point2(-49.5f, -49.75f), false, 0},
      {"into the object ball", point2(9.5f, -20), point2(30, -20), vec2(1, 0),
       point2(10.5f, -20), true, 0},
      {"over the right wall", point2(89.5f, 0), point2(30, 40), vec2(1, 0),
       point2(90.5f, 0), false, 2},
      {"over the top and the left wall", point2(-89.5f, 89.5f), point2(30, 40),
       vec2(-1, 1), point2(-90.5f, 90.5f), false, 4 | 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_world();
    fake_glut::set_time(100);
    place(ball, c.cue, c.cue, c.cue_v);
    place(ball2, c.object, c.object);
    for (Ball* b : {&ball, &ball2}) {
      BallState s = peek(*b);
      s.t0 = s.t = 99;
      poke(*b, s);
    }
    const TickEvents what = tick();
    EXPECT_TRUE(IsPoint(what.stepped[0], c.cue_stepped.x(), c.cue_stepped.y()));
    EXPECT_TRUE(IsPoint(what.stepped[1], c.object.x(), c.object.y()));
    EXPECT_EQ(what.contact, c.contact);
    EXPECT_EQ(what.crossed[0], c.cue_crossed);
    EXPECT_EQ(what.crossed[1], 0u);
  }
}

}  // namespace
