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
//   6 a left drag from (x, y) to (x', y'), 16-bit pixels
//   7 a run of n idle calls, the clock moving on 1 ms every m calls
//   8 a left click at (x, y), 16-bit pixels: a shot of speed 0
//   9 a left drag from (x0, y0) to (x1, y1), then, after a 12-bit span of
//     milliseconds of idle calls at clock jumps of 0 to 40 ms drawn from a
//     seed byte, a click at (x1, y1) or (odd flag byte) a second drag from
//     there to (x2, y2): the second input meets the world the first left
//     moving, where the cue ball may rest while the object ball rolls
//  10 a motion to (x, y), 16-bit pixels
//  11 a key: the byte, but q, which would end the program, becomes Q
//
// A drag is a press, a motion to where it ends and a release there. Idle
// calls come as GLUT makes them, only while the game keeps its idle
// callback registered, except in ops 5 and 7, which call idle() directly.
// Every call that ticks what is owed (a press, a motion, a key, a release,
// an idle call) goes through tick_budget.h, which holds the whole program to
// 2^14 ticks, so that a clock jump of 2^31 ms costs no more than a short one.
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
#include "tick_budget.h"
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

// Ticks one program may run; see the top.
const std::uint32_t kTicksPerProgram = 1u << 14;

// A 16-bit pixel of the input, stored with an offset of 32768.
int Pixel(Reader& in) { return in.U16() - 32768; }

void Drag(int x0, int y0, int x1, int y1) {
  tick_budget::mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x0, y0);
  tick_budget::mousemotion(x1, y1);
  tick_budget::mouse(GLUT_LEFT_BUTTON, GLUT_UP, x1, y1);
}

void Click(int x, int y) {
  tick_budget::mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y);
  tick_budget::mouse(GLUT_LEFT_BUTTON, GLUT_UP, x, y);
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
    tick_budget::glut_idle();
  }
}

int RunProgram(const uint8_t* data, size_t size) {
  reset_world();
  tick_budget::start(kTicksPerProgram);
  Reader in(data, size);
  while (!in.empty()) {
    const int op = in.Byte() % 12;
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
        tick_budget::idle();
        break;
      case 6: {
        const int x0 = Pixel(in), y0 = Pixel(in);
        const int x1 = Pixel(in), y1 = Pixel(in);
        Drag(x0, y0, x1, y1);
        break;
      }
      case 7: {
        const int n = in.Byte(), every = in.Byte() % 8 + 1;
        for (int i = 0; i < n; ++i) {
          if (i % every == 0) fake_glut::advance(1);
          tick_budget::idle();
        }
        break;
      }
      case 8: {
        const int x = Pixel(in), y = Pixel(in);
        Click(x, y);
        break;
      }
      case 9: {
        const int x0 = Pixel(in), y0 = Pixel(in);
        const int x1 = Pixel(in), y1 = Pixel(in);
        const std::uint32_t span = in.U16() % 4096u, seed = in.Byte();
        const bool second_drag = in.Byte() & 1;
        Drag(x0, y0, x1, y1);
        Pass(span, seed);
        if (second_drag) {
          const int x2 = Pixel(in), y2 = Pixel(in);
          Drag(x1, y1, x2, y2);
        } else {
          Click(x1, y1);
        }
        break;
      }
      case 10: {
        const int x = Pixel(in), y = Pixel(in);
        tick_budget::mousemotion(x, y);
        break;
      }
      default: {
        const unsigned char key = in.Byte();
        tick_budget::keyboard(key == 'q' ? 'Q' : key, 0, 0);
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
