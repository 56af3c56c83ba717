// SPDX-License-Identifier: MIT
// Tumbrix: a cue ball and an object ball on a square green table, seen from
// above. Drag with the left button to aim, release to shoot, q to quit.

#include <GL/glut.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "ball.h"
#include "clock.h"
#include "color.h"
#include "command_line.h"
#include "game.h"
#include "geom2.h"
#include "window_system.h"

// Shot speed, in table units per millisecond, per window pixel of drag.
const double vel_f = 0.004;

// The window size that the pixel mapping assumes, whatever the window's size.
const int window_width = 500;
const int window_height = 500;

// The table's lower-left corner and its side, in table units. The window
// shows exactly the table, so its walls are the window's edges.
const float table_min = -100.0f;
const float table_size = 200.0f;

// The world, built before main and so before GLUT.
bb2 bb(table_min, table_min, table_size, table_size);
point2 mouse_down;  // press position in pixels; the origin means no drag
point2 cur_mouse;   // latest pointer position of the drag, in pixels
Ball ball(point2(-50, -50), color(1, 1, 1));
Ball ball2(point2(), color(1, 0, 0));
int ticked_ms = 0;
void (*tick_watch)(const TickEvents& what) = nullptr;

// Maps a window pixel position (origin at the lower left) to table units.
point2 win2obj(const point2& p) {
  const float x =
      p.x() / static_cast<float>(window_width) * table_size + table_min;
  const float y =
      p.y() / static_cast<float>(window_height) * table_size + table_min;
  return point2(x, y);
}

// Sets the drawing state: green clear colour, table units -100..100.
void init() {
  glClearColor(0.0f, 0.7f, 0.0f, 1.0f);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(table_min, table_min + table_size, table_min,
             table_min + table_size);
  glMatrixMode(GL_MODELVIEW);
}

// Draws one frame: the table, the aim line during a drag, then both balls.
void display() {
  glClear(GL_COLOR_BUFFER_BIT);
  if (mouse_down.x() != 0.0f || mouse_down.y() != 0.0f) {
    glColor3f(1.0f, 1.0f, 1.0f);
    const point2 start = ball.pos();
    const point2 end = start + (win2obj(cur_mouse) - win2obj(mouse_down));
    glBegin(GL_LINES);
    glVertex2f(start.x(), start.y());
    glVertex2f(end.x(), end.y());
    glEnd();
  }
  ball.draw();
  ball2.draw();
  glFlush();
  glutSwapBuffers();
}

// Ends the program on a lower-case q.
void keyboard(unsigned char key, int /*x*/, int /*y*/) {
  if (key == 'q') std::exit(0);
}

// Shoots the cue ball from the drag that ended at P and began at Q: opposite
// to the drag, at vel_f table units per millisecond per pixel.
void hit(const point2& P, const point2& Q) {
  vec2 v = Q - P;
  const float len = v.length();
  // A drag of length 0 has no direction: v stays the zero vector and the
  // shot has speed 0, which puts the cue ball at rest.
  if (len != 0.0f) v = v / len;
  const vec2 vel = (v * len) * static_cast<float>(vel_f);
  ball.set_velocity(vel);
}

// Left press starts a drag; left release shoots and ends it.
void mouse(int button, int state, int x, int y) {
  if (button != GLUT_LEFT_BUTTON) return;
  const point2 p(static_cast<float>(x), static_cast<float>(window_height - y));
  if (state == GLUT_DOWN) {
    mouse_down = p;
    cur_mouse = mouse_down;
  } else if (state == GLUT_UP) {
    // The shot starts from the present: the ticks owed up to now run first,
    // so that it never starts inside a gap the idle callback has yet to fill,
    // and the shot takes the reading they ran up to, held, so that a clock
    // that moved on meanwhile cannot stamp it past the next tick (whose span
    // would then run back, and stop the ball dead).
    catch_up();
    clock_hold(ticked_ms);
    const point2 mouse_up = p;
    hit(mouse_up, mouse_down);
    clock_release();
    mouse_down = point2();
    glutIdleFunc(idle);
  }
}

// Follows the pointer while any button is held.
void mousemotion(int x, int y) {
  cur_mouse =
      point2(static_cast<float>(x), static_cast<float>(window_height - y));
  glutPostRedisplay();
}

