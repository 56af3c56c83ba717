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

/// What the game's own options ask for: a record to write or to replay.
struct SessionOptions {
  const char* record = nullptr;  // --record FILE
  const char* replay = nullptr;  // --replay FILE
};

/// Takes --record FILE and --replay FILE (also as --record=FILE) out of the
/// command line as main received it, before glutInit, leaving GLUT's own
/// options and their values as they are. Fills in out and returns -1; or,
/// for an option without its file, one given twice, or both given, prints
/// one line and the usage's first line to err and returns 2.
int take_session_options(int& argc, char** argv, SessionOptions& out,
                         std::FILE* err = stderr);

/// For the command line that glutInit left: when an argument is left, prints
/// one line naming it and the usage's first line to err and returns 2, the
/// status to end with; else returns -1.
int refuse_left_over(int argc, char** argv, std::FILE* err = stderr);

#endif  // TUMBRIX_COMMAND_LINE_H
