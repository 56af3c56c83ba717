// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_TESTS_HOSTED_MAIN_H
#define TUMBRIX_TESTS_HOSTED_MAIN_H

/// The game's main, as every program that runs the game's code other than
/// the game compiles it (cmake/Sources.cmake). Such a program defines main
/// itself: it starts the game with its program name alone, as a desktop
/// would, and keeps the rest of its command line for itself.
int tumbrix_main(int argc, char** argv);

#endif  // TUMBRIX_TESTS_HOSTED_MAIN_H
