// SPDX-License-Identifier: MIT
// Randomized soak of the real callbacks through the stand-in GLUT.
//
//   soak [--ticks N] [--seeds K] [--first-seed S]
//
// Each seed plays runs of random input until N ticks (default 1000000) have
// run; the default run plays seeds 1 to 4. A run starts a new game at a
// clock reading from 0 to just before one of the clock's wraps, shoots, and
// then, each at a random moment up to 2.5 s after the last, gives one to four
// more inputs: a click that stops the cue ball, a second shot, a soft one, or
// odd input (other buttons, a release with no press, a drag far outside the
// window). Between inputs the clock jumps by 0 to 40 ms, now and then by up
// to 2 s, before each idle call, as GLUT calls it: only while registered;
// during an input it moves on at every read.
// The run ends when the game has taken its idle callback off.
//
// Every tick the game runs is watched (tick_watch) and checked: both balls'
// state is finite, each last good position lies inside the table by more
// than the radius, the two are more than the radii apart, and no ball slides
// longer than its speed divided by the deceleration after its last velocity
// change. And as a player sees it: a wall bounce turns the ball away from
// the wall it crossed (from one of the two, when its centre went past two at
// a corner), no ball with a velocity stands still for more than a few dozen
// ticks, and no tick brings a ball to rest that had more speed than one tick
// of deceleration takes away, in a contact or otherwise.
//
// Then the run is played again with the same input at the same clock
// readings and one idle call every millisecond: after every input and at the
// end, both balls must hold the same bits, stamps included, and the same
// ticks must have run. A run with more ticks or seeds, say --ticks 50000000,
// is the long soak.

#include <GL/glut.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fake_glut.h"
#include "tool_args.h"
#include "world.h"

