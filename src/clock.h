// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_CLOCK_H
#define TUMBRIX_CLOCK_H

// The clock the balls read, in whole milliseconds since glutInit, as an int
// that wraps as GLUT's does. It is GLUT's elapsed time, except while it is
// held at one millisecond:
//
// - a tick runs at its own millisecond: the idle callback makes up for every
//   millisecond it came late by one tick each, the clock held at each;
// - every input (a press, a motion, a release, a key) is handled at one
//   reading of the clock: the ticks owed up to that reading run first, and
//   the clock stays held at it while the input's effects run, so that a shot
//   stamps the cue ball with the millisecond its release came at, however
//   long the callback takes or the process is kept from running.
//
// GLUT's clock moves while a callback runs; nothing in the game reads it but
// through the hold, and the hold is read once per input or tick.
//
// The int wraps after 2^31 ms (about 24.9 days) to a negative reading, and
// after 2^32 ms back to 0. Spans between readings are taken here, modulo
// 2^32, and nowhere else: exact at any uptime and right across the wrap.

#include <cstdint>

/// Returns the milliseconds from the reading from to the reading to, modulo
/// 2^32: to - from as a clock counts it, whichever way the int has wrapped
/// between them.
inline std::uint32_t clock_span(int from, int to) {
  return static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from);
}

/// Returns the span from the reading from to the reading to as a signed
/// number of milliseconds: negative when to lies before from. Readings more
/// than 2^31 - 1 ms apart come out the other way round.
inline std::int32_t clock_offset(int from, int to) {
  return static_cast<std::int32_t>(clock_span(from, to));
}

/// Returns the reading span milliseconds after the reading from, modulo 2^32
/// (a span of 2^32 - n is n milliseconds before it).
inline int clock_after(int from, std::uint32_t span) {
  return static_cast<int>(static_cast<std::uint32_t>(from) + span);
}

/// Returns the held millisecond while one is held, else GLUT's reading.
int clock_now();

/// Returns GLUT's reading, whatever is held.
int clock_reading();

/// Holds the clock at ms: clock_now() returns ms until clock_release().
void clock_hold(int ms);

/// Lets the clock follow GLUT's reading again.
void clock_release();

#endif  // TUMBRIX_CLOCK_H
