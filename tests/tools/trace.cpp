// SPDX-License-Identifier: MIT
// Plays a scripted game through the game's own main and callbacks on the
// stand-in GLUT, whose clock it scripts, and prints what the world's bits
// came to. Built natively and as wasm, the two must print the same; paced
// either way, every line but the count of idle calls must be the same.
//
// Usage: trace [--seed N] [--shots N] [--start MS] [--pace ms|jump]
//              [--drag X0,Y0,X1,Y1[@MS]... [--click MS] [--window WxH]]
//              [--record FILE]
//              [--replay FILE | --link LINK | --check FILE... | --time FILE]
//
// Each shot: a left press, a few drag movements and a release, each up to
// 40 ms after the last, then either the motion to rest and a pause of 1 to 3
// s, or (one shot in six) the next shot's press up to 3 s after the release,
// cutting the motion short. Every input comes at a clock reading that the
// script alone decides. Between inputs the clock moves before each idle
// call, which comes as GLUT calls it: only while the game keeps it
// registered. --pace ms moves the clock 1 ms each time (the default); jump
// moves it by 0 to 40 ms, and now and then by up to a second.
//
// Prints, per shot, the number of ticks the game ran from its release up to
// the next shot's release, a hash of both balls after each of those ticks,
// and both balls' bytes after the last of them (after the release, when
// there was none); then the ticks and a hash over every tick of the run, and
// the number of idle calls.
//
// --drag plays that one drag (GLUT window pixels, as the mouse callback gets
// them) from the world of program start instead, and, with --click, a click
// MS ms after its release; it prints where the balls rest, the ticks, the
// wall bounces and the contacts. Given again (up to 8 times), each further
// drag's press comes once the balls rest and half a second more, or with
// @MS, MS ms after the last release (the first's after the start). --window
// plays it in a window of W by H pixels, as GLUT reshapes the game's window
// to that size first. With --record the game, the drags or the scripted
// shots, is written to FILE as a record (record.h), as tumbrix --record
// would, from the clock's start to the end.
//
// --replay plays the record in FILE, and --link the shot link LINK, through
// the game's replay (session.h) at the pace, from the clock's start, and
// prints where the balls rest and whether the end matches the record's:
// status 0 when it does (a link always does), 1 when it does not, 2 when the
// record or the link cannot be read.
//
// --check (up to 64 times) checks that each record ends as recorded, at full
// speed as tumbrix --check does and through the replay at 4x from --start
// at the pace, and prints one line for each, naming it; status 0 when all
// do, 1 when one does not, 2 when one cannot be read.
//
// --time FILE prints how long the session takes over the record on this
// machine: its check at full speed, and the longest and the median seek in
// its replay to each twentieth of it, from its end (replayed from its
// start) and from its start. With --link, over the link's shot instead
// (FILE is then not read).

#include <GL/glut.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "fake_glut.h"
#include "record.h"
#include "session.h"
#include "shot_link.h"
#include "tool_args.h"
#include "world.h"

