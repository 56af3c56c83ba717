// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_CLOCK_H
#define TUMBRIX_CLOCK_H

// The clock the balls read, in whole milliseconds since glutInit, as an int
// that wraps as GLUT's does. It is GLUT's elapsed time, except while a tick
// for an earlier millisecond runs: the idle callback makes up for every
// millisecond it came late by one tick each, and holds the clock at that
// millisecond while it runs.

/// Returns the held millisecond while one is held, else GLUT's reading.
int clock_now();

/// Returns GLUT's reading, whatever is held.
int clock_reading();

/// Holds the clock at ms: clock_now() returns ms until clock_release().
void clock_hold(int ms);

/// Lets the clock follow GLUT's reading again.
void clock_release();

#endif  // TUMBRIX_CLOCK_H
