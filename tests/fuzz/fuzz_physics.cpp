// SPDX-License-Identifier: MIT
// libFuzzer target over the ball physics and the tick, built with clang and
// UBSan. Each input is a little program run against the real world globals
// and callbacks through the stand-in GLUT, whose clock it drives:
//
//   op byte, then its operands (floats are 4 raw bytes, little-endian)
//   0 place ball k at (x, y), its last good position too
//   1 give ball k the velocity (x, y)
//   2 move the clock on by a 16-bit span of milliseconds shifted left by
//     0 to 15 bits, so that runs reach the clock's wrap at 2^31 and 2^32
//   3 one motion step of ball k
//   4 one contact test, ball k striking the other
//   5 one idle call, idle(): a tick for each millisecond owed
//   6 a left press at (x, y) and a release at (x', y'), 16-bit pixels
//   7 a run of n idle calls, the clock moving on 1 ms every m calls
//   8 a left click at (x, y), 16-bit pixels: a shot of speed 0
//   9 a left drag from (x0, y0) to (x1, y1), then, after a 12-bit span of
//     milliseconds of idle calls at clock jumps of 0 to 40 ms drawn from a
//     seed byte, a click at (x1, y1) or (odd flag byte) a second drag from
//     there to (x2, y2): the second input meets the world the first left
//     moving, where the cue ball may rest while the object ball rolls
//
// Idle calls come as GLUT makes them, only while the game keeps its idle
// callback registered, except in ops 5 and 7, which call idle() directly.
// The game ticks every millisecond it owes, up to the rest: after a clock
// jump of 2^31 ms a fast ball takes millions of ticks. To keep an input's
// run short, the milliseconds owed before a call that ticks them (an idle
// call, a release) are held to what is left of 2^14 ticks an input; the
// older ones are given up as if ticked, so that the next motion step spans
// them all at once.
//
// Floats that are not finite become 0; magnitudes are folded into the
// range where the table's arithmetic stays finite (positions within 1e4
// table units, velocities within 100 units per millisecond). After every
// operation every float of both balls must be finite.

#include <GL/glut.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fake_glut.h"
#include "world.h"

extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv,
                                   int (*callback)(const uint8_t*, size_t));

namespace {

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  float Float(float limit) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= uint32_t(Byte()) << (8 * i);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    if (!std::isfinite(f)) return 0.0f;
    return std::fabs(f) > limit ? std::fmod(f, limit) : f;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

void ExpectFinite(const Ball& b) {
  if (!all_finite(peek(b))) __builtin_trap();
}

// Ticks this input may still run; see the top.
const std::uint32_t kTicksPerInput = 1u << 14;
std::uint32_t ticks_left = kTicksPerInput;

void Ticked(const TickEvents&) {
  if (ticks_left > 0) --ticks_left;
}

// Gives up the milliseconds owed beyond the ticks left.
void Bound() {
  const std::uint32_t reading = static_cast<std::uint32_t>(fake_glut::time());
  const std::uint32_t owed = reading - static_cast<std::uint32_t>(ticked_ms);
  if (owed > ticks_left) ticked_ms = static_cast<int>(reading - ticks_left);
}

void Idle() {
  Bound();
  idle();
}

void Release(int x, int y) {
  Bound();
  mouse(GLUT_LEFT_BUTTON, GLUT_UP, x, y);
}

// A 16-bit pixel of the input, stored with an offset of 32768.
int Pixel(Reader& in) { return in.U16() - 32768; }

void Click(int x, int y) {
  mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y);
  Release(x, y);
}

// Lets ms of the clock pass with idle calls, as GLUT makes them, at clock
// jumps of 0 to 40 ms drawn from the seed.
void Pass(std::uint32_t ms, std::uint32_t seed) {
  const std::uint32_t until =
      static_cast<std::uint32_t>(fake_glut::time()) + ms;
  for (;;) {
    const std::uint32_t left =
        until - static_cast<std::uint32_t>(fake_glut::time());
    if (left == 0) return;
    seed = seed * 1664525u + 1013904223u;  // a linear congruential step
    fake_glut::advance(static_cast<int>(std::min((seed >> 24) % 41u, left)));
    if (fake_glut::callbacks().idle == nullptr) continue;
    Bound();
    fake_glut::callbacks().idle();
  }
}

int RunProgram(const uint8_t* data, size_t size) {
  reset_world();
  ticks_left = kTicksPerInput;
  tick_watch = &Ticked;
  Reader in(data, size);
  while (!in.empty()) {
    const int op = in.Byte() % 10;
    Ball& b = (in.Byte() & 1) ? ball2 : ball;
    Ball& other = &b == &ball ? ball2 : ball;
    switch (op) {
      case 0: {
        const float x = in.Float(1e4f), y = in.Float(1e4f);
        place(b, point2(x, y), point2(x, y), b.vec(), peek(b).a);
        break;
      }
      case 1: {
        const float x = in.Float(100.0f), y = in.Float(100.0f);
        b.set_velocity(vec2(x, y));
        break;
      }
      case 2: {
        const std::uint32_t span = in.U16();
        const std::uint32_t now = static_cast<std::uint32_t>(fake_glut::time());
        fake_glut::set_time(now + (span << (in.Byte() % 16)));
        break;
      }
      case 3:
        b.update();
        break;
      case 4:
        b.update(&other);
        break;
      case 5:
        Idle();
        break;
      case 6: {
        const int x0 = Pixel(in), y0 = Pixel(in);
        const int x1 = Pixel(in), y1 = Pixel(in);
        mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x0, y0);
        Release(x1, y1);
        break;
      }
      case 7: {
        const int n = in.Byte(), every = in.Byte() % 8 + 1;
        for (int i = 0; i < n; ++i) {
          if (i % every == 0) fake_glut::advance(1);
          Idle();
        }
        break;
      }
      case 8: {
        const int x = Pixel(in), y = Pixel(in);
        Click(x, y);
        break;
      }
      default: {
        const int x0 = Pixel(in), y0 = Pixel(in);
        const int x1 = Pixel(in), y1 = Pixel(in);
        const std::uint32_t span = in.U16() % 4096u, seed = in.Byte();
        const bool second_drag = in.Byte() & 1;
        mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x0, y0);
        Release(x1, y1);
        Pass(span, seed);
        if (second_drag) {
          const int x2 = Pixel(in), y2 = Pixel(in);
          mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x1, y1);
          Release(x2, y2);
        } else {
          Click(x1, y1);
        }
      }
    }
    ExpectFinite(ball);
    ExpectFinite(ball2);
  }
  return 0;
}

}  // namespace

int run_main_loop(int argc, char** argv) {
  initial_world();
  return LLVMFuzzerRunDriver(&argc, &argv, RunProgram);
}
