// SPDX-License-Identifier: MIT
#include "session.h"

#include <GL/glut.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "clock.h"
#include "game.h"

namespace {

// ---- Making a record -------------------------------------------------------

RecordSink sink = nullptr;
int record_origin = 0;
// The end line, kept twice: the one shown is whole while the other is
// written, and then the two swap.
RecordLine ends[2];
volatile std::sig_atomic_t shown = 0;
// Set while an input's line is out and its end line not yet shown.
volatile std::sig_atomic_t busy = 0;
volatile std::sig_atomic_t deferred = 0;
void (*deferred_handler)(int) = nullptr;

RecordLine end_now() {
  return end_line(clock_span(record_origin, ticked_ms),
                  digest(table_of(ball, ball2, record_origin)));
}

void show_end() {
  const int hidden = 1 - shown;
  ends[hidden] = end_now();
  shown = hidden;
}

// Writes the input's line and shows the end line that follows it, as one
// step for a signal.
void take(const RecordInput& in) {
  busy = 1;
  sink(input_line(in));
  show_end();
  busy = 0;
  if (deferred != 0 && deferred_handler != nullptr) {
    const int sig = deferred;
    deferred = 0;
    deferred_handler(sig);
  }
}

RecordInput input_now(InputKind kind) {
  RecordInput in;
  in.ms = clock_span(record_origin, clock_now());
  in.kind = kind;
  return in;
}

void (*shot_watcher)(const Shot&) = nullptr;

void watch_button(int button, int state, const point2& p) {
  if (sink == nullptr) return;
  if (state != GLUT_DOWN && state != GLUT_UP) return;
  RecordInput in =
      input_now(state == GLUT_DOWN ? InputKind::press : InputKind::release);
  in.button = button;
  in.at = p;
  take(in);
}

void watch_motion(const point2& p) {
  if (sink == nullptr) return;
  RecordInput in = input_now(InputKind::motion);
  in.at = p;
  take(in);
}

void watch_key(unsigned char key) {
  if (sink == nullptr) return;
  RecordInput in = input_now(InputKind::key);
  in.key = key;
  take(in);
}

void watch_shooting(const point2& press, const point2& release) {
  if (shot_watcher == nullptr) return;
  Shot shot;
  shot.table = table_of(ball, ball2, clock_now());
  // A link keeps no stamps: at the release every moving ball has just taken
  // its step, and a ball at rest reads none.
  for (TableBall* b : {&shot.table.cue, &shot.table.object}) b->t0 = b->t = 0;
  shot.press = press;
  shot.release = release;
  shot_watcher(shot);
}

void watch_idled() {
  if (sink != nullptr) show_end();
}

const GameWatch kWatch = {watch_button, watch_motion, watch_key, watch_shooting,
                          watch_idled};

// Watches the game while a record is made or shots are watched.
void update_watch() {
  game_watch = sink != nullptr || shot_watcher != nullptr ? &kWatch : nullptr;
}

// ---- Replaying a record ----------------------------------------------------

Record replayed;
std::size_t next_input = 0;
int replay_origin = 0;
ReplayEnd replay_ended = nullptr;
bool replay_on = false;
bool judged = false;
bool ending = false;
bool matched = false;
std::uint64_t judged_digest = 0;

// The millisecond the replay is judged at: the record's end, or for a
// record without one its last input.
std::uint32_t end_ms() {
  if (replayed.has_end) return replayed.end_ms;
  return replayed.inputs.empty() ? 0 : replayed.inputs.back().ms;
}

void deliver(const RecordInput& in) {
  const InputMoment at(clock_after(replay_origin, in.ms));
  switch (in.kind) {
    case InputKind::press:
      cue_button(in.button, GLUT_DOWN, in.at);
      break;
    case InputKind::release:
      cue_button(in.button, GLUT_UP, in.at);
      break;
    case InputKind::motion:
      cue_motion(in.at);
      break;
    case InputKind::key:
      cue_key(in.key);
      break;
  }
}

void replay_idle();

void wake(int /*value*/) {
  if (replay_on) glutIdleFunc(replay_idle);
}

// The replay's idle callback. The inputs due by the clock's reading go to
// the game first, each at its own millisecond, so no tick passes one; then
// the ticks owed up to the reading, the end's judgement on the way. Once
// judged and at rest, the next call ends the replay, after GLUT has drawn
// the end.
void replay_idle() {
  if (ending) {
    glutIdleFunc(nullptr);
    replay_on = false;
    idle_callback = idle;
    if (replay_ended != nullptr) replay_ended(matched, judged_digest);
    return;
  }
  const int reading = clock_reading();
  const std::uint32_t now = clock_span(replay_origin, reading);
  while (next_input < replayed.inputs.size() &&
         replayed.inputs[next_input].ms <= now)
    deliver(replayed.inputs[next_input++]);
  const bool all_in = next_input == replayed.inputs.size();
  if (all_in && !judged && now >= end_ms()) {
    catch_up_to(clock_after(replay_origin, end_ms()));
    judged_digest = digest(table_of(ball, ball2, replay_origin));
    matched = !replayed.has_end || judged_digest == replayed.end_digest;
    judged = true;
  }
  catch_up_to(reading);
  if (!world_settled()) {
    // The frame once due; else asleep until it is or the next input is.
    const std::uint32_t due =
        all_in ? end_ms() : replayed.inputs[next_input].ms;
    const std::uint32_t left = due > now ? due - now : 1000;
    frame_or_sleep(reading,
                   static_cast<int>(std::min<std::uint32_t>(left, 1000)));
    return;
  }
  show_frame(reading);
  if (judged) {
    // The frame of the end first: GLUT draws it before its next idle call,
    // which ends the replay.
    glutPostRedisplay();
    ending = true;
    return;
  }
  glutIdleFunc(nullptr);
  // Asleep until the next input or the end is due.
  const std::uint32_t due = all_in ? end_ms() : replayed.inputs[next_input].ms;
  glutTimerFunc(due - now, wake, 0);
}

}  // namespace

