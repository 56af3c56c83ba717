// SPDX-License-Identifier: MIT
// End-to-end driver: runs the real game on the X display in $DISPLAY, plays
// it with real pointer and key events (XTest) and judges its window and its
// pixels. This file holds the scenarios; check.h the harness, x_display.h the
// X helpers.
//
//   e2e_driver PATH_TO_TUMBRIX
//   e2e_driver --synced SYNCED_DISPLAY_SO TRACE PATH_TO_TUMBRIX
//   e2e_driver --windows SYNCED_DISPLAY_SO TRACE PATH_TO_TUMBRIX
//   e2e_driver --screenshot OUT.ppm PATH_TO_TUMBRIX
//
// Every wait is for a condition with a generous deadline, and no check asks
// for a speed: each holds beside a busy process on every core. The game
// ticks every millisecond however late it comes to it, so where a shot ends
// does not depend on the machine's pace; --synced checks that on a display
// that holds swaps to 60 Hz, idle and loaded, against the trace program's
// run with a tick every millisecond, and what the game uses at rest.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "check.h"
#include "x_display.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Starts a game for a scenario; false when it opened no window.
bool Start(Game& g, const char* scenario) {
  g = Launch();
  if (g.win) return true;
  Check(false, std::string("the game starts for ") + scenario);
  Kill(g);
  return false;
}

// The window's top-left corner on the screen.
void ScreenPlace(Window w, int& x, int& y) {
  Window child;
  x = y = -1;
  XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
}

// Ends a game with q and checks that it exits with status 0.
void CheckQuit(Game& g, const std::string& after) {
  Check(Quit(g), "q ends the game with status 0" + after);
}

void FirstFrameAndKeys() {
  Game g = Launch();
  Check(g.win != 0, "the game opens a window titled \"Tumbrix\"");
  if (!g.win) return Kill(g);
  const XWindowAttributes a = Attributes(g.win);
  int sx, sy;
  ScreenPlace(g.win, sx, sy);
  Check(a.width == kWindowSize && a.height == kWindowSize,
        Fmt("the window is 500 by 500 (%g by %g)", a.width, a.height));
  Check(sx == 0 && sy == 0,
        Fmt("the window is at the top-left (%g, %g)", sx, sy));
  Check(WindowClass(g.win) == "tumbrix/Tumbrix",
        "the window's WM_CLASS is tumbrix, Tumbrix (" + WindowClass(g.win) +
            "), as the desktop entry names it");

  const Image img = Grab(g.win);
  long wrong_table = 0, wrong_white = 0, wrong_red = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const double dw = std::hypot(x + 0.5 - kCueStartX, y + 0.5 - kCueStartY);
      const double dr = std::hypot(x + 0.5 - kCentre, y + 0.5 - kCentre);
      const unsigned c = img.at(x, y);
      // Two pixels either side of the rim are left out: the outline of 73
      // vertices is not quite a circle.
      if (dw < kBallRadius - 2 && !IsWhite(c)) ++wrong_white;
      if (dr < kBallRadius - 2 && !IsRed(c)) ++wrong_red;
      if (dw > kBallRadius + 2 && dr > kBallRadius + 2 && !IsTable(c))
        ++wrong_table;
    }
  Check(wrong_table == 0,
        Fmt("outside the discs the table is green (0, 0.7, 0), no aim line "
            "(%g wrong pixels)",
            wrong_table));
  Check(wrong_white == 0,
        Fmt("a white disc of radius 25 px sits 125 px from the left and "
            "bottom (%g wrong)",
            wrong_white));
  Check(wrong_red == 0,
        Fmt("a red disc of radius 25 px sits at the centre (%g wrong)",
            wrong_red));
  const Blob white = Centroid(img, IsWhite), red = Centroid(img, IsRed);
  const double disc = M_PI * kBallRadius * kBallRadius;  // 1963 pixels
  Check(std::abs(white.x - kCueStartX) < 1 &&
            std::abs(white.y - kCueStartY) < 1 && std::abs(white.n - disc) < 60,
        Fmt("the white disc is centred at (125, 375) from the top-left "
            "(%.1f, %.1f)",
            white.x, white.y));
  Check(
      std::abs(red.x - kCentre) < 1 && std::abs(red.y - kCentre) < 1,
      Fmt("the red disc is centred in the window (%.1f, %.1f)", red.x, red.y));

  Focus(g);
  Key(XK_q, true);
  Sleep(700);
  Check(Alive(g), "Q leaves the game running");
  CheckQuit(g, "");
}

void AimAndShoot() {
  Game g;
  if (!Start(g, "the shot")) return;
  // Drag left by 100 pixels and hold the button.
  const int drag = 100;
  PressAndDrag(kCentre, kCentre, kCentre - drag, kCentre);
  // The line runs from the cue ball's centre to 100 px left of it: white
  // within three rows of the centre's row from its far end to the rim,
  // and nothing white just beyond either end.
  bool line = WaitFor(
      [&] {
        const Image img = Grab(g.win);
        for (int x = kCueStartX - drag + 5; x <= kCueStartX - kBallRadius - 5;
             ++x) {
          bool any = false;
          for (int y = kCueStartY - 3; y <= kCueStartY + 3; ++y)
            any = any || IsWhite(img.at(x, y));
          if (!any) return false;
        }
        return !IsWhite(img.at(kCueStartX - drag - 5, kCueStartY)) &&
               !IsWhite(img.at(kCueStartX + kBallRadius + 10, kCueStartY));
      },
      20);
  Check(line,
        "while the button is held, a white aim line runs from the cue "
        "ball's centre along the drag, 100 px to the left");
  Button(false);  // the shot: (0.4, 0), against the drag

  Image rest;
  bool moved = false;
  double first_x = -50;
  const bool still = WaitStill(g.win, rest, 60, [&](const Image& img) {
    if (moved) return;
    moved = !IsWhite(img.at(kCueStartX, kCueStartY));
    if (moved) first_x = TableX(Centroid(img, IsWhite).x);
  });
  Check(moved && still, "the cue ball leaves and comes to rest");
  const Blob white = Centroid(rest, IsWhite);
  const double x = TableX(white.x), y = TableY(white.y);
  // Where exactly it rests the synced scenarios check against the trace;
  // here, that the shot keeps to its line: it has no y component.
  Check(first_x > -50 && x > -90 && x < 90 && std::abs(y + 50) < 1.5,
        Fmt("it leaves toward +x (first seen at x = %.1f) and rests on the "
            "table on its line y = -50: (%.2f, %.2f)",
            first_x, x, y));
  const Blob red = Centroid(rest, IsRed);
  Check(std::abs(red.x - kCentre) < 1 && std::abs(red.y - kCentre) < 1,
        "the object ball was not touched");
  // Wherever the cue ball rests, a line left behind would reach 100 px from
  // its centre; with none, every white pixel is the disc's own.
  double farthest = 0;
  for (int py = 0; py < rest.height; ++py)
    for (int px = 0; px < rest.width; ++px)
      if (IsWhite(rest.at(px, py)))
        farthest = std::fmax(
            farthest, std::hypot(px + 0.5 - white.x, py + 0.5 - white.y));
  Check(white.n > 0 && farthest < kBallRadius + 2,
        Fmt("the aim line is gone after the release: every white pixel lies "
            "within the resting cue ball (the farthest %.1f px from its "
            "centre)",
            farthest));
  CheckQuit(g, " after a shot");
}

