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
// The replay's length, and the millisecond of it the world stands at: its
// ticks and inputs have run up to there.
std::uint32_t length_ms = 0;
std::uint32_t at_ms = 0;
// The replay's time against the clock, in quarters of a millisecond: at the
// reading anchor_reading it stood at anchor_q, and it has moved on since by
// `quarters` a millisecond, unless paused.
int anchor_reading = 0;
std::uint64_t anchor_q = 0;
int quarters = 4;
bool paused = false;
// Whether the world has been judged at the end, and what it came to; and
// whether the end's frame has been asked for, so that the next idle call
// reports the end.
bool judged = false;
bool ending = false;
bool reported = false;
bool matched = false;
std::uint64_t judged_digest = 0;
// Counts the replay's timers: a timer armed before a seek, a pause or a
// stop finds a later count and does nothing.
unsigned timer_round = 0;

// The clock's reading for a millisecond of the replay.
int world_ms(std::uint32_t ms) { return clock_after(replay_origin, ms); }

void deliver(const RecordInput& in) {
  const InputMoment at(world_ms(in.ms));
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

// Puts the world at the replay's start: the record's table, no drag, no
// input taken yet, nothing judged.
void rewind() {
  set_table(replayed.table, replay_origin, ball, ball2);
  // A record starts with no drag: its first press begins one.
  mouse_down = cur_mouse = point2();
  ticked_ms = replay_origin;
  next_input = 0;
  at_ms = 0;
  judged = false;
  ending = false;
  reported = false;
  matched = false;
}

// Runs the replay on to its millisecond ms (at most its length) as fast as
// it goes: each input due by then handed to the game at its own millisecond,
// before any tick passes it, then the ticks up to ms; at the end, the world
// judged. Calls no GLUT.
void run_to(std::uint32_t ms) {
  ms = std::min(ms, length_ms);
  while (next_input < replayed.inputs.size() &&
         replayed.inputs[next_input].ms <= ms)
    deliver(replayed.inputs[next_input++]);
  catch_up_to(world_ms(ms));
  at_ms = ms;
  if (ms == length_ms && !judged) {
    judged_digest = digest(table_of(ball, ball2, replay_origin));
    matched = !replayed.has_end || judged_digest == replayed.end_digest;
    judged = true;
  }
}

// The quarter of a millisecond of the replay that the clock's reading
// stands at.
std::uint64_t quarter_at(int reading) {
  if (paused) return anchor_q;
  const std::int32_t since_anchor = clock_offset(anchor_reading, reading);
  // A reading from before the anchor (none is, but a clock read twice in
  // one callback may disagree) stands at the anchor.
  if (since_anchor <= 0) return anchor_q;
  const std::uint64_t moved = static_cast<std::uint64_t>(since_anchor) *
                              static_cast<std::uint64_t>(quarters);
  return std::min<std::uint64_t>(anchor_q + moved,
                                 static_cast<std::uint64_t>(length_ms) * 4u);
}

// The millisecond of the replay that the clock's reading stands at.
std::uint32_t time_at(int reading) {
  return static_cast<std::uint32_t>(quarter_at(reading) / 4u);
}

// Starts the replay's time afresh at the reading, where it stands there.
void anchor(int reading) {
  anchor_q = quarter_at(reading);
  anchor_reading = reading;
}

// The longest sleep: a replay that waits longer (a record may end days
// after its last input) wakes on the way, well before the span from its
// anchor could pass 2^31 ms.
constexpr std::uint64_t kLongestSleepMs = 1u << 30;

// The readings of the clock from the reading `reading` until the replay's
// millisecond ms comes, rounded up, at least 1, at most kLongestSleepMs: how
// long to sleep before it is due.
int wait_for(std::uint32_t ms, int reading) {
  const std::uint64_t now = quarter_at(reading);
  const std::uint64_t due = static_cast<std::uint64_t>(ms) * 4u;
  if (due <= now) return 1;
  const std::uint64_t left = due - now;
  const auto q = static_cast<std::uint64_t>(quarters);
  return static_cast<int>(std::min<std::uint64_t>(
      (left + q - 1) / q, static_cast<std::uint64_t>(kLongestSleepMs)));
}

// The replay's next moment: its next input's millisecond, else its end.
std::uint32_t next_due() {
  return next_input < replayed.inputs.size() ? replayed.inputs[next_input].ms
                                             : length_ms;
}

void replay_idle();

void wake(int round) {
  if (replay_on && !paused && static_cast<unsigned>(round) == timer_round)
    glutIdleFunc(replay_idle);
}

// The replay's idle callback. The replay runs on to where the clock's
// reading stands it: the inputs due by then, each at its own millisecond,
// and the ticks. While a ball moves, the frame once due, else a sleep until
// it is or the next input is; at rest, asleep until the next input or the
// end is due. At the end, the end's frame; the next call reports the end.
void replay_idle() {
  if (ending) {
    glutIdleFunc(nullptr);
    ending = false;
    reported = true;
    if (replay_ended != nullptr) replay_ended(matched, judged_digest);
    return;
  }
  const int reading = clock_reading();
  // Anchored afresh at every call, so that the span from the anchor to a
  // reading stays far below the 2^31 ms its signed offset can tell.
  anchor(reading);
  run_to(time_at(reading));
  if (judged && !reported) {
    // The frame of the end first: GLUT draws it before its next idle call,
    // which reports the end.
    frames.want();
    glutPostRedisplay();
    ending = true;
    return;
  }
  if (paused || judged) {
    glutIdleFunc(nullptr);
    show_frame(reading);
    return;
  }
  if (!frame_or_rest(reading, std::min(wait_for(next_due(), reading), 1000)))
    return;
  glutTimerFunc(static_cast<unsigned>(wait_for(next_due(), reading)), wake,
                static_cast<int>(++timer_round));
}

// The replay's length: the record's end; for a record without one (a shot
// link's), the millisecond both balls come to rest after its last input, or
// kLinkReplayLimitMs. The world is left at the replay's start.
std::uint32_t find_length() {
  if (replayed.has_end) return replayed.end_ms;
  const GameWatch* watching = game_watch;
  game_watch = nullptr;
  length_ms = kLinkReplayLimitMs;
  const std::uint32_t last =
      replayed.inputs.empty() ? 0 : replayed.inputs.back().ms;
  std::uint32_t ms = std::min(last, length_ms);
  run_to(ms);
  while (!world_settled() && ms < length_ms) run_to(++ms);
  game_watch = watching;
  rewind();
  return ms;
}

// After a start, a pause, a resume or a seek: the replay's time anchored
// afresh at the reading, at `quarter` of its milliseconds, the idle callback
// on unless paused, and the table's frame.
void resume_at(int reading, std::uint64_t quarter) {
  anchor_q = quarter;
  anchor_reading = reading;
  ++timer_round;
  // Paused, the idle callback comes only to report an end not yet reported.
  glutIdleFunc(paused && !(judged && !reported) ? nullptr : replay_idle);
  frames.want();
  glutPostRedisplay();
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
  replay_origin = origin;
  replay_ended = ended;
  replay_on = true;
  paused = false;
  quarters = 4;
  rewind();
  length_ms = find_length();
  idle_callback = replay_idle;
  resume_at(origin, 0);
}

bool replaying() { return replay_on; }

std::uint32_t replay_length_ms() { return length_ms; }

std::uint32_t replay_time_ms() {
  if (!replay_on) return at_ms;
  return std::max(at_ms, time_at(clock_reading()));
}

bool set_replay_speed(int q) {
  if (q != 1 && q != 2 && q != 4 && q != 8 && q != 16) return false;
  if (replay_on) anchor(clock_reading());
  quarters = q;
  return true;
}

int replay_speed() { return quarters; }

void pause_replay(bool pause) {
  if (!replay_on || pause == paused) return;
  const int reading = clock_reading();
  // Held where the table stands, the ticks owed up to the reading run.
  const std::uint64_t quarter = quarter_at(reading);
  if (pause) run_to(static_cast<std::uint32_t>(quarter / 4u));
  paused = pause;
  resume_at(reading, quarter);
}

bool replay_paused() { return paused; }

void seek_replay(std::uint32_t ms) {
  if (!replay_on) return;
  ms = std::min(ms, length_ms);
  if (ms < at_ms) {
    rewind();
    // A record being made of the game goes back with it.
    if (sink != nullptr && record_origin == replay_origin)
      start_recording(replay_origin, sink);
  }
  run_to(ms);
  resume_at(clock_reading(), static_cast<std::uint64_t>(ms) * 4u);
}

void stop_replay() {
  if (!replay_on) return;
  const int reading = clock_reading();
  // The table as the replay stands at the reading, its stamps moved to the
  // reading, so that the game plays on from it.
  run_to(time_at(reading));
  const int stands = world_ms(at_ms);
  set_table(table_of(ball, ball2, stands), reading, ball, ball2);
  record_origin = clock_after(record_origin, clock_span(stands, reading));
  ticked_ms = reading;
  mouse_down = cur_mouse = point2();
  replay_on = false;
  paused = false;
  ending = false;
  ++timer_round;
  idle_callback = idle;
  glutIdleFunc(idle);
  frames.want();
  glutPostRedisplay();
}

bool check_record(const Record& record, std::uint64_t& digest_there) {
  const GameWatch* watching = game_watch;
  game_watch = nullptr;
  replayed = record;
  replay_origin = 0;
  rewind();
  length_ms = find_length();
  run_to(length_ms);
  game_watch = watching;
  digest_there = judged_digest;
  return matched;
}

void replay_keyboard(unsigned char key, int /*x*/, int /*y*/) {
  quit_on_q(key);
}

void take_player_input(bool take) {
  glutMouseFunc(take ? mouse : nullptr);
  glutMotionFunc(take ? mousemotion : nullptr);
  glutKeyboardFunc(take ? keyboard : replay_keyboard);
}

RecordLine recording_end_now() { return end_now(); }
