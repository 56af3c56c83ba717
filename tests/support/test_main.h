// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_TESTS_TEST_MAIN_H
#define TUMBRIX_TESTS_TEST_MAIN_H

// What every GoogleTest runner of ours does once its program is ready.

#include <gtest/gtest.h>

#include <cstdio>

/// Runs the tests the command line picks; returns the status to end with.
/// CTest passes a run only on the line printed here: a test that ends the
/// process early, even with status 0, or a run of no test at all, never
/// prints it.
inline int run_tests_to_the_end(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  if (result == 0 && !GTEST_FLAG_GET(list_tests) &&
      unit.test_to_run_count() > 0 && unit.Passed())
    std::printf("unit tests: %d ran to the end, all passed\n",
                unit.test_to_run_count());
  return result;
}

#endif  // TUMBRIX_TESTS_TEST_MAIN_H
