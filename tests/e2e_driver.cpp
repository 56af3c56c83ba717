// SPDX-License-Identifier: MIT
// End-to-end driver: runs the real game on the X display in $DISPLAY, plays
// it with real pointer and key events (XTest) and judges its window and its
// pixels.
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
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

Display* dpy = nullptr;
const char* game_path = nullptr;
std::vector<std::string> game_env;  // NAME=value, set for each game started
int passed = 0, failed = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s - %s\n", ok ? "ok" : "FAIL", what.c_str());
  std::fflush(stdout);
  (ok ? passed : failed)++;
}

void Sleep(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Polls cond every step_ms until it holds or seconds have passed.
bool WaitFor(const std::function<bool()>& cond, double seconds,
             int step_ms = 20) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    if (cond()) return true;
    Sleep(step_ms);
  }
  return cond();
}

// A window's pixels, top row first, as 0xRRGGBB.
struct Image {
  int width = 0, height = 0;
  std::vector<unsigned> px;
  unsigned at(int x, int y) const { return px[size_t(y) * width + x]; }
  bool operator==(const Image& o) const {
    return width == o.width && height == o.height && px == o.px;
  }
};

int Red(unsigned c) { return (c >> 16) & 0xff; }
int Green(unsigned c) { return (c >> 8) & 0xff; }
int Blue(unsigned c) { return c & 0xff; }
bool IsTable(unsigned c) {  // (0, 0.7, 0)
  return Red(c) < 16 && std::abs(Green(c) - 178) <= 3 && Blue(c) < 16;
}
bool IsWhite(unsigned c) {
  return Red(c) > 235 && Green(c) > 235 && Blue(c) > 235;
}
bool IsRed(unsigned c) { return Red(c) > 235 && Green(c) < 20 && Blue(c) < 20; }

struct Game {
  pid_t pid = -1;
  Window win = 0;
};

Window FindWindow(Window parent, const char* title) {
  Window root_ret, parent_ret, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(dpy, parent, &root_ret, &parent_ret, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(dpy, children[i], &name) && name) {
      if (std::strcmp(name, title) == 0) found = children[i];
      XFree(name);
    }
    if (!found) found = FindWindow(children[i], title);
  }
  if (children) XFree(children);
  return found;
}

// Returns the window's WM_CLASS as "name/class", or "" when it has none.
std::string WindowClass(Window w) {
  XClassHint hint{};
  if (!XGetClassHint(dpy, w, &hint)) return "";
  std::string both = std::string(hint.res_name ? hint.res_name : "") + "/" +
                     (hint.res_class ? hint.res_class : "");
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return both;
}

XWindowAttributes Attributes(Window w) {
  XWindowAttributes a;
  XGetWindowAttributes(dpy, w, &a);
  return a;
}

Image Grab(Window w) {
  const XWindowAttributes a = Attributes(w);
  Image img;
  XImage* x = XGetImage(dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!x) return img;
  img.width = a.width;
  img.height = a.height;
  img.px.resize(size_t(a.width) * a.height);
  for (int y = 0; y < a.height; ++y)
    for (int xx = 0; xx < a.width; ++xx)
      img.px[size_t(y) * a.width + xx] =
          static_cast<unsigned>(XGetPixel(x, xx, y)) & 0xffffff;
  XDestroyImage(x);
  return img;
}

bool Alive(const Game& g) { return waitpid(g.pid, nullptr, WNOHANG) == 0; }

Game Launch() {
  Game g;
  g.pid = fork();
  if (g.pid == 0) {
    for (std::string& setting : game_env) putenv(&setting[0]);
    execl(game_path, game_path, static_cast<char*>(nullptr));
    _exit(127);
  }
  const Window root = DefaultRootWindow(dpy);
  WaitFor([&] { return (g.win = FindWindow(root, "Tumbrix")) != 0; }, 30);
  if (g.win) {
    WaitFor([&] { return Attributes(g.win).map_state == IsViewable; }, 30);
    // The first frame is up when the object ball shows at the centre.
    WaitFor(
        [&] {
          const Image img = Grab(g.win);
          return img.width > 250 && IsRed(img.at(250, 250));
        },
        30);
  }
  return g;
}

