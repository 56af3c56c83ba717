// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_GAME_H
#define TUMBRIX_GAME_H

// The game's world and its GLUT callbacks, as main.cpp defines them. main.cpp
// includes this header too, so a definition that no longer matches its
// declaration here stops the build; the tests and the benchmark drive the
// game through it.

#include <climits>

#include "ball.h"
#include "frame_pacing.h"
#include "geom2.h"
#include "table_rules.h"
#include "view.h"

/// The table: the box from (-100, -100) to (100, 100).
extern bb2 bb;
/// The press position of the drag, in the table's pixels; the origin means
/// no drag.
extern point2 mouse_down;
/// The latest pointer position of the drag, in the table's pixels.
extern point2 cur_mouse;
/// The white cue ball and the red object ball.
extern Ball ball;
extern Ball ball2;
/// What a table the game can hold obeys: bb, the balls' radius and their
/// deceleration, as a value for the units that judge tables.
extern const TableRules table_rules;
/// Shot speed, in table units per millisecond, per pixel of drag in the
// table's pixel space.
extern const double vel_f;
/// The table's pixel space, where input comes: window_width by
/// window_height pixels, whatever the window's size (the window's at start).
extern const int window_width;
extern const int window_height;
/// The table's square in the window as it is now (reshape).
extern TableView view;
/// The frames the world asks for, paced to the display's refresh; and
/// whether a timer is to come back for one not yet due (frame_due).
extern FramePacer frames;
extern bool frame_timer_armed;
/// The table's lower-left corner (both coordinates) and side, in table units.
extern const float table_min;
extern const float table_size;

/// The last millisecond of the clock whose tick has run. The idle callback
/// runs one tick for each millisecond after it up to the clock's reading.
extern int ticked_ms;

/// What one tick did, for the tools that watch play.
struct TickEvents {
  /// Where each ball's motion step took it (the cue ball, then the object
  /// ball), before a contact or a wall sent it back.
  point2 stepped[2];
  /// Whether the balls touched: both then went back.
  bool contact = false;
  /// For each ball, the walls whose bounds its centre did not clear, as
  /// bb2::uncleared gives them; nonzero when it bounced off a wall.
  unsigned crossed[2] = {0, 0};
};

/// Called with what each tick did, after every tick that catch_up runs; the
/// game leaves it null, the tools that watch play set it.
extern void (*tick_watch)(const TickEvents& what);

/// What watches the game for a record or a shot link (session.h): each
/// input the game takes, once its effects have run, inside its moment; each
/// left release before its shot, with the drag's press and release; and the
/// end of each idle call. Null unless something watches.
struct GameWatch {
  void (*button)(int button, int state, const point2& p);
  void (*motion)(const point2& p);
  void (*key)(unsigned char key);
  void (*shooting)(const point2& press, const point2& release);
  void (*idled)();
};
extern const GameWatch* game_watch;

/// The idle callback that a shot registers: idle, or a replay's own
/// (session.h), which hands the record's inputs to the game as they come due.
extern void (*idle_callback)();

point2 win2obj(const point2& p);
void init();
void display();
/// GLUT's reshape callback: the table's square in the window of that size.
void reshape(int width, int height);
/// The timer that comes back for a frame asked for before one was due.
void frame_due(int value);
/// The frame asked for, posted when one is due at the clock's reading ms;
/// else one comes from a timer (frame_due) once it is due.
void show_frame(int ms);
/// While a ball moves, after the ticks up to the reading ms: the frame when
/// one is due, else a sleep until it is, or for longest_ms at most (and 1 ms
/// at least), which any event cuts short.
void frame_or_sleep(int ms, int longest_ms = INT_MAX);
/// The end of an idle call (the game's or a replay's), after the ticks up to
/// the reading ms: while a ball moves, frame_or_sleep(ms, longest_ms); once
/// both balls rest, the idle callback off and the frame asked for
/// (show_frame). Returns whether they rest.
bool frame_or_rest(int ms, int longest_ms = INT_MAX);
void hit(const point2& P, const point2& Q);

/// A pointer position as GLUT gives it, in window pixels from the window's
/// top left, in the table's pixel space: x from the table's left edge, y up
/// from its bottom edge, 500 pixels to its side.
point2 window_to_table(int x, int y);

/// Ends the program with status 0 on a lower-case q, the game's way out,
/// whether it is played or replayed; any other key does nothing here.
void quit_on_q(unsigned char key);

/// The game's input as it takes it, each inside an InputMoment, positions
/// in the table's pixel space: a button's press or release (GLUT's button
/// and state), a motion with a button held, a key's character. They change
/// the world and ask for frames (frames) but call no GLUT, so a record can be
/// played through them with no display; the GLUT callbacks below, and a
/// replay's idle callback, put the idle callback back and show the frame.
void cue_button(int button, int state, const point2& p);
void cue_motion(const point2& p);
void cue_key(unsigned char key);

/// GLUT's callbacks for the same input: each takes it at one reading of the
/// clock and hands it on in the table's pixel space.
void keyboard(unsigned char key, int x, int y);
void mouse(int button, int state, int x, int y);
void mousemotion(int x, int y);
/// One tick of the world at the clock's present moment: both balls' motion
/// steps, the contact, the walls, the commit and, while a ball moves, a
/// frame asked for (frames).
TickEvents tick();
/// Runs tick() once for every millisecond after ticked_ms up to the clock's
/// reading, the clock held at each; when both balls rest where they were
/// last found clear, skips to the reading instead.
void catch_up();
/// The same, up to the millisecond `reading` of the clock.
void catch_up_to(int reading);
/// Whether a tick would change nothing but the balls' time stamps: both
/// balls rest where they were last found clear.
bool world_settled();
/// GLUT's idle callback while a ball moves or a frame waits: the ticks owed
/// up to the clock's one reading, the frame once one is due, and a sleep
/// until then that any event cuts short; off once both balls rest.
void idle();

/// The one moment of the clock at which an input is handled (clock.h): built
/// at the start of an input callback, it runs the ticks owed up to the clock's
/// reading (or up to ms) and holds the clock there until it goes.
class InputMoment {
 public:
  InputMoment();
  explicit InputMoment(int ms);
  ~InputMoment();
  InputMoment(const InputMoment&) = delete;
  InputMoment& operator=(const InputMoment&) = delete;
};

#endif  // TUMBRIX_GAME_H
