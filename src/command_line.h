// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_COMMAND_LINE_H
#define TUMBRIX_COMMAND_LINE_H

// The game's command line, judged whole before any display is opened: the
// game answers -h, --help and --version, takes its own options out, judges
// -geometry itself and takes it out too, and refuses anything that is not
// one of GLUT's own options, which glutInit then takes (and opens the
// display).

#include <cstdio>

/// For the command line as main received it: with -h or --help among its
/// arguments prints the usage to out, with --version the version (whichever
/// comes first), and returns 0, the status to end with; else returns -1.
int answer_help_or_version(int argc, char** argv, std::FILE* out = stdout);

/// What the game's own options ask for: a record to write, to replay or to
/// check.
struct SessionOptions {
  const char* record = nullptr;  // --record FILE
  const char* replay = nullptr;  // --replay FILE
  const char* check = nullptr;   // --check FILE
};

/// Takes --record FILE, --replay FILE and --check FILE (also as
/// --record=FILE) out of the command line as main received it, before
/// glutInit, leaving GLUT's own options and their values as they are. Fills
/// in out and returns -1; or, for an option without its file, one given
/// twice, or two of them given, prints one line and the usage's first line
/// to err and returns 2.
int take_session_options(int& argc, char** argv, SessionOptions& out,
                         std::FILE* err = stderr);

/// The window's size and place, in pixels, as -geometry gives them (X's
/// geometry syntax): what it leaves out keeps the value the caller put in.
struct WindowGeometry {
  int width, height;
  /// From the screen's left and top edges; with from_right, from its right
  /// edge to the window's right edge; with from_bottom, likewise from the
  /// bottom.
  int x, y;
  bool from_right, from_bottom;

  /// The window's left and top edges on a screen of that size; never off
  /// the screen's left or top.
  int left(int screen_width) const;
  int top(int screen_height) const;
};

/// The largest size or place that -geometry takes: X's coordinates are 16
/// bits, signed.
constexpr int kMaxGeometry = 32767;

/// Reads a -geometry value, [=][W][xH][{+-}X[{+-}Y]] with at least one part
/// and each number from 0 to kMaxGeometry, into out, the sizes at least 1.
/// Returns nullptr, or what is wrong with it (and leaves out as it was).
const char* parse_geometry(const char* text, WindowGeometry& out);

/// For the command line that take_session_options left, before glutInit:
/// leaves GLUT's own options (-display DISPLAY, -iconic, -direct, -indirect,
/// -sync, -gldebug) as they are, takes -geometry out and reads it into
/// geometry, and returns -1. For anything else, an option without its
/// value, or -direct with -indirect, prints one line that names it and the
/// usage's first line to err; for a value that is no geometry, one line
/// saying why; and returns 2, the status to end with.
int take_window_options(int& argc, char** argv, WindowGeometry& geometry,
                        std::FILE* err = stderr);

#endif  // TUMBRIX_COMMAND_LINE_H