void StrikeTheObjectBall() {
  Game g;
  if (!Start(g, "the strike")) return;
  // Drag 50 px left and 50 px down: the shot (0.2, 0.2) at the centre.
  PressAndDrag(kCentre, kCentre, kCentre - 50, kCentre + 50);
  Sleep(100);
  Button(false);
  Image rest;
  bool red_moving = false;
  const bool still = WaitStill(g.win, rest, 60, [&](const Image& img) {
    const Blob red = Centroid(img, IsRed);
    red_moving = red_moving || std::hypot(red.x - kCentre, red.y - kCentre) > 3;
  });
  Check(red_moving, "the object ball is seen moving");
  Check(still, "both balls come to rest");
  const Blob red = Centroid(rest, IsRed), white = Centroid(rest, IsWhite);
  const double rx = TableX(red.x), ry = TableY(red.y);
  // A head-on strike along the diagonal: both balls stay on it, whatever the
  // step lengths; how far they go is the unit tests' business.
  Check(rx > 2 && ry > 2 && std::abs(rx - ry) < 3,
        Fmt("the object ball rests up and to the right of the centre, on the "
            "diagonal (%.1f, %.1f)",
            rx, ry));
  const double wx = TableX(white.x), wy = TableY(white.y);
  Check(wx < 0 && wy < 0 && std::abs(wx - wy) < 3,
        Fmt("the cue ball came back down and to the left along it (%.1f, %.1f)",
            wx, wy));
  CheckQuit(g, " after a strike");
}

// A shot straight down the diagonal into the lower-left corner: the centre
// crosses both walls in the same step, turns from the bottom first and then
// from the left, and comes back up the diagonal. A ball turned from a wall it
// did not cross would stand pinned in the corner until it rested there.
void LeaveTheCorner() {
  Game g;
  if (!Start(g, "the corner")) return;
  // Drag 44 px right and 44 px down: the shot (-0.176, -0.176).
  PressAndDrag(452, 359, 496, 315);
  Sleep(100);
  Button(false);
  Image rest;
  bool moved = false;
  const bool still = WaitStill(g.win, rest, 60, [&](const Image& img) {
    moved = moved || !IsWhite(img.at(kCueStartX, kCueStartY));
  });
  Check(moved && still, "the cue ball leaves for the corner and comes to rest");
  const Blob white = Centroid(rest, IsWhite);
  const double x = TableX(white.x), y = TableY(white.y);
  Check(x > -70 && y > -70 && std::abs(x - y) < 3,
        Fmt("it comes back out of the corner along the diagonal and rests "
            "more than 20 units clear of both walls: (%.1f, %.1f)",
            x, y));
  const Blob red = Centroid(rest, IsRed);
  Check(std::abs(red.x - kCentre) < 1 && std::abs(red.y - kCentre) < 1,
        "the object ball was not touched");
  CheckQuit(g, " after the corner");
}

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

bool IsMargin(unsigned c) { return c == 0x202020; }

// Judges a first frame in a window of the image's size: the table's square
// green, centred, the margin #202020, and both balls round discs where
// they start. Returns the failures, each a check's text.
std::vector<std::string> JudgeFirstFrame(const Image& img) {
  const Square sq(img.width, img.height);
  const double r = kRadius / kTableSize * sq.side;
  const double cx = sq.X(kCueStart), cy = sq.Y(kCueStart);
  const double ox = sq.X(0), oy = sq.Y(0);
  long wrong_margin = 0, wrong_table = 0;
  int min_x = img.width, max_x = -1, min_y = img.height, max_y = -1;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const unsigned c = img.at(x, y);
      if (!sq.Inside(x, y)) {
        wrong_margin += !IsMargin(c);
        continue;
      }
      const double dw = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      const double dr = std::hypot(x + 0.5 - ox, y + 0.5 - oy);
      if (dw > r + 2 && dr > r + 2) wrong_table += !IsTable(c);
      if (IsWhite(c)) {
        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        min_y = std::min(min_y, y), max_y = std::max(max_y, y);
      }
    }
  std::vector<std::string> failed;
  if (wrong_margin)
    failed.push_back(
        Fmt("the margin is #202020 (%g wrong pixels)", wrong_margin));
  if (wrong_table)
    failed.push_back(Fmt("the table is green (%g wrong pixels)", wrong_table));
  const Blob white = Centroid(img, IsWhite), red = Centroid(img, IsRed);
  if (std::hypot(white.x - cx, white.y - cy) > 1 ||
      std::hypot(red.x - ox, red.y - oy) > 1)
    failed.push_back(
        Fmt("the balls start at (%.1f, %.1f) and (%.1f, %.1f), "
            "not (%.1f, %.1f) and (%.1f, %.1f)",
            white.x, white.y, red.x, red.y, cx, cy, ox, oy));
  const int across = max_x - min_x + 1, up = max_y - min_y + 1;
  if (std::abs(across - up) > 1 || std::abs(across - 2 * r) > 2 ||
      std::abs(white.n - M_PI * r * r) > 4 * M_PI * r)
    failed.push_back(
        Fmt("the cue ball is round: %g by %g pixels, %g of them "
            "(a disc of radius %.1f)",
            across, up, white.n, r));
  return failed;
}

