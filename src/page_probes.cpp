// SPDX-License-Identifier: MIT
// The page's probes, for its tests only: the balls' state, the window's size
// as GLUT tells the game, and the ticks run, as C functions the browser
// checks call. The game never calls them.
#include <GL/glut.h>

#include "ball.h"
#include "game.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#define EMSCRIPTEN_KEEPALIVE
#endif

namespace {

unsigned ticks_seen = 0;

void count_tick(const TickEvents& /*what*/) { ++ticks_seen; }

const Ball& ball_at(int which) { return which == 0 ? ball : ball2; }

}  // namespace

extern "C" {

/// Returns a value of a ball (0 the cue ball, else the object ball): its
/// centre's x and y (field 0 and 1) or its velocity's (2 and 3), in table
/// units and table units per millisecond.
EMSCRIPTEN_KEEPALIVE float tumbrix_ball(int which, int field) {
  const Ball& b = ball_at(which);
  switch (field) {
    case 0:
      return b.pos().x();
    case 1:
      return b.pos().y();
    case 2:
      return b.vec().x();
    default:
      return b.vec().y();
  }
}

/// Returns the window's width (0) or height (1) as GLUT tells the game.
EMSCRIPTEN_KEEPALIVE int tumbrix_window_size(int which) {
  return glutGet(which == 0 ? GLUT_WINDOW_WIDTH : GLUT_WINDOW_HEIGHT);
}

/// Returns how many ticks have run since the first call.
EMSCRIPTEN_KEEPALIVE unsigned tumbrix_ticks() {
  tick_watch = count_tick;
  return ticks_seen;
}

}  // extern "C"
