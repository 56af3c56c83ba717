// SPDX-License-Identifier: MIT
// The game's window at any size: resized, opened where -geometry names it,
// and windows of five sizes on the display stand-in, whose shots end where
// the trace program ends them in a window of that size.

#include <X11/Xlib.h>

#include <cmath>
#include <string>
#include <vector>

#include "check.h"
#include "scenarios.h"
#include "x_display.h"

namespace e2e {
namespace {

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
    std::vector<std::string> args;
    if (c.geometry) args = {"-geometry", c.geometry};
    Game g;
    if (!Start(g, named.c_str(), {}, args)) continue;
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
  Game g;
  if (!Start(g, where.c_str(), files.Env(lib, true),
             {"-geometry", size + Fmt("+%g+%g", x0, y0)}))
    return;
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
}

}  // namespace

void Windows() {
  ResizeKeepsTheTableSquare();
  GeometryOpensTheWindowItNames();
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

}  // namespace e2e
