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

/// Returns the held millisecond while one is held, else GLUT's reading.
int clock_now();

/// Returns GLUT's reading, whatever is held.
int clock_reading();

/// Holds the clock at ms: clock_now() returns ms until clock_release().
void clock_hold(int ms);

/// Lets the clock follow GLUT's reading again.
void clock_release();

#endif  // TUMBRIX_CLOCK_H
