// SPDX-License-Identifier: MIT
// End-to-end driver: runs the real game on the X display in $DISPLAY, plays
// it with real pointer and key events (XTest) and judges its window and its
// pixels. This file holds the scenarios; check.h the harness, x_display.h the
// X helpers.
//
//   e2e_driver PATH_TO_TUMBRIX
//   e2e_driver --synced SYNCED_DISPLAY_SO PATH_TO_TUMBRIX
//   e2e_driver --screenshot OUT.ppm PATH_TO_TUMBRIX
//
// Every wait is for a condition with a generous deadline. What a busy
// machine changes (how long a frame takes, and so how long the game's motion
// steps are) is not checked: places that depend on the step length are left
// to the unit tests and their fixed clock. The one figure of speed is the
// frame rate under the synced-display stand-in, which shows whether swaps
// still wait for the refresh.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

// Ends a game with q and checks that it exits with status 0.
void CheckQuit(Game& g, const std::string& after) {
  Check(Quit(g), "q ends the game with status 0" + after);
}

void FirstFrameAndKeys() {
  Game g = Launch();
  Check(g.win != 0, "the game opens a window titled \"Tumbrix\"");
  if (!g.win) return Kill(g);
  const XWindowAttributes a = Attributes(g.win);
  int sx = -1, sy = -1;
  Window child;
  XTranslateCoordinates(dpy, g.win, DefaultRootWindow(dpy), 0, 0, &sx, &sy,
                        &child);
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
  // Where along x it rests depends on the lengths of the motion steps, which
  // a busy machine stretches; the shot has no y component at any step.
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

void Resize() {
  Game g;
  if (!Start(g, "the resize")) return;
  const int w = 700, h = 400;
  XResizeWindow(dpy, g.win, w, h);
  XSync(dpy, False);
  // The cue ball's centre stays at a quarter of the width from the left and
  // a quarter of the height from the bottom.
  const bool stretched = WaitFor(
      [&] {
        const Image img = Grab(g.win);
        return img.width == w && img.height == h &&
               IsRed(img.at(w / 2, h / 2)) && IsTable(img.at(5, 5)) &&
               IsTable(img.at(w - 6, h - 6)) &&
               IsWhite(img.at(w / 4, h * 3 / 4));
      },
      20);
  Check(stretched && Alive(g),
        "a resized window keeps running, the table stretched over it");
  CheckQuit(g, " after a resize");
}

// What the synced-display stand-in saw: the swap intervals asked for, as
// "EXT 0", and the time of every swap in microseconds of the steady clock.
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

long SteadyMicros() {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::microseconds>(
          Clock::now().time_since_epoch())
          .count());
}

// Plays one shot on a display that syncs swaps to 60 Hz, in one of the
// stand-in's modes; returns the frames presented in the second after the
// first 200 ms of the shot, or -1.
long ShotOnSyncedDisplay(const char* lib, const char* mode, SyncLog& log) {
  char path[] = "/tmp/tumbrix-synced-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -1;
  close(fd);
  game_env = {std::string("LD_PRELOAD=") + lib, "SYNCED_DISPLAY_HZ=60",
              std::string("SYNCED_DISPLAY_MODE=") + mode,
              std::string("SYNCED_DISPLAY_LOG=") + path};
  const std::string scenario = std::string("a synced display, mode ") + mode;
  Game g;
  long frames = -1;
  if (Start(g, scenario.c_str())) {
    // 150 px to the left: the shot (0.6, 0) slides for three seconds.
    PressAndDrag(kCentre, kCentre, kCentre - 150, kCentre);
    Button(false);
    const long released = SteadyMicros();
    Image rest;
    const bool still = WaitStill(g.win, rest, 90);
    const Blob white = Centroid(rest, IsWhite);
    Check(still && std::abs(white.x - kCueStartX) > 3,
          "on " + scenario + ", a shot moves the cue ball and ends at rest");
    log = ReadSyncLog(path);
    frames = 0;
    for (long t : log.swaps)
      if (t >= released + 200000 && t < released + 1200000) ++frames;
    CheckQuit(g, " on " + scenario);
  }
  game_env.clear();
  std::remove(path);
  return frames;
}

void SyncedDisplay(const char* lib) {
  SyncLog log;
  const long unsynced = ShotOnSyncedDisplay(lib, "honour", log);
  Check(log.intervals == std::vector<std::string>{"EXT 0"},
        "the game asks once for swap interval 0, through "
        "GLX_EXT_swap_control");
  Check(unsynced >= 150,
        Fmt("while a ball moves it presents well over 60 frames a second on "
            "a 60 Hz display (%g in one second, at least 150)",
            unsynced));

  const long forced = ShotOnSyncedDisplay(lib, "force", log);
  Check(forced >= 0 && forced <= 62,
        Fmt("a driver that forces sync holds it to the refresh (%g frames "
            "in one second)",
            forced));

  ShotOnSyncedDisplay(lib, "none", log);
  Check(log.intervals.empty(),
        "without the extensions listed the game asks for nothing");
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
    "usage: e2e_driver [--screenshot OUT.ppm | --synced LIB.so] "
    "PATH_TO_TUMBRIX\n"
    "Plays the game at PATH_TO_TUMBRIX on the X display in $DISPLAY and\n"
    "prints one line per check; --synced plays it on the synced-display\n"
    "stand-in LIB.so instead, --screenshot writes its first frame.\n";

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
    if (a.size() > 1 && a[0] == '-' && a != "--screenshot" && a != "--synced")
      return Usage(("unknown option " + a).c_str());
  const bool screenshot = args.size() == 3 && args[0] == "--screenshot";
  const bool synced = args.size() == 3 && args[0] == "--synced";
  if (!(args.size() == 1 || screenshot || synced))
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
    SyncedDisplay(argv[2]);
  } else {
    FirstFrameAndKeys();
    AimAndShoot();
    StrikeTheObjectBall();
    LeaveTheCorner();
    Resize();
  }
  return Summary() ? 0 : 1;
}

}  // namespace
}  // namespace e2e

int main(int argc, char** argv) { return e2e::Main(argc, argv); }
