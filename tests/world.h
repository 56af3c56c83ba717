#ifndef TUMBRIX_TESTS_WORLD_H
#define TUMBRIX_TESTS_WORLD_H

// The game's world globals and callbacks, as main.cpp defines them, and a
// view of a ball's complete state for setting up and checking exact cases.

#include <cstring>
#include <type_traits>

#include "ball.h"
#include "geom2.h"

extern bb2 bb;
extern point2 mouse_down;
extern point2 cur_mouse;
extern Ball ball;
extern Ball ball2;

point2 win2obj(const point2& p);
void init();
void display();
void keyboard(unsigned char key, int x, int y);
void hit(const point2& P, const point2& Q);
void mouse(int button, int state, int x, int y);
void mousemotion(int x, int y);
void idle();

/// Every member of a Ball, in declaration order.
struct BallState {
  float r;
  float a[3];
  float v[3];
  float pos[3];
  float last_good[3];
  float t0;
  float t;
  float rgba[4];
};

static_assert(std::is_trivially_copyable<Ball>::value &&
                  sizeof(Ball) == sizeof(BallState),
              "BallState mirrors Ball");

/// Returns the complete state of b.
inline BallState peek(const Ball& b) {
  BallState s;
  std::memcpy(&s, &b, sizeof s);
  return s;
}

/// Overwrites the complete state of b.
inline void poke(Ball& b, const BallState& s) {
  std::memcpy(static_cast<void*>(&b), &s, sizeof s);
}

/// Returns b with position p, last good position lgp, velocity v and
/// acceleration a; the rest unchanged.
inline Ball placed(Ball b, point2 p, point2 lgp, vec2 v = vec2(),
                   vec2 a = vec2()) {
  BallState s = peek(b);
  const float pv[3] = {p.x(), p.y(), 1.0f};
  const float lv[3] = {lgp.x(), lgp.y(), 1.0f};
  const float vv[3] = {v.x(), v.y(), 0.0f};
  const float av[3] = {a.x(), a.y(), 0.0f};
  std::memcpy(s.pos, pv, sizeof pv);
  std::memcpy(s.last_good, lv, sizeof lv);
  std::memcpy(s.v, vv, sizeof vv);
  std::memcpy(s.a, av, sizeof av);
  poke(b, s);
  return b;
}

/// The whole mutable world.
struct WorldSnapshot {
  BallState cue;
  BallState object;
  point2 down;
  point2 drag;

  /// Returns the world as it stands.
  static WorldSnapshot take() {
    return WorldSnapshot{peek(ball), peek(ball2), mouse_down, cur_mouse};
  }
  /// Puts the world back as it was when taken.
  void restore() const {
    poke(ball, cue);
    poke(ball2, object);
    mouse_down = down;
    cur_mouse = drag;
  }
};

/// Returns the world as main left it when it entered the main loop: the first
/// call takes it, so each program built on the stand-in calls this first
/// thing in run_main_loop.
inline const WorldSnapshot& initial_world() {
  static const WorldSnapshot start = WorldSnapshot::take();
  return start;
}

/// Returns whether two ball states are the same to the bit.
inline bool same_bits(const BallState& a, const BallState& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

#endif  // TUMBRIX_TESTS_WORLD_H