namespace {

// The deceleration's magnitude, in units per ms squared, as the balls use
// it: in single precision.
const double kDeceleration = -static_cast<double>(static_cast<float>(acc_f));
// Ticks that a ball with a velocity may stand still: a bounce or a contact
// holds it for one, a crowded corner a few.
const int kMostStillTicks = 40;
// The longest the clock jumps between two idle calls.
const int kLongestGap = 2000;

// The walls that velocity v leads away from, as bits like bb2::uncleared's:
// bottom, right, top, left.
unsigned LeavesFrom(const vec2& v) {
  return (v.y() > 0 ? 1u : 0u) | (v.x() < 0 ? 2u : 0u) | (v.y() < 0 ? 4u : 0u) |
         (v.x() > 0 ? 8u : 0u);
}

double Speed(const BallState& s) {
  return std::hypot(double(s.v.x()), double(s.v.y()));
}

bool Moving(const BallState& s) { return s.v.x() != 0.0f || s.v.y() != 0.0f; }

bool SameBits(const BallState& a, const BallState& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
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

// Both balls' whole state.
struct Balls {
  BallState cue, object;
};

// One input of a run, and the clock reading it came at.
struct Input {
  std::uint32_t at;
  bool motion;  // a drag movement; else a button
  int button, state, x, y;
};

class Soak;
Soak* watching = nullptr;

class Soak {
 public:
  explicit Soak(unsigned seed) : rng_(seed), seed_(seed) {}

  // Plays runs until the tick budget is spent.
  bool Run(long tick_budget) {
    watching = this;
    tick_watch = &Watch;
    while (ticks_ < tick_budget && ok_) PlayRun();
    tick_watch = nullptr;
    watching = nullptr;
    std::printf(
        "soak seed %u: %ld ticks, %ld idle calls, %ld runs, %ld shots, %ld "
        "clicks, %ld contacts (%ld into a cue ball at rest), every run as with "
        "an idle call each millisecond, rests from at most %.3f ticks' "
        "deceleration, %s\n",
        seed_, ticks_, idle_calls_, runs_, shots_, clicks_, contacts_,
        into_resting_cue_, worst_rest_speed_ / kDeceleration,
        ok_ ? "ok" : "FAILED");
    return ok_;
  }

 private:
  static void Watch(const TickEvents& what) { watching->Ticked(what); }

  long Uniform(long lo, long hi) {
    return std::uniform_int_distribution<long>(lo, hi)(rng_);
  }

  // One run: a new game, a shot, more input at random moments, the motion
  // to rest; then the same again with an idle call every millisecond.
  void PlayRun() {
    NewGame();
    const std::uint32_t start = Now();
    inputs_.clear();
    after_input_.clear();
    const long ticks_before = ticks_;
    Shot(Coordinate(window_width), Coordinate(window_height));
    for (long more = Uniform(1, 4); more > 0 && ok_; --more) {
      Pass(static_cast<std::uint32_t>(Uniform(0, 2500)));
      Act();
    }
    while (ok_ && fake_glut::callbacks().idle != nullptr) {
      fake_glut::advance(Gap());
      CallIdle();
    }
    ++runs_;
    if (ok_)
      Replay(start, ticks_ - ticks_before, Balls{peek(ball), peek(ball2)});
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
    slides_[0] = slides_[1] = Slide();
    still_ticks_[0] = still_ticks_[1] = 0;
    Observe();
  }

  static std::uint32_t Now() {
    return static_cast<std::uint32_t>(fake_glut::time());
  }

  // How far the clock moves before the next idle call: mostly within a
  // frame or two, now and then far longer.
  int Gap() {
    const long r = Uniform(0, 99);
    if (r < 25) return 0;
    if (r < 50) return 1;
    if (r < 98) return static_cast<int>(Uniform(2, 40));
    return static_cast<int>(Uniform(41, kLongestGap));
  }

  // Calls the idle callback as GLUT does: only while it is registered.
  // Once both balls rest where they were last found clear, it must be off.
  void CallIdle() {
    if (fake_glut::callbacks().idle == nullptr) return;
    fake_glut::callbacks().idle();
    ++idle_calls_;
    if (fake_glut::callbacks().idle != nullptr && Settled(ball) &&
        Settled(ball2))
      Fail("the game keeps its idle callback at rest");
  }

  static bool Settled(const Ball& b) {
    return !b.active() && b.pos().x() == b.last_good_pos().x() &&
           b.pos().y() == b.last_good_pos().y();
  }

  // Lets ms of the clock pass: idle calls at jumps of the clock while the
  // callback is registered; without it GLUT sleeps until the next input.
  void Pass(std::uint32_t ms) {
    const std::uint32_t until = Now() + ms;
    while (ok_ && Now() != until) {
      if (fake_glut::callbacks().idle == nullptr) {
        fake_glut::set_time(until);
        break;
      }
      const std::uint32_t left = until - Now();
      fake_glut::advance(
          static_cast<int>(std::min<std::uint32_t>(Gap(), left)));
      CallIdle();
    }
  }

  // A pixel within `beyond` of the window's extent, either side.
  int Coordinate(int extent, int beyond = 300) {
    return static_cast<int>(Uniform(-beyond, extent + beyond));
  }

  // Gives the input to the game's callback and records it. GLUT's clock
  // moves while a callback runs: here by 0 to 3 ms on every read, which the
  // input must not see (it is handled at its one reading); the replay's
  // clock stands still.
  void Give(const Input& in) {
    inputs_.push_back(in);
    fake_glut::set_step_per_read(static_cast<int>(Uniform(0, 3)));
    Deliver(in);
    fake_glut::set_step_per_read(0);
    after_input_.push_back({peek(ball), peek(ball2)});
    Observe();
    Check();
  }

  static void Deliver(const Input& in) {
    if (in.motion)
      fake_glut::callbacks().motion(in.x, in.y);
    else
      fake_glut::callbacks().mouse(in.button, in.state, in.x, in.y);
  }

  void Button(int button, int state, int x, int y) {
    Give(Input{Now(), false, button, state, x, y});
  }

  // A press at (x, y), a few drag movements and a release somewhere, with
  // the clock moving between them.
  void Shot(int x, int y, int button = GLUT_LEFT_BUTTON) {
    Button(button, GLUT_DOWN, x, y);
    for (long i = Uniform(0, 4); i > 0 && ok_; --i) {
      Pass(static_cast<std::uint32_t>(Uniform(0, 60)));
      Give(Input{Now(), true, 0, 0, Coordinate(window_width),
                 Coordinate(window_height)});
    }
    Pass(static_cast<std::uint32_t>(Uniform(0, 60)));
    Button(button, GLUT_UP, Coordinate(window_width),
           Coordinate(window_height));
    if (button == GLUT_LEFT_BUTTON) ++shots_;
  }

  // The input after the first shot: most often a click, which stops the
  // cue ball wherever the object ball is going, or a second shot.
  void Act() {
    const int x = Coordinate(window_width, 0), y = Coordinate(window_height, 0);
    const long kind = Uniform(0, 19);
    if (kind < 8) {  // a click: a shot of length 0
      Button(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y);
      Pass(static_cast<std::uint32_t>(Uniform(0, 150)));
      Button(GLUT_LEFT_BUTTON, GLUT_UP, x, y);
      ++clicks_;
    } else if (kind < 14) {
      Shot(x, y);
    } else if (kind < 16) {  // a soft shot
      Button(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y);
      Pass(static_cast<std::uint32_t>(Uniform(0, 150)));
      Button(GLUT_LEFT_BUTTON, GLUT_UP, x + static_cast<int>(Uniform(-8, 8)),
             y + static_cast<int>(Uniform(-8, 8)));
      ++shots_;
    } else if (kind < 18) {
      Shot(x, y, kind == 16 ? GLUT_MIDDLE_BUTTON : GLUT_RIGHT_BUTTON);
    } else if (kind == 18) {  // a release with no press before it
      Button(GLUT_LEFT_BUTTON, GLUT_UP, Coordinate(window_width),
             Coordinate(window_height));
      ++shots_;
    } else {  // a drag that starts far outside the window
      Shot(Coordinate(window_width, 3000), Coordinate(window_height, 3000));
    }
  }

  // Plays the run's input again at the same clock readings with an idle
  // call every millisecond, and compares.
  void Replay(std::uint32_t start, long ticks, const Balls& end) {
    replaying_ = true;
    replay_ticks_ = 0;
    reset_world();
    fake_glut::set_time(start);
    const auto each_ms_until = [](std::uint32_t at) {
      while (Now() != at) {
        fake_glut::advance(1);
        if (fake_glut::callbacks().idle != nullptr)
          fake_glut::callbacks().idle();
      }
    };
    for (size_t i = 0; i < inputs_.size() && ok_; ++i) {
      each_ms_until(inputs_[i].at);
      Deliver(inputs_[i]);
      if (!SameBits(peek(ball), after_input_[i].cue) ||
          !SameBits(peek(ball2), after_input_[i].object))
        Fail(
            "an input found the world otherwise than with an idle call "
            "every millisecond",
            i);
    }
    while (ok_ && fake_glut::callbacks().idle != nullptr) {
      fake_glut::advance(1);
      fake_glut::callbacks().idle();
    }
    replaying_ = false;
    if (!ok_) return;
    if (!SameBits(peek(ball), end.cue) || !SameBits(peek(ball2), end.object))
      return Fail(
          "the run ended otherwise than with an idle call every "
          "millisecond",
          inputs_.size());
    if (replay_ticks_ != ticks)
      Fail("the run took other ticks than with an idle call every millisecond",
           inputs_.size());
  }

  // After every tick: the checks, then play as a player sees it.
  void Ticked(const TickEvents& what) {
    if (replaying_) {
      ++replay_ticks_;
      return;
    }
    ++ticks_;
    const BallState before[2] = {slides_[0].last, slides_[1].last};
    if (what.contact) {
      ++contacts_;
      if (!Moving(before[0])) ++into_resting_cue_;
    }
    Observe();
    Check();
    if (ok_) CheckPlay(what, before);
  }

  // A bounce turns a ball away from the wall it crossed, or at a corner
  // from one of the two; a ball with a velocity does not stand still; a
  // ball comes to rest only from the speed one tick's deceleration takes.
  void CheckPlay(const TickEvents& what, const BallState before[2]) {
    for (int k = 0; k < 2 && ok_; ++k) {
      const BallState& now = slides_[k].last;
      const unsigned crossed = what.crossed[k];
      const unsigned away = LeavesFrom(now.v) & crossed;
      const bool two = crossed != 0 && (crossed & (crossed - 1)) != 0;
      if (crossed != 0 && (two ? away == 0 : away != crossed))
        return Fail("a bounce left a ball heading into the wall it crossed");
      const bool still = Moving(now) && now.pos.x() == before[k].pos.x() &&
                         now.pos.y() == before[k].pos.y();
      still_ticks_[k] = still ? still_ticks_[k] + 1 : 0;
      if (still_ticks_[k] > kMostStillTicks)
        return Fail("a ball with a velocity stands still");
      if (Moving(before[k]) && !Moving(now)) {
        const double speed = Speed(before[k]);
        worst_rest_speed_ = std::max(worst_rest_speed_, speed);
        if (speed > kDeceleration * kRestSlack)
          return Fail(what.contact ? "a contact stopped a ball with speed dead"
                                   : "a ball with speed stopped dead");
      }
    }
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
    // Rounding of the deceleration and one step to notice the reversal.
    const double allowed = Speed(s) / kDeceleration * 1.0001 + 2.0;
    if (s.t0 != slide.last.t0 || allowed > slide.allowed_ms)
      slide.allowed_ms = allowed;
    slide.last = s;
  }

  // Returns whether the ball still moves past its time to rest, judged at
  // its own last motion step.
  static bool Overdue(const Slide& slide) {
    return Moving(slide.last) &&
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
    if (!what && (Overdue(slides_[0]) || Overdue(slides_[1])))
      what = "a ball slid past its time to rest";
    if (what) Fail(what);
  }

  // Reports the failure with the world and the run's input up to `inputs`.
  void Fail(const char* what, size_t inputs = SIZE_MAX) {
    ok_ = false;
    std::printf("soak seed %u, run %ld, tick %ld, clock %d ms%s: %s\n", seed_,
                runs_, ticks_, fake_glut::time(),
                replaying_ ? " (idle every millisecond)" : "", what);
    const Ball* balls[2] = {&ball, &ball2};
    for (int k = 0; k < 2; ++k) {
      const BallState s = peek(*balls[k]);
      std::printf(
          "  pos (%.9g, %.9g) last good (%.9g, %.9g) v (%.9g, %.9g) "
          "a (%.9g, %.9g) t0 %d t %d allowed %.9g ms\n",
          s.pos.x(), s.pos.y(), s.last_good.x(), s.last_good.y(), s.v.x(),
          s.v.y(), s.a.x(), s.a.y(), s.t0, s.t, slides_[k].allowed_ms);
    }
    std::printf("  the run's input:\n");
    for (size_t i = 0; i < inputs_.size() && i <= inputs; ++i) {
      const Input& in = inputs_[i];
      if (in.motion)
        std::printf("    at %u: motion (%d, %d)\n", in.at, in.x, in.y);
      else
        std::printf("    at %u: button %d state %d at (%d, %d)\n", in.at,
                    in.button, in.state, in.x, in.y);
    }
  }

  // A ball comes to rest in the step in which a component of its velocity
  // would reverse. Over a long slide the components round apart, so one may
  // reverse a little early: 20 million ticks saw rests from up to 1.03
  // ticks' deceleration. A contact that stopped a ball dead did so from
  // thousands.
  static constexpr double kRestSlack = 1.5;

  std::mt19937_64 rng_;
  unsigned seed_;
  bool ok_ = true;
  bool replaying_ = false;
  long ticks_ = 0, replay_ticks_ = 0, runs_ = 0, shots_ = 0, clicks_ = 0;
  long idle_calls_ = 0, contacts_ = 0, into_resting_cue_ = 0;
  Slide slides_[2];
  int still_ticks_[2] = {0, 0};
  double worst_rest_speed_ = 0;
  std::vector<Input> inputs_;
  std::vector<Balls> after_input_;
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
