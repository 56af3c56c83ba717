// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_TESTS_TICK_BUDGET_H
#define TUMBRIX_TESTS_TICK_BUDGET_H

// The game's callbacks for a program that moves the clock anywhere it likes
// (the fuzz target), with a bound on the ticks they run. The game ticks
// every millisecond it owes, up to the rest, before each input it takes and
// in each idle call: after a clock jump of 2^31 ms a fast ball takes
// millions of ticks. Each call here first holds the milliseconds owed to
// what is left of the budget; the older ones are given up as if ticked, so
// that the next motion step spans them all at once. Once the budget is
// spent the calls tick nothing.
//
// The budget counts the ticks it sees through tick_watch: a program that
// watches the ticks itself passes each on to tick_budget::ticked.

#include <cstdint>

#include "fake_glut.h"
#include "game.h"

namespace tick_budget {

/// The ticks still allowed.
inline std::uint32_t ticks_left = 0;

/// Counts one tick against the budget (a tick_watch).
inline void ticked(const TickEvents&) {
  if (ticks_left > 0) --ticks_left;
}

/// Allows `ticks` ticks from now on, counted through tick_watch.
inline void start(std::uint32_t ticks) {
  ticks_left = ticks;
  tick_watch = &ticked;
}

/// Gives up the milliseconds owed beyond the ticks left.
inline void bound() {
  const std::uint32_t reading = static_cast<std::uint32_t>(fake_glut::time());
  const std::uint32_t owed = reading - static_cast<std::uint32_t>(ticked_ms);
  if (owed > ticks_left) ticked_ms = static_cast<int>(reading - ticks_left);
}

/// GLUT's callbacks, each after the bound.
inline void mouse(int button, int state, int x, int y) {
  bound();
  ::mouse(button, state, x, y);
}
inline void mousemotion(int x, int y) {
  bound();
  ::mousemotion(x, y);
}
inline void keyboard(unsigned char key, int x, int y) {
  bound();
  ::keyboard(key, x, y);
}
/// The game's own idle callback, whether it is registered or not.
inline void idle() {
  bound();
  ::idle();
}
/// The idle callback registered, as GLUT calls it; none when none is.
inline void glut_idle() {
  if (fake_glut::callbacks().idle == nullptr) return;
  bound();
  fake_glut::callbacks().idle();
}

}  // namespace tick_budget

#endif  // TUMBRIX_TESTS_TICK_BUDGET_H
