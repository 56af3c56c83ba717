// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_TESTS_WORLD_H
#define TUMBRIX_TESTS_WORLD_H

// The game's world as the programs built on the stand-in see it: a view of a
// ball's complete state for setting up and checking exact cases, one way to
// place a ball, a snapshot of the whole world, and reset_world(), which puts
// the world and the stand-in back as they were at program start.

#include <cmath>

#include "ball.h"
#include "color.h"
#include "fake_glut.h"
#include "game.h"
#include "geom2.h"
#include "session.h"

/// Every member of a Ball, in declaration order.
struct BallState {
  float r;
  vec2 a;
  vec2 v;
  point2 pos;
  point2 last_good;
  int t0;
  int t;
  color rgba;
};

/// The test support's way to Ball's private members, a friend of Ball. It
/// binds them all by name: a field added to Ball, or one taken away, stops
/// the build here.
struct BallAccess {
  static BallState get(const Ball& b) {
    const auto& [r, a, v, pos, last_good, t0, t, rgba] = b;
    return BallState{r, a, v, pos, last_good, t0, t, rgba};
  }
  static void set(Ball& b, const BallState& s) {
    auto& [r, a, v, pos, last_good, t0, t, rgba] = b;
    b.set_motion(s.pos, s.last_good, s.v, s.a, s.t0, s.t);
    r = s.r;
    rgba = s.rgba;
  }
};

/// Returns the complete state of b.
inline BallState peek(const Ball& b) { return BallAccess::get(b); }

/// Overwrites the complete state of b.
inline void poke(Ball& b, const BallState& s) { BallAccess::set(b, s); }

/// Gives b position p, last good position lgp, velocity v and deceleration
/// a, leaving the rest, the clock stamps included, as they are. With no
/// deceleration the velocity after the next step is exactly v.
inline void place(Ball& b, point2 p, point2 lgp, vec2 v = vec2(),
                  vec2 a = vec2()) {
  b.set_motion(p, lgp, v, a, b.velocity_stamp(), b.step_stamp());
}

/// Returns whether every float of the state is finite.
inline bool all_finite(const BallState& s) {
  const float f[] = {s.r,
                     s.a.x(),
                     s.a.y(),
                     s.v.x(),
                     s.v.y(),
                     s.pos.x(),
                     s.pos.y(),
                     s.last_good.x(),
                     s.last_good.y(),
                     s.rgba.get()[0],
                     s.rgba.get()[1],
                     s.rgba.get()[2],
                     s.rgba.get()[3]};
  for (float x : f)
    if (!std::isfinite(x)) return false;
  return true;
}

/// The whole mutable world.
struct WorldSnapshot {
  BallState cue;
  BallState object;
  point2 down;
  point2 drag;
  int ticked;
  TableView shown;
  FramePacer pacing;
  bool timer_armed;

  /// Returns the world as it stands.
  static WorldSnapshot take() {
    return WorldSnapshot{peek(ball), peek(ball2),      mouse_down,
                         cur_mouse,  ticked_ms,        view,
                         frames,     frame_timer_armed};
  }
  /// Puts the world back as it was when taken.
  void restore() const {
    poke(ball, cue);
    poke(ball2, object);
    mouse_down = down;
    cur_mouse = drag;
    ticked_ms = ticked;
    view = shown;
    frames = pacing;
    frame_timer_armed = timer_armed;
  }
};

/// Returns the world as main left it when it entered the main loop: the first
/// call takes it, so each program built on the stand-in calls this first
/// thing in run_main_loop.
inline const WorldSnapshot& initial_world() {
  static const WorldSnapshot start = WorldSnapshot::take();
  return start;
}

/// Puts the world back as main left it, nothing watching it and idle the
/// idle callback, and the stand-in as at program start (fake_glut::reset()):
/// the clock at 0, the default GL context, nothing recorded. Every program
/// built on the stand-in starts each test, game, shot or input from here.
inline void reset_world() {
  if (replaying()) stop_replay();
  initial_world().restore();
  game_watch = nullptr;
  idle_callback = idle;
  fake_glut::reset();
}

#endif  // TUMBRIX_TESTS_WORLD_H
