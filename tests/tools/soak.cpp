// SPDX-License-Identifier: MIT
// Randomized soak of the real callbacks through the stand-in GLUT.
//
//   soak [--ticks N] [--seeds K] [--first-seed S]
//
// Each seed plays N ticks (default 1000000) of random shots and clock
// schedules; the default run plays seeds 1 to 4. After every tick it checks
// that both balls' state is finite, that each last good position lies inside
// the table by more than the radius, that the two last good positions are
// more than 20 apart, and that no ball slides longer than its speed divided
// by the deceleration after its last velocity change. It also checks play:
// after a wall bounce the ball's velocity points away from the wall it
// crossed (from one of the two, when its centre went past two at a corner),
// and no ball with a velocity stands still for more than a few dozen ticks
// in which the clock moved. Games start at clock
// readings from 0 to just before the clock's wrap, so the motion is also
// checked after days of uptime. A run with more ticks or seeds, say
// --ticks 50000000, is the long soak.

#include <GL/glut.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "fake_glut.h"
#include "tool_args.h"
#include "world.h"

namespace {

const double kDeceleration = 0.0002;
// Ticks in which the clock moves that a ball with a velocity may stand
// still: a bounce or a contact holds it for one, a crowded corner a few.
const int kMostStillTicks = 40;

// The walls that velocity v leads away from, as bits like bb2::uncleared's:
// bottom, right, top, left.
unsigned LeavesFrom(const vec2& v) {
  return (v.y() > 0 ? 1u : 0u) | (v.x() < 0 ? 2u : 0u) | (v.y() < 0 ? 4u : 0u) |
         (v.x() > 0 ? 8u : 0u);
}

struct Options {
  long ticks = 1000000;
  int seeds = 4;
  int first_seed = 1;
};

// Tracks when each ball's velocity last changed and how long it may slide.
struct Slide {
  BallState last{0, vec2(), vec2(), point2(), point2(), 0, 0, color(0, 0, 0)};
  double allowed_ms = 0;
};

// Returns the milliseconds from the clock reading since to until.
std::uint32_t Elapsed(int since, int until) {
  return static_cast<std::uint32_t>(until) - static_cast<std::uint32_t>(since);
}

class Soak {
 public:
  explicit Soak(unsigned seed) : rng_(seed), seed_(seed) {}

  // Plays until the tick budget is spent, then lets the balls come to rest.
  bool Run(long tick_budget) {
    NewGame();
    while (ticks_ < tick_budget && ok_) {
      PickSchedule();
      const long n = Uniform(0, 400);
      for (long i = 0; i < n && ok_; ++i) Tick();
      Shoot();
      if (Uniform(0, 19) == 0) RunToRest();
      if (Uniform(0, 199) == 0 && ok_) {
        RunToRest();
        NewGame();
      }
    }
    if (ok_) RunToRest();
    std::printf(
        "soak seed %u: %ld ticks, %ld shots, %ld times at rest, clock %d ms, "
        "%s\n",
        seed_, ticks_, shots_, rests_, fake_glut::time(),
        ok_ ? "ok" : "FAILED");
    return ok_;
  }

 private:
  long Uniform(long lo, long hi) {
    return std::uniform_int_distribution<long>(lo, hi)(rng_);
  }

  // How the clock moves between ticks: many ticks in one millisecond, a few
  // milliseconds per tick, the clock moving on at every read, or a stall.
  void PickSchedule() {
    fake_glut::set_step_per_read(0);
    ticks_per_ms_ = 1;
    ms_per_tick_ = 0;
    switch (Uniform(0, 5)) {
      case 0:
        ticks_per_ms_ = 100;
        break;
      case 1:
        ticks_per_ms_ = static_cast<int>(Uniform(2, 30));
        break;
      case 2:
        ms_per_tick_ = static_cast<int>(Uniform(1, 3));
        break;
      case 3:
        ms_per_tick_ = static_cast<int>(Uniform(4, 60));
        break;
      case 4:
        fake_glut::set_step_per_read(1);
        break;
      default:
        fake_glut::advance(static_cast<int>(Uniform(200, 4000)));
    }
  }

