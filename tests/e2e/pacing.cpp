// SPDX-License-Identifier: MIT
// How the game paces its work, on the display stand-in: a shot on a display
// that holds swaps to 60 Hz, idle and beside a busy process on every core,
// ends where the trace program's tick every millisecond ends it; at rest
// the game uses next to no processor time and still draws when exposed;
// on a display whose swaps never wait it draws no more frames than the
// refresh.

#include <X11/Xlib.h>

#include <cmath>
#include <string>
#include <vector>

#include "check.h"
#include "scenarios.h"
#include "x_display.h"

namespace e2e {
namespace {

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

  const DisplayFiles files;
  const std::vector<std::string> env = {
      std::string("LD_PRELOAD=") + lib, "SYNCED_DISPLAY_HZ=60",
      "SYNCED_DISPLAY_LOG=" + files.log, "SYNCED_DISPLAY_FRAME=" + files.frame};
  const Load load(loaded);
  const std::string where =
      loaded ? Fmt("on a 60 Hz display beside %g busy processes", load.size())
             : "on a 60 Hz display";
  Game g;
  if (Start(g, where.c_str(), env)) {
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

    Check(RepaintsAtRest(g, files.frame),
          "at rest, exposed, the game draws the table again " + where);
    const Frame frame = ReadFrame(files.frame);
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

    const SyncLog log = ReadSyncLog(files.log);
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
}

// A shot on a display whose swaps never wait, though it takes the swap
// interval the game asks for: the game paces its frames itself, to the 60
// Hz that the test X server's RandR mode leaves it (no pixel clock). The
// bound is on a count, which holds however busy the machine is.
void ShotOnDisplayThatNeverWaits(const char* lib) {
  const DisplayFiles files;
  Game g;
  if (Start(g, "on a display whose swaps never wait", files.Env(lib, false))) {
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
}

}  // namespace

void SyncedDisplay(const char* lib, const char* trace) {
  ShotOnSyncedDisplay(lib, trace, false);
  ShotOnSyncedDisplay(lib, trace, true);
  ShotOnDisplayThatNeverWaits(lib);
}

}  // namespace e2e
