// SPDX-License-Identifier: MIT
// The fuzz target's bound on the ticks it runs (tick_budget.h): every call
// that ticks what is owed, after a clock jump of any size, runs at most the
// ticks left, and every one owed within them.

#include "tick_budget.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "world_test.h"

namespace {

constexpr std::uint32_t kBudget = 1000;

// The ticks run since the row began. One past the budget throws, so that a
// call without the bound stops at once instead of ticking 2^31 ms.
std::uint32_t ran = 0;
struct Overrun {};
void Count(const TickEvents& what) {
  if (++ran > kBudget) throw Overrun{};
  tick_budget::ticked(what);
}

struct Call {
  const char* name;
  void (*call)();
};

const Call kCalls[] = {
    {"left press",
     [] { tick_budget::mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 9, 9); }},
    {"left release",
     [] { tick_budget::mouse(GLUT_LEFT_BUTTON, GLUT_UP, 9, 9); }},
    {"right press",
     [] { tick_budget::mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 9, 9); }},
    {"motion", [] { tick_budget::mousemotion(40, 60); }},
    {"key", [] { tick_budget::keyboard('a', 0, 0); }},
    {"idle()", [] { tick_budget::idle(); }},
    {"GLUT's idle call", [] { tick_budget::glut_idle(); }},
};

class TickBudget : public WorldTest {
 protected:
  void TearDown() override { tick_watch = nullptr; }
};

TEST_F(TickBudget, EveryCallAfterAClockJumpRunsAtMostTheTicksLeft) {
  for (const Call& c : kCalls) {
    SCOPED_TRACE(c.name);
    reset_world();
    // The cue ball slides along x for ever, bouncing between the side
    // walls, clear of the object ball: every millisecond owed is a tick.
    place(ball, point2(-50, -50), point2(-50, -50), vec2(0.05f, 0));
    place(ball2, point2(0, 50), point2(0, 50));
    glutIdleFunc(idle);
    tick_budget::start(kBudget);
    tick_watch = &Count;
    ran = 0;
    // A jump within the budget: every millisecond ticked. Then 2^31 ms: no
    // more than the rest of the budget, the older milliseconds given up, so
    // that the first tick's motion step spans them.
    const struct {
      std::uint32_t jump, least;
    } steps[] = {{10, 10}, {1u << 31, 11}};
    for (const auto& step : steps) {
      fake_glut::set_time(static_cast<std::uint32_t>(fake_glut::time()) +
                          step.jump);
      EXPECT_NO_THROW(c.call()) << "more than " << kBudget << " ticks";
      EXPECT_GE(ran, step.least) << "after a jump of " << step.jump << " ms";
      EXPECT_LE(ran, kBudget) << "after a jump of " << step.jump << " ms";
      EXPECT_EQ(ticked_ms, fake_glut::time()) << "the call's own reading";
    }
  }
}

}  // namespace
