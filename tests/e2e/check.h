// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_TESTS_E2E_CHECK_H
#define TUMBRIX_TESTS_E2E_CHECK_H

// The end-to-end driver's check harness: one line per check, a count of
// each outcome, and waits for conditions with deadlines.

#include <cstdio>
#include <functional>
#include <string>

namespace e2e {

/// Prints "ok - what" or "FAIL - what" and counts the outcome.
void Check(bool ok, const std::string& what);
/// Prints "# what": a figure measured on the way, which is not checked.
void Note(const std::string& what);
/// Prints the summary line "e2e: N passed, M failed"; returns whether none
/// failed.
bool Summary();

/// Sleeps for ms milliseconds.
void Sleep(int ms);
/// Polls cond every step_ms until it holds or seconds have passed; returns
/// whether it held.
bool WaitFor(const std::function<bool()>& cond, double seconds,
             int step_ms = 20);

/// Makes a fresh folder named prefix-XXXXXX in the temporary folder (TMPDIR,
/// else the system's); returns its path, or "" when it cannot.
std::string TempDir(const char* prefix);

/// Formats a check's text with its measured figures, all as doubles.
template <typename... Figures>
std::string Fmt(const char* format, Figures... figures) {
  char s[200];
  std::snprintf(s, sizeof s, format, static_cast<double>(figures)...);
  return s;
}

}  // namespace e2e

#endif  // TUMBRIX_TESTS_E2E_CHECK_H
