#ifndef TUMBRIX_TESTS_TEST_WORLD_H
#define TUMBRIX_TESTS_TEST_WORLD_H

#include <gtest/gtest.h>

#include "fake_glut.h"
#include "world.h"

/// Starts every test from the world of program start, the clock at 0 and
/// nothing recorded.
class WorldTest : public testing::Test {
 protected:
  void SetUp() override {
    initial_world().restore();
    fake_glut::set_time(0);
    fake_glut::set_step_per_read(0);
    fake_glut::clear_calls();
    fake_glut::reset_counters();
  }
};

#endif  // TUMBRIX_TESTS_TEST_WORLD_H
