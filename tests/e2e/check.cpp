// SPDX-License-Identifier: MIT
#include "check.h"

#include <chrono>
#include <thread>

namespace e2e {
namespace {

// Totals for the whole run, never reset between scenarios; plain ints, so checks must come from
// one thread.
int passed = 0, failed = 0;

}  // namespace

void Check(bool ok, const std::string& what) {
  std::printf("%s - %s\n", ok ? "ok" : "FAIL", what.c_str());
  // Flushed at once, so the line is out even if the driver hangs or is killed later.
  std::fflush(stdout);
  (ok ? passed : failed)++;
}

void Note(const std::string& what) {
  std::printf("# %s\n", what.c_str());
  std::fflush(stdout);
}

bool Summary() {
  std::printf("e2e: %d passed, %d failed\n", passed, failed);
  return failed == 0;
}

void Sleep(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool WaitFor(const std::function<bool()>& cond, double seconds, int step_ms) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    if (cond()) return true;
    Sleep(step_ms);
  }
  // A last look, so a condition that came true during the final sleep still counts; with seconds
  // at 0, cond is called just here.
  return cond();
}

}  // namespace e2e
