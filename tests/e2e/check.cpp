// SPDX-License-Identifier: MIT
#include "check.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

namespace e2e {
namespace {

// Check adds to these counts and Summary reads them; they are plain ints, so checks must not run
// on several threads at once.
int passed = 0, failed = 0;

}  // namespace

void Check(bool ok, const std::string& what) {
  std::printf("%s - %s\n", ok ? "ok" : "FAIL", what.c_str());
  // Flushed line by line, so that results already printed survive a later crash even when stdout
  // is a pipe.
  std::fflush(stdout);
  (ok ? passed : failed)++;
}

void Note(const std::string& what) {
  std::printf("# %s\n", what.c_str());
  std::fflush(stdout);
}

// True also when no check has run.
bool Summary() {
  std::printf("e2e: %d passed, %d failed\n", passed, failed);
  return failed == 0;
}

void Sleep(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool WaitFor(const std::function<bool()>& cond, double seconds, int step_ms) {
  using Clock = std::chrono::steady_clock;
  // A steady clock keeps the deadline unmoved when the system's time is set.
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    if (cond()) return true;
    Sleep(step_ms);
  }
  // One last try counts a condition met during the final sleep, and calls cond once even when
  // seconds is 0.
  return cond();
}

std::string TempDir(const char* prefix) {
  std::error_code error;
  const std::filesystem::path tmp = std::filesystem::temp_directory_path(error);
  if (error) return "";
  std::string path = (tmp / prefix).string() + "-XXXXXX";
  // mkdtemp overwrites the six X's in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  return mkdtemp(name.data()) ? std::string(name.data()) : "";
}

}  // namespace e2e