namespace {

std::uint64_t seed = 1;
int shots = 300;
std::uint32_t start_ms = 0;
bool jump_pace = false;
// The drags of --drag: each from (x0, y0) to (x1, y1), its press `after` ms
// after the last release (the first's after the start), or with after -1
// once the balls rest (the first at once).
struct Drag {
  int x0, y0, x1, y1;
  int after;
};
constexpr int kMostDrags = 8;
Drag drags[kMostDrags];
int drag_count = 0;
bool one_drag = false;
int click_ms = -1;
int window[2] = {0, 0};  // 0 by 0: the window as it opens
const char* record_file = nullptr;
const char* replay_file = nullptr;
const char* link = nullptr;
const char* timed_file = nullptr;
constexpr int kMostChecks = 64;
const char* checks[kMostChecks];
int check_count = 0;

// Reads the options.
void parse(int argc, char** argv) {
  ToolArgs args(
      "trace",
      "usage: trace [--seed N] [--shots N] [--start MS] "
      "[--pace ms|jump] [--drag X0,Y0,X1,Y1[@MS]... [--click MS] "
      "[--window WxH]] [--record FILE] "
      "[--replay FILE | --link LINK | --check FILE... | --time FILE]\n",
      argc, argv);
  while (args.next()) {
    if (args.is("--seed")) {
      seed = args.value<std::uint64_t>(
          0, std::numeric_limits<std::uint64_t>::max());
    } else if (args.is("--shots")) {
      shots = args.value(0, 1000000);
    } else if (args.is("--start")) {
      start_ms = args.value<std::uint32_t>(
          0, std::numeric_limits<std::uint32_t>::max());
    } else if (args.is("--pace")) {
      const std::string pace = args.text();
      if (pace != "ms" && pace != "jump")
        args.fail("--pace wants ms or jump, not '" + pace + "'");
      jump_pace = pace == "jump";
    } else if (args.is("--drag")) {
      const std::string v = args.text();
      Drag d{0, 0, 0, 0, -1};
      char end = 0;
      const int n = std::sscanf(v.c_str(), "%d,%d,%d,%d@%d%c", &d.x0, &d.y0,
                                &d.x1, &d.y1, &d.after, &end);
      if ((n != 4 && n != 5) || (n == 5 && d.after < 0) ||
          (n == 4 && v.find('@') != std::string::npos))
        args.fail("--drag wants X0,Y0,X1,Y1[@MS] in whole pixels, not '" + v +
                  "'");
      if (drag_count == kMostDrags) args.fail("--drag at most 8 times");
      drags[drag_count++] = d;
      one_drag = true;
    } else if (args.is("--time")) {
      timed_file = args.text();
    } else if (args.is("--check")) {
      if (check_count == kMostChecks) args.fail("--check at most 64 times");
      checks[check_count++] = args.text();
    } else if (args.is("--click")) {
      click_ms = args.value(0, 100000000);
    } else if (args.is("--window")) {
      const std::string v = args.text();
      char end = 0;
      if (std::sscanf(v.c_str(), "%dx%d%c", &window[0], &window[1], &end) !=
              2 ||
          window[0] < 1 || window[1] < 1)
        args.fail("--window wants WxH in whole pixels, not '" + v + "'");
    } else if (args.is("--record")) {
      record_file = args.text();
    } else if (args.is("--replay")) {
      replay_file = args.text();
    } else if (args.is("--link")) {
      link = args.text();
    } else {
      args.unknown();
    }
  }
  if (record_file != nullptr &&
      (replay_file != nullptr || link != nullptr || check_count > 0))
    args.fail("--record goes with --drag or the scripted shots");
  if (check_count > 0 &&
      (one_drag || replay_file != nullptr || link != nullptr))
    args.fail("--check goes alone (with --start and --pace)");
  if (timed_file != nullptr && (one_drag || replay_file != nullptr ||
                                check_count > 0 || record_file != nullptr))
    args.fail("--time goes alone, or with --link");
  if (replay_file != nullptr && link != nullptr)
    args.fail("--replay and --link contradict each other");
}

// splitmix64: the same integers on every platform. The script draws from
// one stream, the jumping pace from another, so that both paces play the
// same script.
std::uint64_t rng_state = 0;
std::uint64_t pace_rng_state = 0;
std::uint64_t next(std::uint64_t& state = rng_state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
// Returns an integer in [lo, hi] from the stream.
int pick(int lo, int hi, std::uint64_t& state = rng_state) {
  return lo + static_cast<int>(next(state) %
                               static_cast<std::uint64_t>(hi - lo + 1));
}

// Both balls' whole state.
struct Balls {
  BallState cue, object;
  static Balls now() { return Balls{peek(ball), peek(ball2)}; }
};

// FNV-1a over bytes.
struct Hash {
  std::uint64_t h = 0xCBF29CE484222325ull;
  void add(const void* p, std::size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001B3ull;
  }
};

Hash whole;      // every tick of the run
Hash shot_hash;  // every tick of the current shot
std::uint64_t ticks = 0, shot_ticks = 0, idle_calls = 0;
// After the current shot's last tick, or its release; set before it is read.
const BallState kNone{0,        vec2(), vec2(), point2(),
                      point2(), 0,      0,      color(0, 0, 0)};
Balls last{kNone, kNone};
int last_tick_ms = 0;
int bounces = 0, contacts = 0;

// Watches every tick the game runs.
void ticked(const TickEvents& what) {
  last = Balls::now();
  last_tick_ms = ticked_ms;
  ++ticks;
  ++shot_ticks;
  whole.add(&last, sizeof last);
  shot_hash.add(&last, sizeof last);
  bounces += (what.crossed[0] != 0) + (what.crossed[1] != 0);
  contacts += what.contact;
}

// The clock, as the unsigned count of milliseconds it wraps as.
std::uint32_t now() { return static_cast<std::uint32_t>(fake_glut::time()); }

// The longest the jumping pace moves the clock between two idle calls.
const int kLongestGap = 1000;

// How far the clock moves before the next idle call.
int gap() {
  if (!jump_pace) return 1;
  const int r = pick(0, 99, pace_rng_state);
  if (r < 20) return 0;
  if (r < 45) return 1;
  if (r < 97) return pick(2, 40, pace_rng_state);
  return pick(41, kLongestGap, pace_rng_state);
}

// One idle call, as GLUT makes it: only while it is registered.
bool call_idle() {
  if (fake_glut::callbacks().idle == nullptr) return false;
  fake_glut::callbacks().idle();
  ++idle_calls;
  return true;
}

// Lets the clock come to `at` with idle calls on the way; without an idle
// callback GLUT sleeps until the next input.
void until(std::uint32_t at) {
  while (now() != at) {
    if (fake_glut::callbacks().idle == nullptr) {
      fake_glut::set_time(at);
      return;
    }
    fake_glut::advance(
        static_cast<int>(std::min<std::uint32_t>(gap(), at - now())));
    call_idle();
  }
}

// Idle calls until the game takes the callback off: both balls rest. A
// game that never does ends the trace.
void to_rest() {
  for (long calls = 0; fake_glut::callbacks().idle != nullptr; ++calls) {
    if (calls == 100000000) {
      std::fprintf(stderr, "trace: the game keeps its idle callback at rest\n");
      std::exit(1);
    }
    fake_glut::advance(gap());
    call_idle();
  }
}

void print_bytes(const void* p, std::size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i) std::printf("%02x", b[i]);
}

// Prints both balls' centres, to the digits that give back their floats.
void print_floats() {
  std::printf("as floats: %.9g %.9g %.9g %.9g\n", ball.pos().x(),
              ball.pos().y(), ball2.pos().x(), ball2.pos().y());
}

// Ends the shot's line: its ticks, their hash and where they left the balls.
void close_shot(int index) {
  std::printf("shot %d ticks %llu hash %016llx world ", index,
              static_cast<unsigned long long>(shot_ticks),
              static_cast<unsigned long long>(shot_hash.h));
  print_bytes(&last, sizeof last);
  std::printf("\n");
}

void release(int index, int x, int y) {
  fake_glut::callbacks().mouse(GLUT_LEFT_BUTTON, GLUT_UP, x, y);
  if (index > 0) close_shot(index - 1);
  shot_hash = Hash();
  shot_ticks = 0;
  last = Balls::now();
}

void play_shot(int index) {
  // (Positions are drawn one statement each: the order in which a call's
  // arguments are evaluated differs between compilers.)
  int x = pick(-20, window_width + 20);
  int y = pick(-20, window_height + 20);
  fake_glut::callbacks().mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y);
  const int moves = pick(0, 5);
  for (int m = 0; m < moves; ++m) {
    until(now() + static_cast<std::uint32_t>(pick(0, 40)));
    x = pick(-20, window_width + 20);
    y = pick(-20, window_height + 20);
    fake_glut::callbacks().motion(x, y);
  }
  until(now() + static_cast<std::uint32_t>(pick(0, 40)));
  x = pick(-20, window_width + 20);
  y = pick(-20, window_height + 20);
  release(index, x, y);
  const std::uint32_t released = now();

