// SPDX-License-Identifier: MIT
// The unit tests run inside the game's own main: the stand-in's glutMainLoop
// hands control here once main has opened the window and wired the callbacks.

#include "fake_glut.h"
#include "test_main.h"
#include "world_test.h"

int run_main_loop(int argc, char** argv) {
  initial_world();
  return run_tests_to_the_end(argc, argv);
}