void ResizeKeepsTheTableSquare() {
  Game g;
  if (!Start(g, "the resize")) return;
  const int w = 700, h = 400;
  XResizeWindow(dpy, g.win, w, h);
  XSync(dpy, False);
  std::vector<std::string> failed{"no frame of the new size"};
  const bool square = WaitFor(
      [&] {
        const Image img = Grab(g.win);
        if (img.width != w || img.height != h) return false;
        failed = JudgeFirstFrame(img);
        return failed.empty();
      },
      20);
  std::string why;
  for (const std::string& f : failed) why += "; FAILED: " + f;
  Check(square && Alive(g),
        "a window resized to 700 by 400 shows the table as a 400-pixel square "
        "in its middle, the balls round, the margin #202020" +
            why);
  CheckQuit(g, " after a resize");
}

// -geometry as X programs write it, each opening the window it names, its
// first frame drawn: a size alone (at the top left), a place alone (500 by
// 500), both, and places from the right or the bottom edge; without it, 500
// by 500 at the top left. Values that are no geometry are refused before any
// display is opened (game_options.cmake).
void GeometryOpensTheWindowItNames() {
  const int sw = DisplayWidth(dpy, DefaultScreen(dpy));
  const int sh = DisplayHeight(dpy, DefaultScreen(dpy));
  struct Case {
    const char* geometry;  // null: none given
    int w, h, x, y;
  };
  const Case cases[] = {
      {nullptr, 500, 500, 0, 0},
      {"300x200", 300, 200, 0, 0},
      {"+200+200", 500, 500, 200, 200},
      {"+40", 500, 500, 40, 0},
      {"640x360+30+50", 640, 360, 30, 50},
      {"-0-0", 500, 500, sw - 500, sh - 500},
      {"400x300-10+20", 400, 300, sw - 410, 20},
      {"=400x300+10-20", 400, 300, 10, sh - 320},
  };
  for (const Case& c : cases) {
    const std::string named =
        c.geometry ? std::string("-geometry ") + c.geometry : "no -geometry";
    if (c.geometry) game_args = {"-geometry", c.geometry};
    Game g;
    const bool started = Start(g, named.c_str());
    game_args.clear();
    if (!started) continue;
    const XWindowAttributes a = Attributes(g.win);
    int sx, sy;
    ScreenPlace(g.win, sx, sy);
    std::string why;
    for (const std::string& f : JudgeFirstFrame(Grab(g.win))) why += "; " + f;
    Check(a.width == c.w && a.height == c.h && sx == c.x && sy == c.y &&
              why.empty(),
          named +
              Fmt(" opens a %g by %g window at %g, %g on the %g by %g screen "
                  "(%g by %g at %g, %g), its first frame the table",
                  c.w, c.h, c.x, c.y, sw, sh, a.width, a.height, sx, sy) +
              why);
    CheckQuit(g, " with " + named);
  }
}

// A drag, then a click while the object ball runs back into the cue ball
// the click stopped. The drag sends the cue ball up the diagonal into the
// object ball; both then run up and down the diagonal, off the corners and
// into each other, and a click at any moment in the first second stops the
// cue ball in the object ball's way. The object ball strikes it: the two
// part and rest more than 30 units apart, where a cue ball at rest that
// struck instead would stop both dead, touching, about 20 apart.
void ClickIntoTheObjectBallsWay() {
  Game g;
  if (!Start(g, "the click in the object ball's way")) return;
  PressAndDrag(350, 150, 50, 450);  // the shot (1.2, 1.2)
  Button(false);
  const bool struck = WaitFor(
      [&] {
        const Blob red = Centroid(Grab(g.win), IsRed);
        return std::hypot(red.x - kCentre, red.y - kCentre) > 3;
      },
      20, 5);
  Sleep(250);
  Button(true);  // the click, where the drag ended
  Sleep(30);
  Button(false);
  Image rest;
  const bool still = WaitStill(g.win, rest, 60);
  Check(struck && still,
        "the cue ball strikes the object ball, a click stops it, and both "
        "come to rest");
  const Blob white = Centroid(rest, IsWhite), red = Centroid(rest, IsRed);
  const double wx = TableX(white.x), wy = TableY(white.y);
  const double rx = TableX(red.x), ry = TableY(red.y);
  const double apart = std::hypot(rx - wx, ry - wy);
  Check(apart > 30 && wx < rx && std::abs(wx - wy) < 3 && std::abs(rx - ry) < 3,
        Fmt("the object ball strikes the stopped cue ball and both part: "
            "they rest %.1f units apart on the diagonal (more than 30), the "
            "cue ball at (%.1f, %.1f), the object ball at (%.1f, %.1f)",
            apart, wx, wy, rx, ry));
  CheckQuit(g, " after the click in the object ball's way");
}

// ---- The synced display --------------------------------------------------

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

Frame ReadFrame(const std::string& path) {
  Frame frame;
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return frame;
  char line[128];
  while (std::fgets(line, sizeof line, f)) {
    Disc d;
    double x, y;
    if (std::sscanf(line, "frame %ld", &frame.number) == 1) continue;
    if (std::sscanf(line, "disc %f %f %f %f", &d.rgba[0], &d.rgba[1],
                    &d.rgba[2], &d.rgba[3]) == 4)
      frame.discs.push_back(d);
    else if (std::sscanf(line, "V %lf %lf", &x, &y) == 2 &&
             !frame.discs.empty()) {
      frame.discs.back().xs.push_back(x);
      frame.discs.back().ys.push_back(y);
    }
  }
  std::fclose(f);
  return frame;
}

// What the synced display logged: the swap intervals asked for, as "EXT 0",
// and the time of every swap in microseconds of the steady clock.
struct SyncLog {
  std::vector<std::string> intervals;
  std::vector<long> swaps;
};

SyncLog ReadSyncLog(const std::string& path) {
  SyncLog log;
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return log;
  char what[32], which[32];
  long value = 0;
  char line[128];
  while (std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "interval %31s %ld", which, &value) == 2)
      log.intervals.push_back(std::string(which) + " " + std::to_string(value));
    else if (std::sscanf(line, "%31s %ld", what, &value) == 2 &&
             std::strcmp(what, "swap") == 0)
      log.swaps.push_back(value);
  }
  std::fclose(f);
  return log;
}

