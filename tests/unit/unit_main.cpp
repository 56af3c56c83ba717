// SPDX-License-Identifier: MIT
// The unit tests run inside the game's own main: the stand-in's glutMainLoop
// hands control here once main has opened the window and wired the callbacks.

#include <gtest/gtest.h>

#include <cstdio>

#include "fake_glut.h"
#include "world_test.h"

int run_main_loop(int argc, char** argv) {
  initial_world();
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // CTest passes a run only on this line: a test that ends the process early,
  // even with status 0, or a run of no test at all, never prints it.
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  if (result == 0 && !GTEST_FLAG_GET(list_tests) &&
      unit.test_to_run_count() > 0 && unit.Passed())
    std::printf("unit tests: %d ran to the end, all passed\n",
                unit.test_to_run_count());
  return result;
}
