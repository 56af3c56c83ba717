// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_TESTS_WORLD_FIXTURE_H
#define TUMBRIX_TESTS_WORLD_FIXTURE_H

// The GoogleTest fixture that starts every test from the world of program
// start.

#include <gtest/gtest.h>

#include "fake_glut.h"
#include "world_state.h"

/// Puts the world back as main left it, the clock at 0, the stand-in's
/// extension list and GL context at their defaults and nothing recorded. Tables
/// of cases call it before each case.
inline void reset_world() {
  initial_world().restore();
  fake_glut::set_time(0);
  fake_glut::set_step_per_read(0);
  fake_glut::set_glx_extensions(
      "GLX_ARB_get_proc_address GLX_EXT_swap_control");
  fake_glut::set_current_context(true, true);
  fake_glut::clear_calls();
  fake_glut::reset_counters();
}

/// Starts every test from reset_world().
class WorldTest : public testing::Test {
 protected:
  void SetUp() override { reset_world(); }
};

#endif  // TUMBRIX_TESTS_WORLD_FIXTURE_H
