// SPDX-License-Identifier: MIT
// The window glue in a browser: the page owns the canvas, its name and its
// pacing, so there is nothing to ask of a window system. What the page needs
// of the game beyond GLUT's callbacks is here too, as C functions it calls:
// ending a drag that the system took away, and reading the balls and the
// window's size for the page's tests.
#include <GL/glut.h>

#include "game.h"
#include "record_file.h"
#include "session.h"
#include "window_system.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#define EMSCRIPTEN_KEEPALIVE
#endif

void set_window_class() {}

// The page asks for a frame once an animation frame, in step with the
// display, and keeps the swaps to it.
const char* request_swap_interval() { return nullptr; }
double frame_rate_limit() { return 0; }
void wait_for_input(int /*ms*/) {}
// The page has no command line and no files: its records pass as text.
int open_record_file(const SessionOptions& /*options*/,
                     const TableRules& /*rules*/) {
  return -1;
}
void start_record_file() {}

namespace {

unsigned ticks_seen = 0;

void count_tick(const TickEvents& /*what*/) { ++ticks_seen; }

const Ball& ball_at(int which) { return which == 0 ? ball : ball2; }

}  // namespace

extern "C" {

/// Ends the drag in progress without a shot, as if it had never begun: the
/// aim line goes, the balls go on as they were. During a replay the drag is
/// the record's, and the pointer is not the game's: nothing changes.
EMSCRIPTEN_KEEPALIVE void tumbrix_cancel_drag() {
  if (replaying()) return;
  const InputMoment now;
  mouse_down = point2();
  glutPostRedisplay();
}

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
