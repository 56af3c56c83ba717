// SPDX-License-Identifier: MIT
// Playing the game as it opens, in its 500 by 500 window: the first frame
// and keys, aiming and shooting, a strike, the corner, and a click in the
// object ball's way.

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cmath>
#include <string>

#include "check.h"
#include "scenarios.h"
#include "x_display.h"

namespace e2e {
namespace {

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

}  // namespace

void Play() {
  FirstFrameAndKeys();
  AimAndShoot();
  StrikeTheObjectBall();
  LeaveTheCorner();
  ClickIntoTheObjectBallsWay();
}

}  // namespace e2e