  void Tick() {
    if (ms_per_tick_ > 0) {
      fake_glut::advance(ms_per_tick_);
    } else if (++ticks_this_ms_ >= ticks_per_ms_) {
      ticks_this_ms_ = 0;
      fake_glut::advance(1);
    }
    const int clock_before = fake_glut::time();
    unsigned crossed[2];
    WallsAhead(crossed);
    const point2 from[2] = {ball.pos(), ball2.pos()};
    idle();
    ++ticks_;
    Observe();
    Check();
    if (ok_) CheckPlay(crossed, from, fake_glut::time() != clock_before);
  }

  // The walls each ball crosses in the coming tick's motion step, none when
  // the step ends in a contact: the tick's first two steps played on copies,
  // with the clock put back so the tick reads what it would have read.
  static void WallsAhead(unsigned crossed[2]) {
    const int clock = fake_glut::time();
    Ball cue = ball, object = ball2;
    cue.update();
    object.update();
    const bool contact = cue.update(&object);
    fake_glut::set_time(static_cast<std::uint32_t>(clock));
    crossed[0] = contact ? 0u : bb.uncleared(cue.pos(), cue.radius());
    crossed[1] = contact ? 0u : bb.uncleared(object.pos(), object.radius());
  }

  // A bounce turns a ball away from the wall it crossed, or at a corner
  // from one of the two; a ball with a velocity does not stand still.
  void CheckPlay(const unsigned crossed[2], const point2 from[2],
                 bool clock_moved) {
    const Ball* balls[2] = {&ball, &ball2};
    for (int k = 0; k < 2 && ok_; ++k) {
      const Ball& b = *balls[k];
      const unsigned away = LeavesFrom(b.vec()) & crossed[k];
      const bool two = crossed[k] != 0 && (crossed[k] & (crossed[k] - 1)) != 0;
      if (crossed[k] != 0 && (two ? away == 0 : away != crossed[k]))
        return Fail("a bounce left a ball heading into the wall it crossed");
      if (!clock_moved) continue;
      const bool still = b.active() && b.pos().x() == from[k].x() &&
                         b.pos().y() == from[k].y();
      still_ticks_[k] = still ? still_ticks_[k] + 1 : 0;
      if (still_ticks_[k] > kMostStillTicks)
        return Fail("a ball with a velocity stands still");
    }
  }

  int Coordinate() { return static_cast<int>(Uniform(-300, 800)); }

  // A press, a few drag movements and a release: any length and direction,
  // also outside the window, of length 0, with other buttons, or a release
  // with no press before it.
  void Shoot() {
    const int kind = static_cast<int>(Uniform(0, 19));
    const int button = kind == 0   ? GLUT_MIDDLE_BUTTON
                       : kind == 1 ? GLUT_RIGHT_BUTTON
                                   : GLUT_LEFT_BUTTON;
    const int x = Coordinate(), y = Coordinate();
    if (kind != 2) mouse(button, GLUT_DOWN, x, y);
    for (long i = Uniform(0, 4); i > 0; --i)
      mousemotion(Coordinate(), Coordinate());
    if (kind == 3) {
      mouse(button, GLUT_UP, x, y);  // a click: length 0
    } else if (kind == 4) {
      mouse(button, GLUT_UP, x + static_cast<int>(Uniform(-3, 3)),
            y + static_cast<int>(Uniform(-3, 3)));
    } else {
      mouse(button, GLUT_UP, Coordinate(), Coordinate());
    }
    if (button == GLUT_LEFT_BUTTON) ++shots_;
    Observe();
    Check();
  }

  // Ticks until both balls rest; the slide bound ends it in bounded time.
  void RunToRest() {
    PickSchedule();
    if (ms_per_tick_ == 0) {
      fake_glut::set_step_per_read(0);
      ms_per_tick_ = static_cast<int>(Uniform(1, 5));
    }
    while (ok_ && (ball.active() || ball2.active())) Tick();
    if (ok_) ++rests_;
  }

  // The world of program start, with the clock at 0, after 4.7 hours (where
  // a float stops holding every millisecond), or up to ten minutes before
  // the int clock turns negative or wraps to 0.
  void NewGame() {
    reset_world();
    const std::uint32_t before_wrap =
        static_cast<std::uint32_t>(Uniform(0, 600000));
    const std::uint32_t starts[] = {0, 1u << 24, (1u << 31) - before_wrap,
                                    0u - before_wrap};
    fake_glut::set_time(starts[Uniform(0, 3)]);
    Observe();
  }

