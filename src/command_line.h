// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_COMMAND_LINE_H
#define TUMBRIX_COMMAND_LINE_H

// The game's command line. GLUT takes its own options (-display DISPLAY,
// -iconic, ...) out of it in glutInit, which also opens the display; the
// game itself answers -h, --help and --version before that, so they need no
// display, and refuses whatever GLUT left.

#include <cstdio>

/// For the command line as main received it: with -h or --help among its
/// arguments prints the usage to out, with --version the version (whichever
/// comes first), and returns 0, the status to end with; else returns -1.
int answer_help_or_version(int argc, char** argv, std::FILE* out = stdout);

/// For the command line that glutInit left: when an argument is left, prints
/// one line naming it and the usage's first line to err and returns 2, the
/// status to end with; else returns -1.
int refuse_left_over(int argc, char** argv, std::FILE* err = stderr);

#endif  // TUMBRIX_COMMAND_LINE_H
