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

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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

Display* dpy = nullptr;
int passed = 0, failed = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s - %s\n", ok ? "ok" : "FAIL", what.c_str());
  std::fflush(stdout);
  (ok ? passed : failed)++;
}

// Polls cond every 20 ms until it holds or the deadline has passed.
bool WaitFor(const std::function<bool()>& cond) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration<double>(kDeadline);
  while (Clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return cond();
}

pid_t Start(const std::vector<const char*>& argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const char* a : argv) args.push_back(const_cast<char*>(a));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    std::perror(args[0]);
    _exit(127);
  }
  return pid;
}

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

// Finds, below w, the window whose _NET_WM_PID is pid and that has a
// WM_NAME (the game's top-level window, wherever openbox has put it).
Window FindGameWindow(Window w, long pid) {
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && found == 0; ++i) {
    const std::vector<long> p = Cardinals(children[i], "_NET_WM_PID");
    char* name = nullptr;
    if (!p.empty() && p[0] == pid && XFetchName(dpy, children[i], &name) &&
        name != nullptr && std::strcmp(name, "Tumbrix") == 0)
      found = children[i];
    if (name != nullptr) XFree(name);
    if (found == 0) found = FindGameWindow(children[i], pid);
  }
  if (children != nullptr) XFree(children);
  return found;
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

// The window's pixel as 0xRRGGBB, or -1.
long Pixel(Window w, int x, int y) {
  XImage* image = XGetImage(dpy, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return -1;
  const long rgb = static_cast<long>(XGetPixel(image, 0, 0) & 0xffffff);
  XDestroyImage(image);
  return rgb;
}

bool Near(long rgb, int r, int g, int b) {
  auto close = [](long v, int want) { return v - want < 40 && want - v < 40; };
  return rgb >= 0 && close((rgb >> 16) & 0xff, r) &&
         close((rgb >> 8) & 0xff, g) && close(rgb & 0xff, b);
}

// Windows come and go while the tree is walked (openbox's frames among
// them): a request on a window that has just gone fails, and is let pass.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

bool Exited(pid_t pid, int* status) {
  return waitpid(pid, status, WNOHANG) == pid;
}

}  // namespace

int main(int argc, char** argv) {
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
  const pid_t wm = Start({openbox, "--sm-disable", "--config-file", rc});
  int wm_status = 0;
  const bool wm_up = WaitFor([&] {
    return !Exited(wm, &wm_status) &&
           !Cardinals(root, "_NET_SUPPORTING_WM_CHECK").empty();
  });
  Check(wm_up, "openbox runs and manages the screen");
  if (!wm_up) return 1;

  const pid_t game = Start({operands[1]});
  int status = 0;
  Window w = 0;
  const bool found = WaitFor([&] {
    return !Exited(game, &status) && (w = FindGameWindow(root, game)) != 0 &&
           Place(w).normal;
  });
  Check(found, "the game's window is managed");

  if (found) {
    XClassHint hint;
    const bool has_class = XGetClassHint(dpy, w, &hint);
    Check(has_class && std::strcmp(hint.res_name, "tumbrix") == 0 &&
              std::strcmp(hint.res_class, "Tumbrix") == 0,
          "its WM_CLASS is tumbrix, Tumbrix");
    if (has_class) {
      XFree(hint.res_name);
      XFree(hint.res_class);
    }

    const bool placed = WaitFor([&] { return AsTheRuleSays(Place(w)); });
    Check(placed, "the rule for Tumbrix took effect: undecorated at (" +
                      std::to_string(kRuleX) + ", " + std::to_string(kRuleY) +
                      "); " + Describe(Place(w)));

    // The first frame, drawn where the rule put the window: the red ball at
    // the centre on the green table.
    const bool drawn = WaitFor([&] {
      return Near(Pixel(w, 250, 250), 255, 0, 0) &&
             Near(Pixel(w, 5, 5), 0, 178, 0);
    });
    Check(drawn, "the first frame is drawn");

    // q still reaches the game and ends it.
    XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
    const KeyCode q = XKeysymToKeycode(dpy, XK_q);
    XTestFakeKeyEvent(dpy, q, True, 0);
    XTestFakeKeyEvent(dpy, q, False, 0);
    XSync(dpy, False);
  }
  const bool ended = WaitFor([&] { return Exited(game, &status); });
  if (!ended) {
    kill(game, SIGKILL);
    waitpid(game, &status, 0);
  }
  Check(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0,
        "q ends the game with status 0");

  kill(wm, SIGTERM);
  waitpid(wm, &wm_status, 0);
  XCloseDisplay(dpy);
  std::printf("wm_e2e: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
