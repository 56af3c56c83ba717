// SPDX-License-Identifier: MIT
#include "clock.h"

#include <GL/glut.h>

namespace {

// Answers clock reads from a flag and a stored millisecond, which clock_hold sets together and
// clock_release merely switches off.
bool held = false;
int held_ms = 0;

}  // namespace

int clock_now() { return held ? held_ms : clock_reading(); }

int clock_reading() { return glutGet(GLUT_ELAPSED_TIME); }

void clock_hold(int ms) {
  held = true;
  held_ms = ms;
}

void clock_release() { held = false; }
