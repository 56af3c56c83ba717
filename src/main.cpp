// SPDX-License-Identifier: MIT
// Tumbrix: a cue ball and an object ball on a square green table, seen from
// above. Drag with the left button to aim, release to shoot, q to quit.

#include <GL/glut.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "ball.h"
#include "clock.h"
#include "color.h"
#include "command_line.h"
#include "frame_pacing.h"
#include "game.h"
#include "geom2.h"
#include "platform.h"
#include "view.h"

// Shot speed, in table units per millisecond, per pixel of drag in the
// table's pixel space.
const double vel_f = 0.004;

// The table's pixel space, where the game takes its input: the window's
// size at start, and the table's whatever size it is shown at.
const int window_width = 500;
const int window_height = 500;

// The table's lower-left corner and its side, in table units. The table's
// square shows exactly the table, so its walls are the square's edges.
const float table_min = -100.0f;
const float table_size = 200.0f;

// The table's green, and the window's margin around the table's square.
const color table_green(0.0f, 0.7f, 0.0f);
const color margin_grey(32.0f / 255.0f, 32.0f / 255.0f, 32.0f / 255.0f);

// The world, built before main and so before GLUT.
bb2 bb(table_min, table_min, table_size, table_size);
point2 mouse_down;  // press position in table pixels; the origin: no drag
point2 cur_mouse;   // latest pointer position of the drag, in table pixels
Ball ball(point2(-50, -50), color(1, 1, 1));
Ball ball2(point2(), color(1, 0, 0));
const TableRules table_rules(bb, ball.radius(), static_cast<float>(-acc_f));
int ticked_ms = 0;
void (*tick_watch)(const TickEvents& what) = nullptr;
TableView view(window_width, window_height, window_width);
// Until main knows the display's refresh, every frame is due at once.
FramePacer frames(0);
bool frame_timer_armed = false;
const GameWatch* game_watch = nullptr;
void (*idle_callback)() = idle;

// Maps a position in the table's pixel space (origin at the lower left) to
// table units.
point2 win2obj(const point2& p) {
  const float x =
      p.x() / static_cast<float>(window_width) * table_size + table_min;
  const float y =
      p.y() / static_cast<float>(window_height) * table_size + table_min;
  return point2(x, y);
}

// Sets the clear colour.
static void clear_colour(const color& c) {
  glClearColor(c.get()[0], c.get()[1], c.get()[2], c.get()[3]);
}

// Sets the drawing state: green clear colour, table units -100..100.
void init() {
  clear_colour(table_green);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(table_min, table_min + table_size, table_min,
             table_min + table_size);
  glMatrixMode(GL_MODELVIEW);
}