  // The next press: into the motion, or after the rest that ends it. The
  // moment of the rest is the last tick's, which the jumping pace sees at
  // most one jump later.
  const bool cut = pick(0, 5) == 0;
  const int cut_after = pick(1, 3000);
  const int pause = pick(0, 2000);
  if (cut) {
    until(released + static_cast<std::uint32_t>(cut_after));
  } else {
    to_rest();
    const std::uint32_t rested =
        shot_ticks > 0 ? static_cast<std::uint32_t>(last_tick_ms) : released;
    until(rested + static_cast<std::uint32_t>(kLongestGap + pause));
  }
}

std::FILE* record_out = nullptr;
void write_line(const RecordLine& line) {
  std::fwrite(line.text, 1, line.size, record_out);
}

// With --record: the game from here on, as tumbrix --record writes it.
void open_record() {
  if (record_file == nullptr) return;
  record_out = std::fopen(record_file, "wb");
  if (record_out == nullptr) {
    std::fprintf(stderr, "trace: %s: cannot write it\n", record_file);
    std::exit(2);
  }
  start_recording(fake_glut::time(), write_line);
}

// Ends the record with the world as it stands, as tumbrix does at exit.
void close_record() {
  if (record_out == nullptr) return;
  finish_recording();
  if (std::fclose(record_out) != 0) {
    std::fprintf(stderr, "trace: %s: cannot write it\n", record_file);
    std::exit(2);
  }
}

