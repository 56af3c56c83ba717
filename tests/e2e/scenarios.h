// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_TESTS_E2E_SCENARIOS_H
#define TUMBRIX_TESTS_E2E_SCENARIOS_H

// What the end-to-end driver's scenarios share: starting and ending a game
// for a scenario, the table's square in a window of any size and a first
// frame judged there, and what the scenarios on the display stand-in read
// and measure (the discs it saw last, its swaps, the processor time, a load
// on every core, the trace program's endings). Each topic's scenarios are
// in a file of their own: play.cpp, windows.cpp, pacing.cpp, records.cpp.

#include <sys/types.h>

#include <cmath>
#include <string>
#include <vector>

#include "x_display.h"

namespace e2e {

// ---- The topics --------------------------------------------------------

/// Playing the game as it opens: the first frame and keys, shots, a strike,
/// the corner, a click in the object ball's way (play.cpp).
void Play();
/// The window resized, and opened where -geometry names (windows.cpp).
void Windows();
/// Windows of five sizes on the display stand-in lib, their shots against
/// the trace program trace (windows.cpp).
void WindowSizes(const char* lib, const char* trace);
/// Shots on the display stand-in lib, idle and loaded, against the trace
/// program trace, and on one whose swaps never wait (pacing.cpp).
void SyncedDisplay(const char* lib, const char* trace);
/// Records made and replayed, on the display stand-in lib (records.cpp).
void RecordAndReplay(const char* lib);

// ---- Games -------------------------------------------------------------

/// Starts a game for a scenario, with Launch's env, args and stderr_path;
/// false when it opened no window, which fails a check.
bool Start(Game& g, const char* scenario,
           const std::vector<std::string>& env = {},
           const std::vector<std::string>& args = {},
           const std::string& stderr_path = {});
/// The window's top-left corner on the screen.
void ScreenPlace(Window w, int& x, int& y);
/// Ends a game with q and checks that it exits with status 0.
void CheckQuit(Game& g, const std::string& after);

// The table's square in a window of w by h pixels, from the window's top
// left: the largest that fits, centred, an odd pixel left over going to the
// right or the top.
struct Square {
  int left, top, side;
  explicit Square(int w, int h)
      : left((w - std::min(w, h)) / 2),
        top(h - (h - std::min(w, h)) / 2 - std::min(w, h)),
        side(std::min(w, h)) {}
  // A table position in the window's pixels.
  double X(double x) const {
    return left + (x - kTableMin) / kTableSize * side;
  }
  double Y(double y) const {
    return top + (kTableMin + kTableSize - y) / kTableSize * side;
  }
  bool Inside(int x, int y) const {
    return x >= left && x < left + side && y >= top && y < top + side;
  }
  // A position of the 500-pixel window as it opens, scaled into this one
  // and rounded to the nearest pixel; exact when the side is a multiple of
  // 100.
  int ScaledX(int x) const { return left + (x * side + 250) / kWindowSize; }
  int ScaledY(int y) const { return top + (y * side + 250) / kWindowSize; }
};

/// Judges a first frame in a window of the image's size: the table's square
/// green, centred, the margin #202020, and both balls round discs where
/// they start. Returns the failures, each a check's text.
std::vector<std::string> JudgeFirstFrame(const Image& img);

// ---- The display stand-in and what the scenarios measure ----------------

// A disc the synced display saw in the last frame it swapped: its colour,
// and its centre in table units from the vertices at 0 and 180 degrees (x)
// and at 90 and 270 degrees (y) of the 73 the game draws.
struct Disc {
  float rgba[4] = {0, 0, 0, 0};
  std::vector<double> xs, ys;
  double x() const { return xs.size() == 73 ? (xs[0] + xs[36]) / 2 : NAN; }
  double y() const { return ys.size() == 73 ? (ys[18] + ys[54]) / 2 : NAN; }
  bool Is(float r, float g, float b) const {
    return rgba[0] == r && rgba[1] == g && rgba[2] == b;
  }
};

struct Frame {
  long number = -1;  // swaps the display had made; -1: no frame yet
  std::vector<Disc> discs;
  // Returns the disc of that colour, or null.
  const Disc* Find(float r, float g, float b) const {
    for (const Disc& d : discs)
      if (d.Is(r, g, b)) return &d;
    return nullptr;
  }
};

/// The last frame the display stand-in wrote to path (its discs).
Frame ReadFrame(const std::string& path);

// What the synced display logged: the swap intervals asked for, as "EXT 0",
// and the time of every swap in microseconds of the steady clock.
struct SyncLog {
  std::vector<std::string> intervals;
  std::vector<long> swaps;
};

/// What the display stand-in logged to path.
SyncLog ReadSyncLog(const std::string& path);

// The files a preloaded display stand-in writes (SYNCED_DISPLAY_LOG and
// SYNCED_DISPLAY_FRAME), in a folder of their own in the temporary folder,
// removed when the object goes.
struct DisplayFiles {
  DisplayFiles();
  ~DisplayFiles();
  DisplayFiles(const DisplayFiles&) = delete;
  DisplayFiles& operator=(const DisplayFiles&) = delete;
  // The game's settings for the stand-in lib; waits: whether its swaps wait
  // for a 60 Hz refresh.
  std::vector<std::string> Env(const char* lib, bool waits) const;

  const std::string dir, log, frame;
};

/// The steady clock, in seconds.
double SteadySeconds();

// The processor time the process has used so far, user and system, in
// seconds (/proc/PID/stat); -1 when it cannot be read.
double CpuSeconds(pid_t pid);

// Busy processes, one on every core, for as long as the object lives.
class Load {
 public:
  explicit Load(bool on);
  ~Load();
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;
  long size() const { return static_cast<long>(pids_.size()); }

 private:
  std::vector<pid_t> pids_;
};

// Where the trace program's run with an idle call every millisecond rests
// both balls after the drag (and the trace's further options): cue x, y,
// object x, y; empty when it cannot be run.
std::vector<double> TraceRest(const char* trace, const std::string& drag);

}  // namespace e2e

#endif  // TUMBRIX_TESTS_E2E_SCENARIOS_H