// Draws one frame: the table, the aim line during a drag, then both balls.
// Outside the table's square the window is the margin's grey.
void display() {
  if (view.fills_window()) {
    glClear(GL_COLOR_BUFFER_BIT);
  } else {
    clear_colour(margin_grey);
    glClear(GL_COLOR_BUFFER_BIT);
    clear_colour(table_green);
    glEnable(GL_SCISSOR_TEST);
    glScissor(view.left(), view.bottom(), view.side(), view.side());
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }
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

// The table's square in the resized window, where GL draws.
void reshape(int width, int height) {
  view = TableView(width, height, window_width);
  glViewport(view.left(), view.bottom(), view.side(), view.side());
}

// Posts the frame asked for when one is due at the clock's millisecond ms;
// returns whether it did.
static bool post_frame(int ms) {
  if (!frames.take(ms)) return false;
  glutPostRedisplay();
  return true;
}

// The same, and when a frame is asked for but none is due yet, a timer comes
// back for it once one is.
void show_frame(int ms) {
  if (post_frame(ms) || !frames.wanted() || frame_timer_armed) return;
  frame_timer_armed = true;
  glutTimerFunc(static_cast<unsigned>(frames.wait(ms)), frame_due, 0);
}

void frame_or_sleep(int ms, int longest_ms) {
  if (post_frame(ms)) return;
  wait_for_input(std::max(1, std::min(frames.wait(ms), longest_ms)));
}

bool frame_or_rest(int ms, int longest_ms) {
  if (!world_settled()) {
    frame_or_sleep(ms, longest_ms);
    return false;
  }
  glutIdleFunc(nullptr);
  show_frame(ms);
  return true;
}

// The frame shows the world as ticked: while anything moves, the idle
// callback (the game's or a replay's) runs the ticks, and at rest there are
// none to run.
void frame_due(int /*value*/) {
  frame_timer_armed = false;
  show_frame(clock_reading());
}

InputMoment::InputMoment() : InputMoment(clock_reading()) {}

InputMoment::InputMoment(int ms) {
  catch_up_to(ms);
  clock_hold(ms);
}

InputMoment::~InputMoment() { clock_release(); }

// Maps a pointer position as GLUT gives it (window pixels from the top left)
// to the table's pixel space, where the game takes its input: x from the
// left edge, y up from the bottom edge, through the table's square.
point2 window_to_table(int x, int y) { return view.to_table(x, y); }

void quit_on_q(unsigned char key) {
  if (key == 'q') std::exit(0);
}

// Ends the program on a lower-case q; hands every other key to the watch.
void cue_key(unsigned char key) {
  quit_on_q(key);
  if (game_watch != nullptr) game_watch->key(key);
}

void keyboard(unsigned char key, int /*x*/, int /*y*/) {
  const InputMoment now;
  cue_key(key);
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
void cue_button(int button, int state, const point2& p) {
  if (button == GLUT_LEFT_BUTTON && state == GLUT_DOWN) {
    mouse_down = p;
    cur_mouse = mouse_down;
  } else if (button == GLUT_LEFT_BUTTON && state == GLUT_UP) {
    const point2 mouse_up = p;
    if (game_watch != nullptr) game_watch->shooting(mouse_down, mouse_up);
    hit(mouse_up, mouse_down);
    mouse_down = point2();
  }
  if (game_watch != nullptr) game_watch->button(button, state, p);
}

// The shot's motion runs in the idle callback: a left release puts it back.
void mouse(int button, int state, int x, int y) {
  // The shot starts at the release's one reading of the clock: the ticks
  // owed up to it have run, so it never starts inside a gap the idle
  // callback has yet to fill, and the cue ball's stamps are that reading.
  const InputMoment now;
  cue_button(button, state, window_to_table(x, y));
  if (button == GLUT_LEFT_BUTTON && state == GLUT_UP)
    glutIdleFunc(idle_callback);
}

// Follows the pointer while any button is held: the aim line's frame is
// asked for.
void cue_motion(const point2& p) {
  cur_mouse = p;
  frames.want();
  if (game_watch != nullptr) game_watch->motion(p);
}

void mousemotion(int x, int y) {
  const InputMoment now;
  cue_motion(window_to_table(x, y));
  show_frame(clock_now());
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

  if (ball.active() || ball2.active()) frames.want();
  return what;
}

// Whether a ball rests where it was last found clear.
static bool settled(const Ball& b) {
  return !b.active() && b.pos().x() == b.last_good_pos().x() &&
         b.pos().y() == b.last_good_pos().y();
}

// Whether a tick would change nothing but the balls' time stamps: both rest
// where they were last found clear, and so apart and inside the table.
bool world_settled() { return settled(ball) && settled(ball2); }

void catch_up() { catch_up_to(clock_reading()); }

void catch_up_to(int reading) {
  while (ticked_ms != reading) {
    if (world_settled()) {
      ticked_ms = reading;
      break;
    }
    // The next millisecond, counted across the int clock's wrap.
    ticked_ms = clock_after(ticked_ms, 1);
    clock_hold(ticked_ms);
    const TickEvents what = tick();
    clock_release();
    if (tick_watch != nullptr) tick_watch(what);
  }
}

// The idle callback: the ticks owed up to the clock's reading, and the frame
// they ask for once one is due. Until then it sleeps, waking for any event:
// GLUT calls it again at once, and a ball in motion draws no more frames
// than the display shows. Once both balls rest it takes itself off, and
// GLUT sleeps until an event comes; the release that shoots puts it back.
void idle() {
  const int ms = clock_reading();
  catch_up_to(ms);
  if (game_watch != nullptr) game_watch->idled();
  frame_or_rest(ms);
}

int main(int argc, char** argv) {
  // --help and --version need no display.
  const int answered = answer_help_or_version(argc, argv);
  if (answered >= 0) return answered;
  // A record to write or to replay: refused, when it cannot be, before any
  // display is opened.
  SessionOptions session;
  const int taken = take_session_options(argc, argv, session);
  if (taken >= 0) return taken;
  // Every other argument judged, and -geometry read, before a display is
  // opened or a record written: what is left is GLUT's own.
  WindowGeometry geometry{window_width, window_height, 0, 0, false, false};
  const int judged = take_window_options(argc, argv, geometry);
  if (judged >= 0) return judged;
  const int opened = open_record_file(session, table_rules);
  if (opened >= 0) return opened;
  glutInit(&argc, argv);
  // A place from the right or the bottom needs the screen's size, which
  // GLUT knows once it has opened the display.
  const int screen_width = geometry.from_right ? glutGet(GLUT_SCREEN_WIDTH) : 0;
  const int screen_height =
      geometry.from_bottom ? glutGet(GLUT_SCREEN_HEIGHT) : 0;
  glutInitWindowSize(geometry.width, geometry.height);
  glutInitWindowPosition(geometry.left(screen_width),
                         geometry.top(screen_height));
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
  glutCreateWindow("Tumbrix");
  // The window's class, which GLUT cannot set: GLUT maps the window before
  // it returns and sets none, so it goes on before the first frame and in a
  // way the window manager sees (a per-application rule, the desktop entry's
  // StartupWMClass).
  set_window_class();
  // Swaps held to the display's refresh where the driver can, and frames
  // paced to it whether or not the swaps wait.
  request_swap_interval();
  frames = FramePacer(frame_rate_limit());
  glutDisplayFunc(display);
  glutReshapeFunc(reshape);
  glutKeyboardFunc(keyboard);
  glutMouseFunc(mouse);
  glutMotionFunc(mousemotion);
  glutIdleFunc(idle);
  init();
  start_record_file();
  glutMainLoop();
  return 0;
}