// Plays the one drag of --drag, and the click of --click, and prints where
// the balls rest; with --record, writes it as a record.
void play_drag() {
  if (window[0] > 0) fake_glut::callbacks().reshape(window[0], window[1]);
  open_record();
  for (int i = 0; i < drag_count; ++i) {
    const Drag& d = drags[i];
    if (d.after >= 0) {
      until(now() + static_cast<std::uint32_t>(d.after));
    } else if (i > 0) {
      to_rest();
      until(now() + 500u);
    }
    fake_glut::callbacks().mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, d.x0, d.y0);
    fake_glut::callbacks().motion(d.x1, d.y1);
    fake_glut::callbacks().mouse(GLUT_LEFT_BUTTON, GLUT_UP, d.x1, d.y1);
  }
  const Drag& last_drag = drags[drag_count - 1];
  if (click_ms >= 0) {
    until(now() + static_cast<std::uint32_t>(click_ms));
    fake_glut::callbacks().mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, last_drag.x1,
                                 last_drag.y1);
    fake_glut::callbacks().mouse(GLUT_LEFT_BUTTON, GLUT_UP, last_drag.x1,
                                 last_drag.y1);
    std::printf(
        "the click, after %d contacts, stops the cue ball at (%.4f, %.4f), the "
        "object ball at (%.4f, %.4f) moving (%.4f, %.4f)\n",
        contacts, ball.pos().x(), ball.pos().y(), ball2.pos().x(),
        ball2.pos().y(), ball2.vec().x(), ball2.vec().y());
  }
  to_rest();
  std::printf(
      "cue ball rests at (%.4f, %.4f), object ball at (%.4f, %.4f); "
      "%llu ticks, %d wall bounces, %d contacts\n",
      ball.pos().x(), ball.pos().y(), ball2.pos().x(), ball2.pos().y(),
      static_cast<unsigned long long>(ticks), bounces, contacts);
  print_floats();
  close_record();
}

bool replay_done = false;
bool replay_matches = false;
std::uint64_t replay_digest = 0;
void replay_ended(bool matches, std::uint64_t d) {
  replay_done = true;
  replay_matches = matches;
  replay_digest = d;
}

// Reads the record in the file; false, with the line to print, when it
// cannot be read or is no record.
bool read_record(const char* file, Record& record, std::string& message) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    message = std::string("trace: ") + file + ": cannot read it";
    return false;
  }
  RecordError error;
  if (!parse_record(text.str(), table_rules, record, error)) {
    message = record_message(file, error);
    return false;
  }
  return true;
}