Table table_of(const Ball& cue, const Ball& object, int origin) {
  const auto from = [origin](int stamp) { return clock_offset(origin, stamp); };
  const auto one = [&](const Ball& b) {
    TableBall t;
    t.pos = b.pos();
    t.last_good = b.last_good_pos();
    t.v = b.vec();
    t.a = b.acc();
    t.t0 = from(b.velocity_stamp());
    t.t = from(b.step_stamp());
    return t;
  };
  return Table{one(cue), one(object)};
}

void set_table(const Table& table, int origin, Ball& cue, Ball& object) {
  const auto at = [origin](std::int32_t stamp) {
    return clock_after(origin, static_cast<std::uint32_t>(stamp));
  };
  for (int i = 0; i < 2; ++i) {
    const TableBall& t = i == 0 ? table.cue : table.object;
    Ball& b = i == 0 ? cue : object;
    b.set_motion(t.pos, t.last_good, t.v, t.a, at(t.t0), at(t.t));
  }
}

void start_recording(int origin, RecordSink out) {
  busy = 0;
  deferred = 0;
  record_origin = origin;
  ticked_ms = origin;
  sink = out;
  const Table table = table_of(ball, ball2, origin);
  sink(header_line());
  sink(ball_line(table.cue, true));
  sink(ball_line(table.object, false));
  show_end();
  update_watch();
}

bool recording() { return sink != nullptr; }

const RecordLine& recording_end_line() { return ends[shown]; }

bool recording_defer_signal(int sig) {
  if (busy == 0) return false;
  deferred = sig;
  return true;
}

void set_deferred_signal_handler(void (*handler)(int sig)) {
  deferred_handler = handler;
}

void finish_recording() {
  if (sink == nullptr) return;
  // A signal from here on waits, and the program ends before it is handed
  // on: the end line goes out once.
  busy = 1;
  const RecordSink out = sink;
  sink = nullptr;
  update_watch();
  out(end_now());
}

void watch_shots(void (*watcher)(const Shot& shot)) {
  shot_watcher = watcher;
  update_watch();
}

void start_replay(const Record& record, int origin, ReplayEnd ended) {
  replayed = record;
  next_input = 0;
  replay_origin = origin;
  replay_ended = ended;
  judged = false;
  ending = false;
  matched = false;
  replay_on = true;
  set_table(record.table, origin, ball, ball2);
  // A record starts with no drag: its first press begins one.
  mouse_down = cur_mouse = point2();
  glutPostRedisplay();
  ticked_ms = origin;
  idle_callback = replay_idle;
  glutIdleFunc(replay_idle);
}

bool replaying() { return replay_on; }

void replay_keyboard(unsigned char key, int /*x*/, int /*y*/) {
  if (key == 'q') std::exit(0);
}