// Mirrors a ball off a wall it crossed and sends it back to its last good
// position, when it is not clear of every wall. Returns the walls whose
// bounds its centre did not clear (bb2::uncleared), 0 when it was clear.
//
// Of the walls it crossed, the one nearest to its last good position is the
// mirror. Only a crossed wall can turn the ball back: near a corner the edge
// nearest to the last good position may be the other wall, and mirroring
// about that one keeps the component that carried the ball over, so every
// following tick takes it over the same wall and sends it back again, and
// the ball stands pinned there until it has slowed to rest. A centre past
// two walls at once turns from the nearer; its next step takes it over the
// other, which turns it in turn. A non-number centre clears no bound, so
// every edge is a candidate.
static unsigned bounce_off_walls(Ball& b) {
  if (bb.in(b.pos(), b.radius())) return 0;
  const unsigned crossed = bb.uncleared(b.pos(), b.radius());
  const std::pair<point2, point2> line =
      bb.closest_line(b.last_good_pos(), crossed);
  const vec2 v = reflection(b.vec(), line.first, line.second);
  b.set_velocity(v);
  b.revert_pos();
  return crossed;
}

TickEvents tick() {
  TickEvents what;
  ball.update();
  ball2.update();
  what.stepped[0] = ball.pos();
  what.stepped[1] = ball2.pos();

  // The cue ball strikes while it moves, whatever the object ball does. At
  // rest it does not: a contact takes the striking ball's velocity, and a
  // striker without one would stop a rolling object ball dead beside it.
  // The object ball that runs into a cue ball at rest strikes it instead.
  what.contact = ball.active() ? ball.update(&ball2) : ball2.update(&ball);
  bool update = !what.contact;
  bool update2 = update;

  what.crossed[0] = bounce_off_walls(ball);
  what.crossed[1] = bounce_off_walls(ball2);
  if (what.crossed[0] != 0) update = false;
  if (what.crossed[1] != 0) update2 = false;

  // A last good position must stay clear of the other ball too. When only
  // one ball commits, the other has gone back to its last good position,
  // which the contact test did not see: if the two would touch, neither
  // commits. Committing there would leave the two last good positions
  // touching, and every later tick would find the contact again, send both
  // balls back to the same places and halve their speeds until both froze.
  // (When both commit, the contact test has just found them apart.)
  if (update != update2) {
    const point2& moved = update ? ball.pos() : ball2.pos();
    const point2& kept = update ? ball2.last_good_pos() : ball.last_good_pos();
    if (!((moved - kept).length() > ball.radius() + ball2.radius()))
      update = update2 = false;
  }
  if (update) ball.update_last_good_pos();
  if (update2) ball2.update_last_good_pos();

  if (ball.active() || ball2.active()) glutPostRedisplay();
  return what;
}

// Whether a ball rests where it was last found clear.
static bool settled(const Ball& b) {
  return !b.active() && b.pos().x() == b.last_good_pos().x() &&
         b.pos().y() == b.last_good_pos().y();
}

// Whether a tick would change nothing but the balls' time stamps: both rest
// where they were last found clear, and so apart and inside the table.
static bool world_settled() { return settled(ball) && settled(ball2); }

void catch_up() {
  const int reading = clock_reading();
  while (ticked_ms != reading) {
    if (world_settled()) {
      ticked_ms = reading;
      break;
    }
    // The next millisecond, counted across the int clock's wrap.
    ticked_ms = static_cast<int>(static_cast<std::uint32_t>(ticked_ms) + 1u);
    clock_hold(ticked_ms);
    const TickEvents what = tick();
    clock_release();
    if (tick_watch != nullptr) tick_watch(what);
  }
}

// The idle callback: the ticks owed up to the clock's reading. Once both
// balls rest it takes itself off, and GLUT sleeps until an event comes; the
// release that shoots puts it back.
void idle() {
  catch_up();
  if (world_settled()) glutIdleFunc(nullptr);
}

int main(int argc, char** argv) {
  // --help and --version need no display; what GLUT does not take is refused.
  const int answered = answer_help_or_version(argc, argv);
  if (answered >= 0) return answered;
  glutInit(&argc, argv);
  const int refused = refuse_left_over(argc, argv);
  if (refused >= 0) return refused;
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
  glutInitWindowSize(window_width, window_height);
  glutInitWindowPosition(0, 0);
  glutCreateWindow("Tumbrix");
  // The window's class, which GLUT cannot set: GLUT maps the window before
  // it returns and sets none, so it goes on before the first frame and in a
  // way the window manager sees (a per-application rule, the desktop entry's
  // StartupWMClass).
  set_window_class();
  glutDisplayFunc(display);
  glutKeyboardFunc(keyboard);
  glutMouseFunc(mouse);
  glutMotionFunc(mousemotion);
  glutIdleFunc(idle);
  init();
  glutMainLoop();
  return 0;
}
