// SPDX-License-Identifier: MIT
// Plays a scripted game through the game's own main and callbacks on the
// stand-in GLUT, whose clock it scripts, and prints what the world's bits
// came to. Built natively and as wasm, the two must print the same; run with
// either pacing of the rests between shots, the lines of the shots must be
// the same.
//
// Usage: trace [--seed N] [--shots N] [--start MS] [--rests busy|frame]
//        trace --drag X0,Y0,X1,Y1
//
// Each shot: a left press, a few drag movements, a release, all with ticks
// between them, then ticks until both balls rest (one shot in six is cut
// short by the next). The clock steps by 0 or 1 ms between most ticks and by
// up to 40 ms now and then. Between shots the balls rest for up to 2 s:
// ticked back to back (busy) or once every 16 or 17 ms (frame), ending at
// the same moment either way.
//
// Prints, per shot, a hash of the world after every tick of its drag and
// motion (after ticks only: before its first tick, a ball that rested still
// holds the time stamp of its last rest tick) and the world's bytes at its
// end; then a hash over every tick of the run, rests included, and the
// number of ticks.
//
// With --drag, plays one shot instead, as the page's tests make it: a left
// press at window pixel (X0, Y0) and its release at (X1, Y1) on a fresh
// table, then the idle callback once a millisecond for as long as the game
// keeps it; prints where both balls came to rest, and after how many ticks.

#include <GL/glut.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "fake_glut.h"
#include "tool_args.h"
#include "world.h"

namespace {

std::uint64_t seed = 1;
int shots = 300;
std::uint32_t start_ms = 0;
bool frame_rests = false;
bool one_drag = false;
int drag[4] = {0, 0, 0, 0};

// Reads the options.
void parse(int argc, char** argv) {
  ToolArgs args("trace",
                "usage: trace [--seed N] [--shots N] [--start MS] "
                "[--rests busy|frame]\n"
                "       trace --drag X0,Y0,X1,Y1\n",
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
    } else if (args.is("--drag")) {
      one_drag = true;
      const char* v = args.text();
      const char* p = v;
      for (int k = 0; k < 4; ++k) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p || n < -100000 || n > 100000 ||
            *end != (k < 3 ? ',' : '\0'))
          args.fail(std::string("--drag wants X0,Y0,X1,Y1, not '") + v + "'");
        drag[k] = static_cast<int>(n);
        p = end + 1;
      }
    } else if (args.is("--rests")) {
      const std::string rests = args.text();
      if (rests != "busy" && rests != "frame")
        args.fail("--rests wants busy or frame, not '" + rests + "'");
      frame_rests = rests == "frame";
    } else {
      args.unknown();
    }
  }
}

// splitmix64: the same integers on every platform. The shots draw from
// one stream, the busy rests from another, so that both pacings of the rests
// play the same shots.
std::uint64_t rng_state = 0;
std::uint64_t rest_rng_state = 0;
std::uint64_t next(std::uint64_t& state = rng_state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
// Returns an integer in [lo, hi].
int pick(int lo, int hi) {
  return lo +
         static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
}

// FNV-1a over the world's bytes.
struct Hash {
  std::uint64_t h = 0xCBF29CE484222325ull;
  void add(const void* p, std::size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001B3ull;
  }
  void add_world() {
    add(&ball, sizeof ball);
    add(&ball2, sizeof ball2);
    add(&mouse_down, sizeof mouse_down);
    add(&cur_mouse, sizeof cur_mouse);
  }
};

Hash whole;      // every tick of the run
Hash shot_hash;  // every tick of the current shot's drag and motion
std::uint64_t ticks = 0;

void tick(bool in_shot) {
  fake_glut::callbacks().idle();
  ++ticks;
  whole.add_world();
  if (in_shot) shot_hash.add_world();
}

// The clock's step before a tick while something moves or a drag goes on.
int busy_step() {
  const int r = pick(0, 99);
  if (r < 70) return 0;
  if (r < 97) return 1;
  return pick(2, 40);
}

// The clock, as the unsigned count of milliseconds it wraps as.
std::uint32_t now() { return static_cast<std::uint32_t>(fake_glut::time()); }

bool moving() { return ball.active() || ball2.active(); }

void print_bytes(const void* p, std::size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i) std::printf("%02x", b[i]);
}