double SteadySeconds() {
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// The processor time the process has used so far, user and system, in
// seconds (/proc/PID/stat); -1 when it cannot be read.
double CpuSeconds(pid_t pid) {
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return -1;
  char text[1024];
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = '\0';
  // The fields after the command's closing parenthesis, from the state
  // (field 3); utime and stime are fields 14 and 15.
  const char* p = std::strrchr(text, ')');
  unsigned long utime = 0, stime = 0;
  if (!p ||
      std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                  &utime, &stime) != 2)
    return -1;
  return static_cast<double>(utime + stime) /
         static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Busy processes, one on every core, for as long as the object lives.
class Load {
 public:
  explicit Load(bool on) {
    const long cores = on ? sysconf(_SC_NPROCESSORS_ONLN) : 0;
    for (long i = 0; i < cores; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~Load() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  long size() const { return static_cast<long>(pids_.size()); }

 private:
  std::vector<pid_t> pids_;
};

// Where the trace program's run with an idle call every millisecond rests
// both balls after the drag (and the trace's further options): cue x, y,
// object x, y; empty when it cannot be run.
std::vector<double> TraceRest(const char* trace, const std::string& drag) {
  const std::string command = std::string(trace) + " --drag " + drag;
  FILE* p = popen(command.c_str(), "r");
  std::vector<double> rest;
  if (!p) return rest;
  char line[256];
  double v[4];
  while (std::fgets(line, sizeof line, p))
    if (std::sscanf(line, "as floats: %lf %lf %lf %lf", &v[0], &v[1], &v[2],
                    &v[3]) == 4)
      rest.assign(v, v + 4);
  if (pclose(p) != 0) rest.clear();
  return rest;
}

// Damages a patch of the table clear of both balls with black, exposes the
// window and waits for the game to draw the table there again.
bool RepaintsAtRest(const Game& g, const std::string& frame_path) {
  const int x0 = 20, y0 = 20, side = 60;
  const long frames_before = ReadFrame(frame_path).number;
  GC gc = XCreateGC(dpy, g.win, 0, nullptr);
  XSetForeground(dpy, gc, BlackPixel(dpy, DefaultScreen(dpy)));
  XFillRectangle(dpy, g.win, gc, x0, y0, side, side);
  XFreeGC(dpy, gc);
  XSync(dpy, False);
  const auto patch_is = [&](bool (*test)(unsigned)) {
    const Image img = Grab(g.win);
    if (img.width < x0 + side || img.height < y0 + side) return false;
    for (int y = y0; y < y0 + side; y += 4)
      for (int x = x0; x < x0 + side; x += 4)
        if (!test(img.at(x, y))) return false;
    return true;
  };
  const bool damaged = patch_is([](unsigned c) { return (c & 0xffffff) == 0; });
  XClearArea(dpy, g.win, 0, 0, 0, 0, True);  // an Expose, the whole window
  XFlush(dpy);
  const bool repainted = WaitFor(
      [&] {
        return ReadFrame(frame_path).number > frames_before &&
               patch_is(IsTable);
      },
      30);
  return damaged && repainted;
}

// A drag that bounces both balls off walls and strikes the object ball, on
// a display that holds swaps to 60 Hz, with or without a busy process on
// every core: both balls rest where the trace rests them to a hundredth of
// a unit; at rest the game uses next to no processor time and still draws
// the table when exposed; it asks for no swap interval.
void ShotOnSyncedDisplay(const char* lib, const char* trace, bool loaded) {
  const char* drag = "300,200,150,320";
  const std::vector<double> want = TraceRest(trace, drag);
  Check(want.size() == 4,
        std::string("the trace program gives where the drag ") + drag +
            " rests both balls");
  if (want.size() != 4) return;

  char log_path[] = "/tmp/tumbrix-synced-log-XXXXXX";
  char frame_path[] = "/tmp/tumbrix-synced-frame-XXXXXX";
  const int log_fd = mkstemp(log_path), frame_fd = mkstemp(frame_path);
  if (log_fd >= 0) close(log_fd);
  if (frame_fd >= 0) close(frame_fd);
  std::remove(frame_path);  // no frame until the game swaps one
  game_env = {std::string("LD_PRELOAD=") + lib, "SYNCED_DISPLAY_HZ=60",
              std::string("SYNCED_DISPLAY_LOG=") + log_path,
              std::string("SYNCED_DISPLAY_FRAME=") + frame_path};
  const Load load(loaded);
  const std::string where =
      loaded ? Fmt("on a 60 Hz display beside %g busy processes", load.size())
             : "on a 60 Hz display";
  Game g;
  if (Start(g, where.c_str())) {
    PressAndDrag(300, 200, 150, 320);
    Button(false);
    const double released = SteadySeconds();
    const double cpu_released = CpuSeconds(g.pid);
    const long released_us = static_cast<long>(released * 1e6);
    // The last moment the frame changed, and the processor time by then.
    Image previous;
    double changed = released, cpu_changed = cpu_released;
    const auto seen = [&](const Image& img) {
      if (img == previous) return;
      previous = img;
      changed = SteadySeconds();
      cpu_changed = CpuSeconds(g.pid);
    };
    Image rest;
    const bool still = WaitStill(g.win, rest, 120, seen);
    Check(still, "the shot ends at rest " + where);
    Note(Fmt("while the balls moved (%.1f s) the game used %.0f %% of a core",
             changed - released,
             100 * (cpu_changed - cpu_released) / (changed - released)));

    const double cpu_rest = CpuSeconds(g.pid);
    Sleep(3000);
    const double rest_used = CpuSeconds(g.pid) - cpu_rest;
    Check(cpu_rest >= 0 && rest_used <= 0.15,
          Fmt("at rest the game uses next to no processor time: %.2f s in "
              "3 s (at most 0.15)",
              rest_used));

    Check(RepaintsAtRest(g, frame_path),
          "at rest, exposed, the game draws the table again " + where);
    const Frame frame = ReadFrame(frame_path);
    const Disc* white = frame.Find(1, 1, 1);
    const Disc* red = frame.Find(1, 0, 0);
    const double got[4] = {white ? white->x() : NAN, white ? white->y() : NAN,
                           red ? red->x() : NAN, red ? red->y() : NAN};
    double off = 0;
    for (int i = 0; i < 4; ++i)
      off = std::fmax(
          off, std::isnan(got[i]) ? INFINITY : std::abs(got[i] - want[i]));
    Check(off < 0.01,
          Fmt("both balls rest where the trace's tick every millisecond "
              "rests them, to %.5f units (within 0.01): the cue ball at "
              "(%.4f, %.4f), the object ball at (%.4f, %.4f)",
              off, got[0], got[1], got[2], got[3]) +
              " " + where);

    const SyncLog log = ReadSyncLog(log_path);
    Check(log.intervals == std::vector<std::string>{"EXT 1"},
          "the game asks the display for a swap interval of 1, once, through "
          "GLX_EXT_swap_control (" +
              std::to_string(log.intervals.size()) + " requests)");
    long frames = 0;
    for (long t : log.swaps)
      if (t >= released_us + 200000 && t < released_us + 1200000) ++frames;
    Check(frames <= 62, Fmt("the display holds the swaps to its refresh (%g "
                            "frames in one second)",
                            frames));
    CheckQuit(g, " " + where);
  }
  game_env.clear();
  std::remove(log_path);
  std::remove(frame_path);
}

// The files a preloaded display stand-in writes (SYNCED_DISPLAY_LOG and
// SYNCED_DISPLAY_FRAME), removed when the object goes.
struct DisplayFiles {
  char log[40] = "/tmp/tumbrix-display-log-XXXXXX";
  char frame[40] = "/tmp/tumbrix-display-frame-XXXXXX";
  DisplayFiles() {
    const int log_fd = mkstemp(log), frame_fd = mkstemp(frame);
    if (log_fd >= 0) close(log_fd);
    if (frame_fd >= 0) close(frame_fd);
    std::remove(frame);  // no frame until the game swaps one
  }
  ~DisplayFiles() {
    std::remove(log);
    std::remove(frame);
  }
  // The game's settings for the stand-in lib; waits: whether its swaps wait
  // for a 60 Hz refresh.
  std::vector<std::string> Env(const char* lib, bool waits) const {
    return {std::string("LD_PRELOAD=") + lib, "SYNCED_DISPLAY_HZ=60",
            std::string("SYNCED_DISPLAY_WAITS=") + (waits ? "1" : "0"),
            std::string("SYNCED_DISPLAY_LOG=") + log,
            std::string("SYNCED_DISPLAY_FRAME=") + frame};
  }
};

// A shot on a display whose swaps never wait, though it takes the swap
// interval the game asks for: the game paces its frames itself, to the 60
// Hz that the test X server's RandR mode leaves it (no pixel clock). The
// bound is on a count, which holds however busy the machine is.
void ShotOnDisplayThatNeverWaits(const char* lib) {
  const DisplayFiles files;
  game_env = files.Env(lib, false);
  Game g;
  if (Start(g, "on a display whose swaps never wait")) {
    PressAndDrag(300, 200, 150, 320);
    Button(false);
    const double released = SteadySeconds();
    const double cpu_released = CpuSeconds(g.pid);
    Sleep(1500);  // the shot takes 2 s
    const double cpu_used = CpuSeconds(g.pid) - cpu_released;
    const double spent = SteadySeconds() - released;
    Image rest;
    Check(WaitStill(g.win, rest, 120), "the shot ends at rest");
    const SyncLog log = ReadSyncLog(files.log);
    const long released_us = static_cast<long>(released * 1e6);
    long frames = 0;
    for (long t : log.swaps)
      if (t >= released_us + 200000 && t < released_us + 1200000) ++frames;
    Check(frames >= 1 && frames <= 62,
          Fmt("on a display whose swaps never wait the game draws no more "
              "frames than its 60 Hz refresh: %g in the second from 0.2 s "
              "after the release (at most 62)",
              frames));
    Note(
        Fmt("while the balls moved (%.1f s) on the display that never waits "
            "the game used %.0f %% of a core",
            spent, 100 * cpu_used / spent));
    CheckQuit(g, " on a display whose swaps never wait");
  }
  game_env.clear();
}

void SyncedDisplay(const char* lib, const char* trace) {
  ShotOnSyncedDisplay(lib, trace, false);
  ShotOnSyncedDisplay(lib, trace, true);
  ShotOnDisplayThatNeverWaits(lib);
}

// A window of w by h pixels at (x0, y0), opened with -geometry, on the
// display stand-in that records the discs drawn: the window's size and
// place, its first frame, the aim line of a drag, and where a shot ends
// against the trace's run of the same drag in a window of that size, and,
// where the drag scales exactly, its run at 500 by 500.
void WindowOfSize(const char* lib, const char* trace, int w, int h, int x0,
                  int y0) {
  const std::string size = Fmt("%gx%g", w, h);
  const std::string where = " in a " + size + " window";
  const DisplayFiles files;
  game_env = files.Env(lib, true);
  game_args = {"-geometry", size + Fmt("+%g+%g", x0, y0)};
  Game g;
  const bool started = Start(g, where.c_str());
  game_args.clear();
  if (!started) return;
  const XWindowAttributes a = Attributes(g.win);
  int sx, sy;
  ScreenPlace(g.win, sx, sy);
  Check(a.width == w && a.height == h && sx == x0 && sy == y0,
        Fmt("-geometry %gx%g+%g+%g opens the window at that size and place "
            "(%g by %g at %g, %g)",
            w, h, x0, y0, a.width, a.height, sx, sy));
  std::string why;
  for (const std::string& f : JudgeFirstFrame(Grab(g.win))) why += "; " + f;
  Check(why.empty(),
        "the first frame: the table square and centred, the "
        "margin #202020, the balls round" +
            where + why);

  // The drag of the synced scenarios, scaled into the window, by way of a
  // point whose aim line stays on the table.
  const Square sq(w, h);
  const int press[2] = {sq.ScaledX(300), sq.ScaledY(200)};
  const int aim[2] = {sq.ScaledX(400), sq.ScaledY(150)};
  const int end[2] = {sq.ScaledX(150), sq.ScaledY(320)};
  PressAndDrag(x0 + press[0], y0 + press[1], x0 + aim[0], y0 + aim[1]);
  // The aim line's far end: the white pixel farthest from the cue ball's
  // centre lies at the centre plus the drag.
  const double cx = sq.X(kCueStart), cy = sq.Y(kCueStart);
  const double want_x = cx + aim[0] - press[0], want_y = cy + aim[1] - press[1];
  double far_x = 0, far_y = 0;
  const bool line = WaitFor(
      [&] {
        const Image img = Grab(g.win);
        double farthest = 0;
        for (int y = 0; y < img.height; ++y)
          for (int x = 0; x < img.width; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (IsWhite(img.at(x, y)) && d > farthest) {
              farthest = d;
              far_x = x + 0.5, far_y = y + 0.5;
            }
          }
        return std::hypot(far_x - want_x, far_y - want_y) < 2;
      },
      20);
  Check(line, Fmt("the aim line ends at the cue ball's centre plus the drag, "
                  "(%.1f, %.1f), within 2 pixels: (%.1f, %.1f)",
                  want_x, want_y, far_x, far_y) +
                  where);
  MoveTo(x0 + end[0], y0 + end[1]);
  Sleep(50);
  Button(false);

  const std::string drag =
      Fmt("%g,%g,%g,%g", press[0], press[1], end[0], end[1]);
  const std::vector<double> want = TraceRest(trace, drag + " --window " + size);
  Image rest;
  const bool still = WaitStill(g.win, rest, 120);
  const Frame frame = ReadFrame(files.frame);
  const Disc* white = frame.Find(1, 1, 1);
  const Disc* red = frame.Find(1, 0, 0);
  const double got[4] = {white ? white->x() : NAN, white ? white->y() : NAN,
                         red ? red->x() : NAN, red ? red->y() : NAN};
  double off = want.size() == 4 ? 0 : INFINITY;
  for (int i = 0; i < 4 && want.size() == 4; ++i)
    off = std::fmax(off,
                    std::isnan(got[i]) ? INFINITY : std::abs(got[i] - want[i]));
  Check(still && off < 0.01,
        Fmt("the shot of the drag (%g, %g) to (%g, %g) ends where the trace "
            "ends it in a window of that size, to %.5f units: the cue ball at "
            "(%.4f, %.4f), the object ball at (%.4f, %.4f)",
            press[0], press[1], end[0], end[1], off, got[0], got[1], got[2],
            got[3]) +
            where);
  if (sq.side % 100 == 0) {
    Check(
        want == TraceRest(trace, "300,200,150,320"),
        "scaled exactly, the drag ends in the trace as at 500 by 500" + where);
  }
  CheckQuit(g, where);
  game_env.clear();
}

void WindowSizes(const char* lib, const char* trace) {
  struct Size {
    int w, h, x, y;
  };
  for (const Size& s :
       {Size{500, 500, 0, 0}, Size{1000, 500, 0, 0}, Size{500, 1000, 0, 0},
        Size{800, 800, 0, 0}, Size{317, 611, 37, 23}})
    WindowOfSize(lib, trace, s.w, s.h, s.x, s.y);
}

// ---- Records and replays ------------------------------------------------

std::string ReadText(const std::string& path) {
  std::string text;
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    text.append(buffer, n);
  std::fclose(f);
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t p = 0;
  while (p < text.size()) {
    const size_t eol = text.find('\n', p);
    if (eol == std::string::npos) break;
    lines.push_back(text.substr(p, eol - p));
    p = eol + 1;
  }
  return lines;
}

// The record's text with every input line from the n-th on (and the end) a
// millisecond later.
std::string LaterFrom(const std::string& text, size_t n) {
  std::string out;
  size_t input = 0;
  for (const std::string& line : Lines(text)) {
    const bool timed = !line.empty() && line[0] >= '0' && line[0] <= '9';
    const bool end = line.compare(0, 4, "end ") == 0;
    if ((timed && input++ >= n) || end) {
      const size_t at = end ? 4 : 0;
      const size_t space = line.find(' ', at);
      const unsigned long ms = std::stoul(line.substr(at, space - at));
      out += line.substr(0, at) + std::to_string(ms + 1) + line.substr(space);
    } else {
      out += line;
    }
    out += '\n';
  }
  return out;
}

// The folder path is in.
std::string Dir(const std::string& path) {
  return path.substr(0, path.rfind('/'));
}

bool WriteText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

// The discs of the last frame a game swapped on the synced display, as text.
std::string LastDiscs(const std::string& frame_path) {
  const std::string text = ReadText(frame_path);
  const size_t at = text.find('\n');
  return at == std::string::npos ? "" : text.substr(at + 1);
}

// What a player's file holds before a game is recorded into it.
const char kPlayersOwn[] =
    "the player's own, kept until a record replaces it\n";

// The names in the folder dir, "." and ".." left out, sorted.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Ends a record into rec, a file the player had, with the way out given and
// checks that rec held what it did until then and is complete after: its
// last line the end line, and nothing left beside it.
bool CompleteAfter(const char* how, const std::function<void(Game&)>& end,
                   const std::string& rec) {
  WriteText(rec, kPlayersOwn);
  const std::vector<std::string> before = Names(Dir(rec));
  game_args = {"--record", rec};
  Game g;
  if (!Start(g, how)) return false;
  PressAndDrag(kCentre, kCentre, kCentre - 60, kCentre + 40);
  Button(false);
  Sleep(300);  // the balls still move
  const bool kept = ReadText(rec) == kPlayersOwn;
  end(g);
  const bool gone = WaitExit(g, 20) != -2 && !Alive(g);
  Kill(g);
  const std::string text = ReadText(rec);
  const std::vector<std::string> lines = Lines(text);
  const bool complete = gone && lines.size() >= 6 &&
                        lines.back().compare(0, 4, "end ") == 0 &&
                        text.back() == '\n' && Names(Dir(rec)) == before;
  Check(kept && complete,
        std::string("a record ended by ") + how +
            " leaves the player's file as it was while it plays, then puts "
            "the complete record in its place, nothing beside it");
  return kept && complete;
}

// A game killed outright leaves the player's file as it was, and its
// unfinished record beside it (rec.XXXXXX), the table and the inputs so far.
void KilledOutright(const std::string& rec) {
  WriteText(rec, kPlayersOwn);
  const std::string dir = Dir(rec), name = rec.substr(dir.size() + 1);
  game_args = {"--record", rec};
  Game g;
  if (!Start(g, "SIGKILL")) return;
  PressAndDrag(kCentre, kCentre, kCentre - 60, kCentre + 40);
  Button(false);
  Sleep(300);
  Kill(g);
  std::string partial;
  for (const std::string& n : Names(dir))
    if (n.size() == name.size() + 7 &&
        n.compare(0, name.size() + 1, name + ".") == 0)
      partial = dir + "/" + n;
  const std::vector<std::string> lines = Lines(ReadText(partial));
  Check(ReadText(rec) == kPlayersOwn && !partial.empty() && lines.size() >= 5 &&
            lines[0] == "tumbrix-record 1" &&
            lines[3].find(" press left ") != std::string::npos,
        Fmt("a game killed outright leaves the player's file as it was and "
            "the unfinished record beside it (%g lines)",
            lines.size()));
  if (!partial.empty()) std::remove(partial.c_str());
}

// A record whose writes fail once the game has started (the file may grow no
// more) says so at once in one line, the game goes on, q ends it with status
// 1, and the player's file is as it was.
void WritesThatFail(const std::string& rec, const std::string& err) {
  WriteText(rec, kPlayersOwn);
  const std::vector<std::string> before = Names(Dir(rec));
  game_args = {"--record", rec};
  game_stderr = err;
  // The first line and the table (about 220 bytes) fit, the drag does not.
  struct rlimit was;
  getrlimit(RLIMIT_FSIZE, &was);
  struct rlimit small = was;
  small.rlim_cur = 300;
  setrlimit(RLIMIT_FSIZE, &small);
  Game g = Launch();
  setrlimit(RLIMIT_FSIZE, &was);
  game_stderr.clear();
  if (!g.win) {
    Kill(g);
    return Check(false, "the game starts for a record that cannot grow");
  }
  PressAndDrag(kCentre, kCentre, kCentre - 60, kCentre + 40);
  Button(false);
  const std::string want =
      "tumbrix: " + rec + ": cannot write the record: File too large\n";
  const bool said = WaitFor([&] { return ReadText(err) == want; }, 20);
  const bool alive = Alive(g);
  Focus(g);
  Key(XK_q, false);
  const int status = WaitExit(g, 20);
  Kill(g);
  Check(said && alive && status == 1 && ReadText(err) == want &&
            ReadText(rec) == kPlayersOwn && Names(Dir(rec)) == before,
        Fmt("a record that cannot be written is said at once in one line, "
            "the game goes on, q ends it with status %g (1), the player's "
            "file as it was",
            status) +
            ": " + ReadText(err));
}

// Runs the replay of rec until it exits by itself; returns its status (-1
// when it did not end).
int Replay(const std::string& rec, const std::function<void()>& meanwhile) {
  game_args = {"--replay", rec};
  Game g;
  if (!Start(g, "the replay")) return -1;
  if (meanwhile) meanwhile();
  const int status = WaitExit(g, 120);
  Kill(g);
  return status;
}

// A game recorded as it is played (two drags, the second into moving balls,
// and a click), then replayed: it ends with status 0 and the same last
// frame, also with a drag across the window during the replay; with its
// later inputs a millisecond late it does not match (status 1, one line).
// A record is complete however the game ends.
void RecordAndReplay(const char* lib) {
  char dir_template[] = "/tmp/tumbrix-record-XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (!dir) return Check(false, "a folder for the records");
  const std::string d = dir, rec = d + "/game.rec", late = d + "/late.rec",
                    played = d + "/played.frame",
                    replayed = d + "/replayed.frame", err = d + "/err.txt";
  const auto on_display = [&](const std::string& frame) {
    game_env = {std::string("LD_PRELOAD=") + lib,
                "SYNCED_DISPLAY_FRAME=" + frame};
  };

  on_display(played);
  game_args = {"--record", rec};
  Game g;
  if (Start(g, "the recorded game")) {
    PressAndDrag(kCentre, kCentre, kCentre - 50, kCentre + 50);
    Button(false);  // (0.2, 0.2), into the object ball
    Sleep(400);
    PressAndDrag(300, 300, 380, 330);
    Button(false);  // into the balls while they move
    Sleep(300);
    Button(true);  // a click: the cue ball stops
    Sleep(40);
    Button(false);
    Image rest;
    Check(WaitStill(g.win, rest, 60), "the recorded game comes to rest");
    CheckQuit(g, " and completes the record");
  }
  game_args.clear();
  const std::string text = ReadText(rec);
  // E2E_KEEP_RECORD=FILE keeps a copy of the game played (so the desktop's
  // games of tests/records were made).
  if (const char* keep = std::getenv("E2E_KEEP_RECORD")) WriteText(keep, text);
  const std::vector<std::string> lines = Lines(text);
  size_t releases = 0, motions = 0;
  for (const std::string& line : lines) {
    releases += line.find(" release left ") != std::string::npos;
    motions += line.find(" motion ") != std::string::npos;
  }
  Check(lines.size() > 3 && lines[0] == "tumbrix-record 1" && releases == 3 &&
            motions >= 10 && lines.back().compare(0, 4, "end ") == 0,
        Fmt("the record holds the table, three releases (%g), the drags' "
            "motions (%g) and the end",
            releases, motions));

  size_t table_bytes = 0;
  for (size_t i = 0; i < lines.size() && i < 3; ++i)
    table_bytes += lines[i].size() + 1;
  Note(
      Fmt("the record: %g bytes in %g lines, %g of them the header and the "
          "table, %g the end line",
          text.size(), lines.size(), table_bytes,
          lines.empty() ? 0 : lines.back().size() + 1));
  on_display(replayed);
  Check(Replay(rec, nullptr) == 0,
        "the replay ends by itself with status 0: it ends as recorded");
  const std::string want = LastDiscs(played);
  Check(!want.empty() && LastDiscs(replayed) == want,
        "the replay's last frame is the recorded game's, vertex for vertex");

  std::remove(replayed.c_str());
  {
    const Load load(true);
    Check(Replay(rec, nullptr) == 0 && LastDiscs(replayed) == want,
          Fmt("beside %g busy processes the replay ends as recorded, with "
              "the same last frame",
              load.size()));
  }
  std::remove(replayed.c_str());
  Check(Replay(rec,
               [] {
                 PressAndDrag(100, 100, 450, 420);
                 Sleep(200);
                 Button(false);
               }) == 0 &&
            LastDiscs(replayed) == want,
        "a drag across the window during the replay changes nothing");

  // The title says that it is a replay, of which file, and how far it has
  // come: its time moves on to the record's length.
  game_args = {"--replay", rec};
  Game titled;
  if (Start(titled, "the replay's title")) {
    const std::string end_line = lines.empty() ? "" : lines.back();
    const unsigned long end_ms = std::stoul("0" + end_line.substr(4));
    char whole[32];
    std::snprintf(whole, sizeof whole, " of %lu.%lu s", end_ms / 1000,
                  end_ms / 100 % 10);
    const std::string head = "Tumbrix: replay of game.rec, ";
    std::string first, seen;
    const auto shows = [&](const std::string& t) {
      return t.compare(0, head.size(), head) == 0 && t.size() > head.size() &&
             t.compare(t.size() - std::strlen(whole), std::string::npos,
                       whole) == 0;
    };
    WaitFor(
        [&] {
          return shows(first = WindowTitle(titled.win)) || !Alive(titled);
        },
        10);
    WaitFor(
        [&] {
          seen = WindowTitle(titled.win);
          return (shows(seen) && seen != first) || !Alive(titled);
        },
        10);
    Check(
        shows(first) && shows(seen) && seen != first,
        "the replay's title says which file it is and how far it has come: '" +
            first + "', then '" + seen + "'");
    CheckQuit(titled, " during a replay");
  }
  Game q;
  if (Start(q, "the replay ended with q")) CheckQuit(q, " during a replay");

  // From the second drag's press on, every input a millisecond late.
  size_t second_press = 0, input = 0;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] < '0' || line[0] > '9') continue;
    if (line.find(" press left ") != std::string::npos && second_press == 0 &&
        input > 0)
      second_press = input;
    ++input;
  }
  WriteText(late, LaterFrom(text, second_press));
  game_stderr = err;
  const int late_status = Replay(late, nullptr);
  game_stderr.clear();
  const std::vector<std::string> said = Lines(ReadText(err));
  Check(second_press > 0 && late_status == 1 && said.size() == 1 &&
            said[0].find("does not end as recorded") != std::string::npos,
        Fmt("with its later inputs a millisecond late the record does not "
            "match: status %g, %g line(s)",
            late_status, said.size()) +
            (said.empty() ? "" : ": " + said[0]));

  game_env.clear();
  const std::string cut = d + "/cut.rec";
  const std::pair<const char*, std::function<void(Game&)>> ways[] = {
      {"q",
       [](Game& game) {
         Focus(game);
         Key(XK_q, false);
       }},
      {"SIGTERM", [](Game& game) { kill(game.pid, SIGTERM); }},
      {"SIGINT", [](Game& game) { kill(game.pid, SIGINT); }},
      {"closing the window",
       [](Game& game) {
         XEvent e{};
         e.xclient.type = ClientMessage;
         e.xclient.window = game.win;
         e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
         e.xclient.format = 32;
         e.xclient.data.l[0] =
             static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
         e.xclient.data.l[1] = CurrentTime;
         XSendEvent(dpy, game.win, False, NoEventMask, &e);
         XFlush(dpy);
       }},
      {"a lost display connection",
       [](Game& game) {
         XKillClient(dpy, game.win);
         XFlush(dpy);
       }},
  };
  for (const auto& way : ways) {
    if (!CompleteAfter(way.first, way.second, cut)) continue;
    Check(Replay(cut, nullptr) == 0,
          std::string("the record ended by ") + way.first +
              ", the balls still moving, replays with status 0");
  }
  KilledOutright(cut);
  WritesThatFail(cut, err);
  game_args.clear();
  for (const std::string& f : {rec, late, played, replayed, err, cut})
    std::remove(f.c_str());
  rmdir(dir);
}

