// SPDX-License-Identifier: MIT
// The tests of the units that need nothing of the world but values: a plain
// main, no window, no stand-in.

#include "test_main.h"

int main(int argc, char** argv) { return run_tests_to_the_end(argc, argv); }