// Waits for the game to end; returns its exit status, or -1.
int WaitExit(Game& g, double seconds) {
  int status = 0;
  pid_t r = 0;
  WaitFor([&] { return (r = waitpid(g.pid, &status, WNOHANG)) != 0; }, seconds);
  if (r != g.pid) return -1;
  g.pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Kill(Game& g) {
  if (g.pid > 0) {
    kill(g.pid, SIGKILL);
    waitpid(g.pid, nullptr, 0);
    g.pid = -1;
  }
}

void MoveTo(int x, int y) {
  XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
  XFlush(dpy);
}
void Button(bool down) {
  XTestFakeButtonEvent(dpy, 1, down ? True : False, CurrentTime);
  XFlush(dpy);
}
// Drags with the left button in small steps, leaving the button held.
void PressAndDrag(int x0, int y0, int x1, int y1) {
  MoveTo(x0, y0);
  Sleep(50);
  Button(true);
  Sleep(50);
  const int steps = 10;
  for (int i = 1; i <= steps; ++i) {
    MoveTo(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    Sleep(20);
  }
}

void Key(KeySym sym, bool shift) {
  const KeyCode shift_code = XKeysymToKeycode(dpy, XK_Shift_L);
  const KeyCode code = XKeysymToKeycode(dpy, sym);
  if (shift) XTestFakeKeyEvent(dpy, shift_code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(dpy, shift_code, False, CurrentTime);
  XFlush(dpy);
}

void Focus(const Game& g) {
  MoveTo(400, 100);
  XSetInputFocus(dpy, g.win, RevertToParent, CurrentTime);
  XSync(dpy, False);
}

// Starts a game for a scenario; false when it opened no window.
bool Start(Game& g, const char* scenario) {
  g = Launch();
  if (g.win) return true;
  Check(false, std::string("the game starts for ") + scenario);
  Kill(g);
  return false;
}

// Ends a game with q and checks that it exits with status 0.
void Quit(Game& g, const char* after) {
  Focus(g);
  Key(XK_q, false);
  Check(WaitExit(g, 20) == 0,
        std::string("q ends the game with status 0") + after);
  Kill(g);
}

// Waits until the frame has not changed for a second and a half: the balls
// are at rest. Calls seen() on every frame on the way.
bool WaitStill(Window w, Image& out, double seconds,
               const std::function<void(const Image&)>& seen = nullptr) {
  Image last = Grab(w);
  auto since = Clock::now();
  return WaitFor(
      [&] {
        Image now = Grab(w);
        if (seen) seen(now);
        if (!(now == last)) {
          last = std::move(now);
          since = Clock::now();
          return false;
        }
        out = last;
        return Clock::now() - since > std::chrono::milliseconds(1500);
      },
      seconds, 50);
}

// The centre of the pixels that pass the test, in window pixels, and their
// number.
struct Blob {
  double x = 0, y = 0;
  long n = 0;
};
Blob Find(const Image& img, bool (*test)(unsigned)) {
  Blob b;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (test(img.at(x, y))) {
        b.x += x + 0.5;
        b.y += y + 0.5;
        ++b.n;
      }
  if (b.n) {
    b.x /= b.n;
    b.y /= b.n;
  }
  return b;
}
// Window pixels (top-left origin) of a 500 by 500 window to table units.
double TableX(double px) { return px / 2.5 - 100; }
double TableY(double py) { return 100 - py / 2.5; }

// Formats a check's text with its measured figures, all doubles.
template <typename... Figures>
std::string Fmt(const char* format, Figures... figures) {
  char s[200];
  std::snprintf(s, sizeof s, format, static_cast<double>(figures)...);
  return s;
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
  Check(a.width == 500 && a.height == 500,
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
      const double dw = std::hypot(x + 0.5 - 125, y + 0.5 - 375);
      const double dr = std::hypot(x + 0.5 - 250, y + 0.5 - 250);
      const unsigned c = img.at(x, y);
      if (dw < 23 && !IsWhite(c)) ++wrong_white;
      if (dr < 23 && !IsRed(c)) ++wrong_red;
      if (dw > 27 && dr > 27 && !IsTable(c)) ++wrong_table;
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
  const Blob white = Find(img, IsWhite), red = Find(img, IsRed);
  Check(std::abs(white.x - 125) < 1 && std::abs(white.y - 375) < 1 &&
            std::abs(white.n - 1963) < 60,
        Fmt("the white disc is centred at (125, 375) from the top-left "
            "(%.1f, %.1f)",
            white.x, white.y));
  Check(
      std::abs(red.x - 250) < 1 && std::abs(red.y - 250) < 1,
      Fmt("the red disc is centred in the window (%.1f, %.1f)", red.x, red.y));

  Focus(g);
  Key(XK_q, true);
  Sleep(700);
  Check(Alive(g), "Q leaves the game running");
  Quit(g, "");
}

void AimAndShoot() {
  Game g;
  if (!Start(g, "the shot")) return;
  // Drag left by 100 pixels and hold the button.
  PressAndDrag(250, 250, 150, 250);
  bool line = WaitFor(
      [&] {
        const Image img = Grab(g.win);
        for (int x = 30; x <= 95; ++x) {
          bool any = false;
          for (int y = 372; y <= 378; ++y) any = any || IsWhite(img.at(x, y));
          if (!any) return false;
        }
        return !IsWhite(img.at(20, 375)) && !IsWhite(img.at(160, 375));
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
    moved = !IsWhite(img.at(125, 375));
    if (moved) first_x = TableX(Find(img, IsWhite).x);
  });
  Check(moved && still, "the cue ball leaves and comes to rest");
  const Blob white = Find(rest, IsWhite);
  const double x = TableX(white.x), y = TableY(white.y);
  // Where along x it rests depends on the lengths of the motion steps, which
  // a busy machine stretches; the shot has no y component at any step.
  Check(first_x > -50 && x > -90 && x < 90 && std::abs(y + 50) < 1.5,
        Fmt("it leaves toward +x (first seen at x = %.1f) and rests on the "
            "table on its line y = -50: (%.2f, %.2f)",
            first_x, x, y));
  const Blob red = Find(rest, IsRed);
  Check(std::abs(red.x - 250) < 1 && std::abs(red.y - 250) < 1,
        "the object ball was not touched");
  Check(!IsWhite(rest.at(60, 375)), "the aim line is gone after the release");
  Quit(g, " after a shot");
}

void StrikeTheObjectBall() {
  Game g;
  if (!Start(g, "the strike")) return;
  // Drag 50 px left and 50 px down: the shot (0.2, 0.2) at the centre.
  PressAndDrag(250, 250, 200, 300);
  Sleep(100);
  Button(false);
  Image rest;
  bool red_moving = false;
  const bool still = WaitStill(g.win, rest, 60, [&](const Image& img) {
    const Blob red = Find(img, IsRed);
    red_moving = red_moving || std::hypot(red.x - 250, red.y - 250) > 3;
  });
  Check(red_moving, "the object ball is seen moving");
  Check(still, "both balls come to rest");
  const Blob red = Find(rest, IsRed), white = Find(rest, IsWhite);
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
  Quit(g, " after a strike");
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
    moved = moved || !IsWhite(img.at(125, 375));
  });
  Check(moved && still, "the cue ball leaves for the corner and comes to rest");
  const Blob white = Find(rest, IsWhite);
  const double x = TableX(white.x), y = TableY(white.y);
  Check(x > -70 && y > -70 && std::abs(x - y) < 3,
        Fmt("it comes back out of the corner along the diagonal and rests "
            "more than 20 units clear of both walls: (%.1f, %.1f)",
            x, y));
  const Blob red = Find(rest, IsRed);
  Check(std::abs(red.x - 250) < 1 && std::abs(red.y - 250) < 1,
        "the object ball was not touched");
  Quit(g, " after the corner");
}

void Resize() {
  Game g;
  if (!Start(g, "the resize")) return;
  XResizeWindow(dpy, g.win, 700, 400);
  XSync(dpy, False);
  const bool stretched = WaitFor(
      [&] {
        const Image img = Grab(g.win);
        return img.width == 700 && img.height == 400 &&
               IsRed(img.at(350, 200)) && IsTable(img.at(5, 5)) &&
               IsTable(img.at(694, 394)) && IsWhite(img.at(175, 300));
      },
      20);
  Check(stretched && Alive(g),
        "a resized window keeps running, the table stretched over it");
  Quit(g, " after a resize");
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
    PressAndDrag(250, 250, 100, 250);
    Button(false);
    const long released = SteadyMicros();
    Image rest;
    const bool still = WaitStill(g.win, rest, 90);
    const Blob white = Find(rest, IsWhite);
    Check(still && std::abs(white.x - 125) > 3,
          "on " + scenario + ", a shot moves the cue ball and ends at rest");
    log = ReadSyncLog(path);
    frames = 0;
    for (long t : log.swaps)
      if (t >= released + 200000 && t < released + 1200000) ++frames;
    Quit(g, (" on " + scenario).c_str());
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

int Screenshot(const char* out) {
  Game g = Launch();
  if (!g.win) return 1;
  Image img;
  WaitStill(g.win, img, 30);
  FILE* f = std::fopen(out, "wb");
  if (!f) return 1;
  std::fprintf(f, "P6\n%d %d\n255\n", img.width, img.height);
  for (unsigned c : img.px) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(Red(c)),
                                  static_cast<unsigned char>(Green(c)),
                                  static_cast<unsigned char>(Blue(c))};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
  Focus(g);
  Key(XK_q, false);
  const int status = WaitExit(g, 20);
  Kill(g);
  return status == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool screenshot =
      argc == 4 && std::strcmp(argv[1], "--screenshot") == 0;
  const bool synced = argc == 4 && std::strcmp(argv[1], "--synced") == 0;
  if (!(argc == 2 || screenshot || synced)) {
    std::fprintf(stderr,
                 "usage: e2e_driver [--screenshot OUT.ppm | --synced LIB.so] "
                 "PATH_TO_TUMBRIX\n");
    return 2;
  }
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
  std::printf("e2e: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
