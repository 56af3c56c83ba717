// SPDX-License-Identifier: MIT
// The game under a real window manager: starts openbox on the X display in
// $DISPLAY with the given configuration, whose per-application rule for the
// class Tumbrix puts the window undecorated at (120, 90); then starts the
// game and checks that the rule took effect on the game's window (no frame
// around it, its position), that it draws its first frame there, and that q
// still ends it with status 0.
//
//   wm_e2e [--openbox PROGRAM] RC_XML PATH_TO_TUMBRIX
//
// Every wait is for a condition with a generous deadline.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "x_display.h"

namespace e2e {
namespace {

// Where the configuration's rule for the class Tumbrix puts the window.
constexpr int kRuleX = 120;
constexpr int kRuleY = 90;
// Without the rule openbox puts a title bar above the window: its top edge
// is well below the screen's top (seen: 20 pixels), and the frame has
// extents.
constexpr double kDeadline = 60;  // seconds, for each wait

const char kUsage[] =
    "usage: wm_e2e [--openbox PROGRAM] RC_XML PATH_TO_TUMBRIX\n"
    "Starts openbox (default: openbox from PATH) with RC_XML on $DISPLAY, "
    "then the game,\nand checks that the rule for the class Tumbrix placed "
    "its window undecorated\nat (120, 90).\n";

// The 32-bit items of a window's property, or none.
std::vector<long> Cardinals(Window w, const char* name) {
  const Atom atom = XInternAtom(dpy, name, False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::vector<long> out;
  if (XGetWindowProperty(dpy, w, atom, 0, 16, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32) {
    const long* items = reinterpret_cast<const long*>(data);
    out.assign(items, items + count);
  }
  if (data != nullptr) XFree(data);
  return out;
}

struct Placement {
  bool normal = false;  // WM_STATE says NormalState: openbox manages it
  bool viewable = false;
  int x = -1, y = -1;       // the window's top-left corner on the screen
  std::vector<long> frame;  // _NET_FRAME_EXTENTS: left, right, top, bottom
};

Placement Place(Window w) {
  Placement p;
  const std::vector<long> state = Cardinals(w, "WM_STATE");
  p.normal = !state.empty() && state[0] == NormalState;
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a)) return p;
  p.viewable = a.map_state == IsViewable;
  Window child;
  XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &p.x, &p.y,
                        &child);
  p.frame = Cardinals(w, "_NET_FRAME_EXTENTS");
  return p;
}

std::string Describe(const Placement& p) {
  std::string s = "at (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                  "), frame extents";
  if (p.frame.empty()) s += " none";
  for (long e : p.frame) s += " " + std::to_string(e);
  s += p.normal ? ", managed" : ", not managed";
  s += p.viewable ? ", viewable" : ", not viewable";
  return s;
}

bool AsTheRuleSays(const Placement& p) {
  return p.normal && p.viewable && p.x == kRuleX && p.y == kRuleY &&
         p.frame == std::vector<long>{0, 0, 0, 0};
}

// Windows come and go while the tree is walked (openbox's frames among
// them): a request on a window that has just gone fails, and is let pass.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// Starts openbox with the configuration at rc; returns its process.
pid_t StartOpenbox(const char* openbox, const char* rc) {
  const pid_t pid = fork();
  if (pid == 0) {
    execlp(openbox, openbox, "--sm-disable", "--config-file", rc,
           static_cast<char*>(nullptr));
    std::perror(openbox);
    _exit(127);
  }
  return pid;
}

int Main(int argc, char** argv) {
  const char* openbox = "openbox";
  std::vector<const char*> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--openbox" && i + 1 < argc) {
      openbox = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "wm_e2e: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    } else {
      operands.push_back(argv[i]);
    }
  }
  if (operands.size() != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  game_path = operands[1];
  dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) {
    std::fprintf(stderr, "wm_e2e: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreError);
  const Window root = DefaultRootWindow(dpy);

  // openbox changes its folder as it starts: it needs the file's full path.
  char* rc = realpath(operands[0], nullptr);
  if (rc == nullptr) {
    std::perror(operands[0]);
    return 2;
  }
  const pid_t wm = StartOpenbox(openbox, rc);
  const bool wm_up = WaitFor(
      [&] {
        return waitpid(wm, nullptr, WNOHANG) == 0 &&
               !Cardinals(root, "_NET_SUPPORTING_WM_CHECK").empty();
      },
      kDeadline);
  Check(wm_up, "openbox runs and manages the screen");
  if (!wm_up) return 1;

  Game g = Launch();
  const bool found =
      g.win != 0 &&
      WaitFor([&] { return Alive(g) && Place(g.win).normal; }, kDeadline);
  Check(found, "the game's window is managed");

  if (found) {
    Check(WindowClass(g.win) == "tumbrix/Tumbrix",
          "its WM_CLASS is tumbrix, Tumbrix");

    const bool placed =
        WaitFor([&] { return AsTheRuleSays(Place(g.win)); }, kDeadline);
    Check(placed, "the rule for Tumbrix took effect: undecorated at (" +
                      std::to_string(kRuleX) + ", " + std::to_string(kRuleY) +
                      "); " + Describe(Place(g.win)));

    // The first frame, drawn where the rule put the window: the red ball at
    // the centre on the green table.
    const bool drawn = WaitFor(
        [&] {
          const Image img = Grab(g.win);
          return img.width > kCentre && IsRed(img.at(kCentre, kCentre)) &&
                 IsTable(img.at(5, 5));
        },
        kDeadline);
    Check(drawn, "the first frame is drawn");
  }
  // q still reaches the game and ends it.
  Check(g.pid > 0 && Quit(g), "q ends the game with status 0");

  kill(wm, SIGTERM);
  waitpid(wm, nullptr, 0);
  XCloseDisplay(dpy);
  return Summary() ? 0 : 1;
}

}  // namespace
}  // namespace e2e

int main(int argc, char** argv) { return e2e::Main(argc, argv); }