// Reads the record of --replay, or the shot of --link, as a record.
Record record_to_replay() {
  Record record;
  if (link != nullptr) {
    Shot shot;
    std::string error;
    if (!decode_shot(link, table_rules, shot, error)) {
      std::fprintf(stderr, "trace: the link: %s\n", error.c_str());
      std::exit(2);
    }
    return record_of_shot(shot);
  }
  std::string message;
  if (!read_record(replay_file, record, message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(2);
  }
  return record;
}

// Runs the replay that has started as GLUT's main loop would, its timers
// included, until it ends; false when it never does.
bool run_replay() {
  for (long rounds = 0; !replay_done; ++rounds) {
    if (rounds == 100000000) {
      std::fprintf(stderr, "trace: the replay never ends\n");
      return false;
    }
    if (fake_glut::callbacks().idle == nullptr &&
        fake_glut::timers_waiting() > 0) {
      fake_glut::set_time(
          static_cast<std::uint32_t>(fake_glut::next_timer_due()));
    } else {
      fake_glut::advance(gap());
    }
    fake_glut::run_due_timers();
    call_idle();
  }
  return true;
}

// Checks each record of --check twice: at full speed with no display, as
// tumbrix --check does (check_record), and through the replay as a window
// plays it, at 4x from --start at the pace. Prints one line a record;
// returns 0 when every one ends as recorded both ways, 1 when one does not,
// 2 when one cannot be read.
int check_records() {
  int status = 0;
  for (int i = 0; i < check_count; ++i) {
    const char* file = checks[i];
    Record record;
    std::string message;
    if (!read_record(file, record, message)) {
      std::fprintf(stderr, "%s\n", message.c_str());
      status = 2;
      continue;
    }
    std::uint64_t checked = 0;
    const bool matches = check_record(record, checked);
    reset_world();
    fake_glut::set_time(start_ms);
    replay_done = false;
    start_replay(record, fake_glut::time(), replay_ended);
    set_replay_speed(16);
    const bool ended = run_replay();
    const bool replayed = ended && replay_matches && replay_digest == checked;
    if (matches && replayed) {
      std::printf("trace: %s ends as recorded: end %lu %016llx\n", file,
                  static_cast<unsigned long>(record.end_ms),
                  static_cast<unsigned long long>(checked));
      continue;
    }
    std::fprintf(stderr,
                 "trace: %s does not end as recorded: 'end %lu %016llx' at "
                 "full speed, '%016llx' replayed at 4x, recorded 'end %lu "
                 "%016llx'\n",
                 file, static_cast<unsigned long>(record.end_ms),
                 static_cast<unsigned long long>(checked),
                 static_cast<unsigned long long>(replay_digest),
                 static_cast<unsigned long>(record.end_ms),
                 static_cast<unsigned long long>(record.end_digest));
    if (status == 0) status = 1;
  }
  if (status == 0)
    std::printf("trace: all %d records end as recorded\n", check_count);
  return status;
}

// Milliseconds of the machine's clock since the last call.
double lap() {
  static auto last = std::chrono::steady_clock::now();
  const auto now = std::chrono::steady_clock::now();
  const double ms =
      std::chrono::duration<double, std::milli>(now - last).count();
  last = now;
  return ms;
}

// Times the session over the record of --time on this machine: its check
// at full speed, as tumbrix --check plays it; then, in its replay, a seek
// to each twentieth of its length from its end, which starts it again from
// its table, and one from its start to there. Prints the longest seek and
// the median of each kind, in milliseconds.
int time_record() {
  Record record;
  std::string message;
  if (link != nullptr) {
    record = record_to_replay();
  } else if (!read_record(timed_file, record, message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 2;
  }
  // The game's own work: no tick watched.
  tick_watch = nullptr;
  std::uint64_t digest_there = 0;
  lap();
  const bool matches = check_record(record, digest_there);
  const double check_ms = lap();
  reset_world();
  start_replay(record, fake_glut::time(), replay_ended);
  pause_replay(true);
  const std::uint32_t length = replay_length_ms();
  std::vector<double> back, forward;
  for (std::uint32_t k = 0; k <= 20; ++k) {
    const auto to = static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(length) * k / 20u);
    seek_replay(length);
    lap();
    seek_replay(to);
    back.push_back(lap());
    seek_replay(0);
    lap();
    seek_replay(to);
    forward.push_back(lap());
  }
  const auto worst = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return std::make_pair(v.back(), v[v.size() / 2]);
  };
  std::printf(
      "trace: %s, %.1f s of the game: checked in %.1f ms (%s); a seek back "
      "from the end takes at most %.1f ms (median %.1f), one forward from "
      "the start at most %.1f ms (median %.1f)\n",
      link != nullptr ? "the link" : timed_file, length / 1000.0, check_ms,
      matches ? "ends as recorded" : "does not end as recorded",
      worst(back).first, worst(back).second, worst(forward).first,
      worst(forward).second);
  return matches ? 0 : 1;
}

// Replays the record of --replay or the link of --link as GLUT's main loop
// would, its timers included, and prints how it ended; returns the status.
int play_replay() {
  const Record record = record_to_replay();
  start_replay(record, fake_glut::time(), replay_ended);
  if (!run_replay()) return 1;
  std::printf(
      "replay %s: digest %016llx, %llu ticks, %d wall bounces, %d contacts\n",
      replay_matches ? "matches the record's end"
                     : "does not match the record's end",
      static_cast<unsigned long long>(replay_digest),
      static_cast<unsigned long long>(ticks), bounces, contacts);
  print_floats();
  return replay_matches ? 0 : 1;
}

}  // namespace

// The game's main has built the world and registered its callbacks.
int run_main_loop(int argc, char** argv) {
  initial_world();
  parse(argc, argv);
  reset_world();
  tick_watch = &ticked;
  fake_glut::set_time(start_ms);
  rng_state = seed;
  pace_rng_state = ~seed;
  if (one_drag) {
    play_drag();
    return 0;
  }
  if (timed_file != nullptr) return time_record();
  if (replay_file != nullptr || link != nullptr) return play_replay();
  if (check_count > 0) return check_records();
  open_record();
  for (int i = 0; i < shots; ++i) play_shot(i);
  if (shots > 0) close_shot(shots - 1);
  close_record();
  std::printf("all ticks %llu hash %016llx\n",
              static_cast<unsigned long long>(ticks),
              static_cast<unsigned long long>(whole.h));
  std::printf("idle calls %llu\n", static_cast<unsigned long long>(idle_calls));
  return 0;
}