void play_shot(int index) {
  shot_hash = Hash();
  // The drag, with ticks between its events.
  // (Positions are drawn one statement each: the order in which a call's
  // arguments are evaluated differs between compilers.)
  int x = pick(-20, 520);
  int y = pick(-20, 520);
  fake_glut::callbacks().mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y);
  const int moves = pick(0, 5);
  for (int m = 0; m < moves; ++m) {
    for (int k = pick(0, 30); k > 0; --k) {
      fake_glut::advance(busy_step());
      tick(true);
    }
    x = pick(-20, 520);
    y = pick(-20, 520);
    fake_glut::callbacks().motion(x, y);
  }
  x = pick(-20, 520);
  y = pick(-20, 520);
  fake_glut::callbacks().mouse(GLUT_LEFT_BUTTON, GLUT_UP, x, y);

  // The motion, to rest or cut short.
  const bool cut = pick(0, 5) == 0;
  const int cut_after = pick(1, 3000);
  int n = 0;
  do {
    fake_glut::advance(busy_step());
    tick(true);
    ++n;
  } while (moving() && !(cut && n >= cut_after) && n < 2000000);

  std::printf("shot %d ticks %d hash %016llx world ", index, n,
              static_cast<unsigned long long>(shot_hash.h));
  print_bytes(&ball, sizeof ball);
  print_bytes(&ball2, sizeof ball2);
  std::printf("\n");

  // The rest before the next shot: the same span either way.
  if (moving()) return;
  const std::uint32_t rest_start = now();
  const std::uint32_t until =
      rest_start + static_cast<std::uint32_t>(pick(0, 2000));
  int frame = 0;
  for (;;) {
    const std::uint32_t step =
        frame_rests ? (frame++ % 3 == 2 ? 16u : 17u)
                    : static_cast<std::uint32_t>(next(rest_rng_state) % 4 == 0);
    if (now() - rest_start + step > until - rest_start) break;
    fake_glut::advance(static_cast<int>(step));
    tick(false);
  }
  fake_glut::set_time(until);
}

// Plays the --drag shot, one millisecond a call of the idle callback, and
// prints where the balls rest.
unsigned long long drag_ticks = 0;
void count_drag_tick(const TickEvents& /*what*/) { ++drag_ticks; }
void play_drag() {
  tick_watch = &count_drag_tick;
  fake_glut::callbacks().mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, drag[0], drag[1]);
  fake_glut::callbacks().mouse(GLUT_LEFT_BUTTON, GLUT_UP, drag[2], drag[3]);
  for (long calls = 0;
       fake_glut::callbacks().idle != nullptr && calls < 100000000; ++calls) {
    fake_glut::advance(1);
    fake_glut::callbacks().idle();
  }
  std::printf(
      "cue ball rests at (%.4f, %.4f), object ball at (%.4f, %.4f); %llu "
      "ticks\n",
      ball.pos().x(), ball.pos().y(), ball2.pos().x(), ball2.pos().y(),
      drag_ticks);
  std::printf("as floats: %.9g %.9g %.9g %.9g\n", ball.pos().x(),
              ball.pos().y(), ball2.pos().x(), ball2.pos().y());
}

}  // namespace

// The game's main has built the world and registered its callbacks.
int run_main_loop(int argc, char** argv) {
  initial_world();
  parse(argc, argv);
  reset_world();
  if (one_drag) {
    play_drag();
    return 0;
  }
  fake_glut::set_time(start_ms);
  rng_state = seed;
  rest_rng_state = ~seed;
  for (int i = 0; i < shots; ++i) play_shot(i);
  std::printf("all ticks %llu hash %016llx\n",
              static_cast<unsigned long long>(ticks),
              static_cast<unsigned long long>(whole.h));
  return 0;
}