// Writes the game's first still frame to out as a binary PPM.
int Screenshot(const char* out) {
  Game g = Launch();
  if (!g.win) return 1;
  Image img;
  WaitStill(g.win, img, 30);
  FILE* f = std::fopen(out, "wb");
  if (!f) {
    Kill(g);
    return 1;
  }
  std::fprintf(f, "P6\n%d %d\n255\n", img.width, img.height);
  for (unsigned c : img.px) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(Red(c)),
                                  static_cast<unsigned char>(Green(c)),
                                  static_cast<unsigned char>(Blue(c))};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
  return Quit(g) ? 0 : 1;
}

const char kUsage[] =
    "usage: e2e_driver [--screenshot OUT.ppm | --synced LIB.so TRACE | "
    "--windows LIB.so TRACE] PATH_TO_TUMBRIX\n"
    "Plays the game at PATH_TO_TUMBRIX on the X display in $DISPLAY and\n"
    "prints one line per check; --synced plays it on the synced-display\n"
    "stand-in LIB.so instead, idle and beside a busy process on every core,\n"
    "and on one whose swaps never wait, and compares with the trace program\n"
    "TRACE; --windows plays it in windows of five sizes on LIB.so;\n"
    "--screenshot writes its first frame.\n";

int Usage(const char* problem) {
  std::fprintf(stderr, "e2e_driver: %s\n%s", problem, kUsage);
  return 2;
}

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  for (const std::string& a : args)
    if (a.size() > 1 && a[0] == '-' && a != "--screenshot" && a != "--synced" &&
        a != "--windows")
      return Usage(("unknown option " + a).c_str());
  const bool screenshot = args.size() == 3 && args[0] == "--screenshot";
  const bool synced = args.size() == 4 && args[0] == "--synced";
  const bool windows = args.size() == 4 && args[0] == "--windows";
  if (!(args.size() == 1 || screenshot || synced || windows))
    return Usage("wrong arguments");
  game_path = argv[argc - 1];
  dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "e2e_driver: cannot open the display\n");
    return 1;
  }
  int ev, er, major, minor;
  if (!XTestQueryExtension(dpy, &ev, &er, &major, &minor)) {
    std::fprintf(stderr, "e2e_driver: the display has no XTest\n");
    return 1;
  }
  if (screenshot) return Screenshot(argv[2]);

  if (synced) {
    SyncedDisplay(argv[2], argv[3]);
    RecordAndReplay(argv[2]);
  } else if (windows) {
    WindowSizes(argv[2], argv[3]);
  } else {
    FirstFrameAndKeys();
    AimAndShoot();
    StrikeTheObjectBall();
    LeaveTheCorner();
    ClickIntoTheObjectBallsWay();
    ResizeKeepsTheTableSquare();
    GeometryOpensTheWindowItNames();
  }
  return Summary() ? 0 : 1;
}

}  // namespace
}  // namespace e2e

int main(int argc, char** argv) { return e2e::Main(argc, argv); }
