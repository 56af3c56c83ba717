// SPDX-License-Identifier: MIT
#include "x_display.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "check.h"

namespace e2e {

// Plays the game from outside, as a child process on an X display. Launch forks it and polls until
// its window shows a first frame; callers then send pointer and key events through XTest and judge
// the result from grabbed pixels. Quit or Kill ends the process. The functions that talk to X
// share dpy, which must be open first, and Launch also needs game_path.
Display* dpy = nullptr;
const char* game_path = nullptr;

// 0.7 of 255 is 178.5, so green from 175 to 181 passes.
bool IsTable(unsigned c) {
  return Red(c) < 16 && std::abs(Green(c) - 178) <= 3 && Blue(c) < 16;
}
bool IsWhite(unsigned c) {
  return Red(c) > 235 && Green(c) > 235 && Blue(c) > 235;
}
bool IsRed(unsigned c) { return Red(c) > 235 && Green(c) < 20 && Blue(c) < 20; }

// Averages pixel centres, hence the 0.5: matches at x = 0 and x = 1 give 1.0, the edge between
// them. Without a match n is 0 and the centre stays (0, 0).
Blob Centroid(const Image& img, bool (*test)(unsigned)) {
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

namespace {

// The game's window: titled "Tumbrix", or during a replay "Tumbrix: replay
// of ...".
bool IsGamesTitle(const char* name, const char* title) {
  const std::size_t n = std::strlen(title);
  // name[n] is within the string because its first n characters matched; 12 is the length of ":
  // replay of ".
  return std::strncmp(name, title, n) == 0 &&
         (name[n] == '\0' || std::strncmp(name + n, ": replay of ", 12) == 0);
}

// Searches depth first, since a window manager may put the game's window inside a frame of its own
// rather than directly under the root.
Window FindWindow(Window parent, const char* title) {
  Window root_ret, parent_ret, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(dpy, parent, &root_ret, &parent_ret, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(dpy, children[i], &name) && name) {
      if (IsGamesTitle(name, title)) found = children[i];
      XFree(name);
    }
    if (!found) found = FindWindow(children[i], title);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

std::string WindowClass(Window w) {
  XClassHint hint{};
  if (!XGetClassHint(dpy, w, &hint)) return "";
  std::string both = std::string(hint.res_name ? hint.res_name : "") + "/" +
                     (hint.res_class ? hint.res_class : "");
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return both;
}

std::string WindowTitle(Window w) {
  char* name = nullptr;
  if (!XFetchName(dpy, w, &name) || name == nullptr) return "";
  std::string title = name;
  XFree(name);
  return title;
}

XWindowAttributes Attributes(Window w) {
  XWindowAttributes a;
  XGetWindowAttributes(dpy, w, &a);
  return a;
}

// A failed grab returns an empty image, so check its size before calling at(). The mask keeps the
// 24 colour bits, so that comparisons ignore whatever lies above them.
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

// Finding the game ended also reaps it and drops its status, so a later WaitExit returns -1.
bool Alive(const Game& g) { return waitpid(g.pid, nullptr, WNOHANG) == 0; }

Game Launch(const std::vector<std::string>& env,
            const std::vector<std::string>& args,
            const std::string& stderr_path) {
  // Copies the child may hand on: putenv and execv keep the strings.
  std::vector<std::string> settings = env, arguments = args;
  Game g;
  g.pid = fork();
  if (g.pid == 0) {
    for (std::string& setting : settings) putenv(&setting[0]);
    if (!stderr_path.empty() && !std::freopen(stderr_path.c_str(), "w", stderr))
      _exit(127);
    std::vector<char*> argv = {const_cast<char*>(game_path)};
    for (std::string& a : arguments) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    execv(game_path, argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the driver.
    _exit(127);
  }
  const Window root = DefaultRootWindow(dpy);
  // A game that has ended brings no window: the waits stop at once.
  WaitFor(
      [&] { return (g.win = FindWindow(root, "Tumbrix")) != 0 || !Alive(g); },
      30);
  // Mapping is awaited before grabbing, as XGetImage fails on an unmapped window. A wait that
  // times out is not reported here: the game is returned all the same.
  if (g.win) {
    WaitFor(
        [&] { return Attributes(g.win).map_state == IsViewable || !Alive(g); },
        30);
    // The first frame is up when the object ball shows at the centre.
    WaitFor(
        [&] {
          const Image img = Grab(g.win);
          return (img.width > 0 &&
                  IsRed(img.at(img.width / 2, img.height / 2))) ||
                 !Alive(g);
        },
        30);
  }
  return g;
}

int WaitExit(Game& g, double seconds) {
  int status = 0;
  pid_t r = 0;
  WaitFor([&] { return (r = waitpid(g.pid, &status, WNOHANG)) != 0; }, seconds);
  if (r != g.pid) return -1;
  // Reaped, so Kill must not signal this pid again.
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

// Kill does nothing after a normal exit; it ends a game that is still running after 20 seconds.
bool Quit(Game& g) {
  Focus(g);
  Key(XK_q, false);
  const bool ended = WaitExit(g, 20) == 0;
  Kill(g);
  return ended;
}

bool WaitStill(Window w, Image& out, double seconds,
               const std::function<void(const Image&)>& seen) {
  using Clock = std::chrono::steady_clock;
  // Each changed frame restarts the clock. out is written at every unchanged poll, so after a
  // timeout it holds the last frame seen twice running, if there was one.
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

// Takes screen coordinates, so callers add the window's origin.
void MoveTo(int x, int y) {
  XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
  XFlush(dpy);
}

void Button(bool down) {
  XTestFakeButtonEvent(dpy, 1, down ? True : False, CurrentTime);
  XFlush(dpy);
}

void PressAndDrag(int x0, int y0, int x1, int y1) {
  MoveTo(x0, y0);
  Sleep(50);
  Button(true);
  Sleep(50);
  const int steps = 10;
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing keeps the integer steps even: from 250 to 150, step 3 is at 220
    // and step 10 exactly at 150.
    MoveTo(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    Sleep(20);
  }
}

// A keycode names a physical key, so a capital needs shift held around it: XK_q with shift types
// Q.
void Key(unsigned long keysym, bool shift) {
  const KeyCode shift_code = XKeysymToKeycode(dpy, XK_Shift_L);
  const KeyCode code = XKeysymToKeycode(dpy, keysym);
  if (shift) XTestFakeKeyEvent(dpy, shift_code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(dpy, shift_code, False, CurrentTime);
  XFlush(dpy);
}

void Focus(const Game& g) {
  MoveTo(kRestX, kRestY);
  XSetInputFocus(dpy, g.win, RevertToParent, CurrentTime);
  // Returns once the server has handled the focus change, before any key is sent.
  XSync(dpy, False);
}

}  // namespace e2e