  // Sets each ball's deadline from the velocity it was last given: a new
  // stamp starts a new deadline; a velocity replaced under the same stamp
  // (several within one millisecond) can only move it later, since motion
  // steps alone only ever slow the ball down.
  void Observe() {
    Track(ball, slides_[0]);
    Track(ball2, slides_[1]);
  }

  static void Track(const Ball& b, Slide& slide) {
    const BallState s = peek(b);
    const double speed = std::hypot(double(s.v.x()), double(s.v.y()));
    // Rounding of the deceleration and one step to notice the reversal.
    const double allowed = speed / kDeceleration * 1.0001 + 2.0;
    if (s.t0 != slide.last.t0 || allowed > slide.allowed_ms)
      slide.allowed_ms = allowed;
    slide.last = s;
  }

  // Returns whether the ball still moves past its time to rest, judged at
  // its own last motion step.
  static bool Overdue(const Ball& b, const Slide& slide) {
    return b.active() &&
           Elapsed(slide.last.t0, slide.last.t) > slide.allowed_ms;
  }

  void Check() {
    const char* what = nullptr;
    const float r = ball.radius();
    if (!all_finite(slides_[0].last) || !all_finite(slides_[1].last))
      what = "a coordinate is not finite";
    if (!what && !(bb.in(ball.last_good_pos(), r) &&
                   bb.in(ball2.last_good_pos(), ball2.radius())))
      what = "a last good position is not inside the table";
    if (!what && !((ball.last_good_pos() - ball2.last_good_pos()).length() >
                   r + ball2.radius()))
      what = "the last good positions touch";
    if (!what && (Overdue(ball, slides_[0]) || Overdue(ball2, slides_[1])))
      what = "a ball slid past its time to rest";
    if (what) Fail(what);
  }

  void Fail(const char* what) {
    ok_ = false;
    std::printf("soak seed %u, tick %ld, clock %d ms: %s\n", seed_, ticks_,
                fake_glut::time(), what);
    const Ball* balls[2] = {&ball, &ball2};
    for (int k = 0; k < 2; ++k) {
      const Ball* b = balls[k];
      const BallState s = peek(*b);
      std::printf(
          "  pos (%.9g, %.9g) last good (%.9g, %.9g) v (%.9g, %.9g) "
          "a (%.9g, %.9g) t0 %d t %d allowed %.9g ms\n",
          b->pos().x(), b->pos().y(), b->last_good_pos().x(),
          b->last_good_pos().y(), b->vec().x(), b->vec().y(), s.a.x(), s.a.y(),
          s.t0, s.t, slides_[k].allowed_ms);
    }
  }

  std::mt19937_64 rng_;
  unsigned seed_;
  bool ok_ = true;
  long ticks_ = 0, shots_ = 0, rests_ = 0;
  int ticks_per_ms_ = 1, ms_per_tick_ = 0, ticks_this_ms_ = 0;
  Slide slides_[2];
  int still_ticks_[2] = {0, 0};
};

}  // namespace

int run_main_loop(int argc, char** argv) {
  initial_world();
  Options options;
  const char* usage = "usage: soak [--ticks N] [--seeds K] [--first-seed S]\n";
  ToolArgs args("soak", usage, argc, argv);
  while (args.next()) {
    if (args.is("--ticks"))
      options.ticks = args.value(1L, std::numeric_limits<long>::max());
    else if (args.is("--seeds"))
      options.seeds = args.value(1, 10000);
    else if (args.is("--first-seed"))
      options.first_seed = args.value(0, 1000000000);
    else
      args.unknown();
  }
  int failed = 0;
  for (int s = 0; s < options.seeds; ++s)
    if (!Soak(static_cast<unsigned>(options.first_seed + s)).Run(options.ticks))
      ++failed;
  std::printf("soak: %d seeds passed, %d failed\n", options.seeds - failed,
              failed);
  return failed == 0 ? 0 : 1;
}
