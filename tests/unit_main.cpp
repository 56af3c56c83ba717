// The unit tests run inside the game's own main: the stand-in's glutMainLoop
// hands control here once main has opened the window and wired the callbacks.

#include <gtest/gtest.h>

#include "fake_glut.h"
#include "test_world.h"

int run_main_loop(int argc, char** argv) {
  initial_world();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
