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
//   5 one tick, idle()
//   6 a left press at (x, y) and a release at (x', y'), 16-bit pixels
//   7 a run of n ticks, the clock moving on 1 ms every m ticks
//
// Floats that are not finite become 0; magnitudes are folded into the
// range where the table's arithmetic stays finite (positions within 1e4
// table units, velocities within 100 units per millisecond). After every
// operation every float of both balls must be finite.

#include <GL/glut.h>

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

int RunProgram(const uint8_t* data, size_t size) {
  reset_world();
  Reader in(data, size);
  while (!in.empty()) {
    const int op = in.Byte() % 8;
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
        idle();
        break;
      case 6: {
        const int x0 = in.U16() - 32768, y0 = in.U16() - 32768;
        const int x1 = in.U16() - 32768, y1 = in.U16() - 32768;
        mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x0, y0);
        mouse(GLUT_LEFT_BUTTON, GLUT_UP, x1, y1);
        break;
      }
      default: {
        const int n = in.Byte(), every = in.Byte() % 8 + 1;
        for (int i = 0; i < n; ++i) {
          if (i % every == 0) fake_glut::advance(1);
          idle();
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
