// SPDX-License-Identifier: MIT
#include "platform.h"

// The X headers come last: their macros (None, Bool, Status) must not reach
// the game's own headers.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Gives the display and the window of the current GL context; returns false
// when no context, or no window, is current.
bool current_window(Display** dpy, GLXDrawable* window) {
  *dpy = glXGetCurrentDisplay();
  *window = glXGetCurrentDrawable();
  return *dpy != nullptr && *window != 0;
}

// Returns whether a window manager holds the window: its WM_STATE property
// (which a window manager sets while it manages a window) is there and says
// other than WithdrawnState.
bool managed(Display* dpy, Window window, Atom wm_state) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, window, wm_state, 0, 1, False, wm_state, &type,
                         &format, &count, &after, &data) != Success)
    return false;
  const bool held = data != nullptr && type == wm_state && format == 32 &&
                    count >= 1 &&
                    *reinterpret_cast<const long*>(data) != WithdrawnState;
  if (data != nullptr) XFree(data);
  return held;
}

// Waits until whether a window manager holds the window is `held`, or about
// a second has passed.
void wait_until(bool held, Display* dpy, Window window, Atom wm_state) {
  const timespec pause = {0, 10 * 1000 * 1000};  // 10 ms
  for (int tries = 0; tries < 100; ++tries) {
    if (managed(dpy, window, wm_state) == held) return;
    nanosleep(&pause, nullptr);
  }
}

// Returns whether a window manager runs on the screen: it owns the screen's
// WM_Sn selection.
bool window_manager_runs(Display* dpy, int screen) {
  char name[32];
  std::snprintf(name, sizeof name, "WM_S%d", screen);
  const Atom selection = XInternAtom(dpy, name, True);
  return selection != 0 && XGetSelectionOwner(dpy, selection) != 0;
}

// Returns whether the space-separated list names the extension.
bool lists(const char* extensions, const char* name) {
  const std::size_t n = std::strlen(name);
  for (const char* p = extensions; p != nullptr && *p != '\0';) {
    const char* end = std::strchr(p, ' ');
    const std::size_t len =
        end ? static_cast<std::size_t>(end - p) : std::strlen(p);
    if (len == n && std::strncmp(p, name, n) == 0) return true;
    p = end ? end + 1 : nullptr;
  }
  return false;
}

template <typename F>
F gl_function(const char* name) {
  return reinterpret_cast<F>(
      glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}

// The refresh rate of a mode in Hz, or 0 when the mode says none: a pixel
// clock over the pixels of a whole frame, twice the frames for an
// interlaced mode (each field is a refresh), half for a double-scanned one.
double mode_hz(const XRRModeInfo& m) {
  const double pixels = static_cast<double>(m.hTotal) * m.vTotal;
  if (m.dotClock == 0 || pixels == 0) return 0;
  double hz = static_cast<double>(m.dotClock) / pixels;
  if (m.modeFlags & RR_Interlace) hz *= 2;
  if (m.modeFlags & RR_DoubleScan) hz /= 2;
  return hz;
}

// The refresh rate of the CRTC that shows the point (x, y) of the root
// window; else the lowest of every lit CRTC; 0 when none reports one.
double refresh_at(Display* dpy, Window root, int x, int y) {
  XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root);
  if (res == nullptr) return 0;
  double under = 0, lowest = 0;
  for (int c = 0; c < res->ncrtc; ++c) {
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(dpy, res, res->crtcs[c]);
    if (crtc == nullptr) continue;
    double hz = 0;
    for (int m = 0; m < res->nmode && crtc->mode != 0; ++m)
      if (res->modes[m].id == crtc->mode) hz = mode_hz(res->modes[m]);
    const bool shows = x >= crtc->x && y >= crtc->y &&
                       x - crtc->x < static_cast<int>(crtc->width) &&
                       y - crtc->y < static_cast<int>(crtc->height);
    if (hz > 0 && shows && under == 0) under = hz;
    if (hz > 0 && (lowest == 0 || hz < lowest)) lowest = hz;
    XRRFreeCrtcInfo(crtc);
  }
  XRRFreeScreenResources(res);
  return under > 0 ? under : lowest;
}

}  // namespace

const char* request_swap_interval() {
  Display* dpy;
  GLXDrawable window;
  if (!current_window(&dpy, &window)) return nullptr;
  const char* extensions = glXQueryExtensionsString(dpy, XDefaultScreen(dpy));
  if (lists(extensions, "GLX_EXT_swap_control")) {
    using SwapIntervalEXT = void (*)(Display*, GLXDrawable, int);
    if (auto f = gl_function<SwapIntervalEXT>("glXSwapIntervalEXT")) {
      f(dpy, window, 1);
      return "EXT";
    }
  }
  if (lists(extensions, "GLX_MESA_swap_control")) {
    using SwapIntervalMESA = int (*)(unsigned int);
    if (auto f = gl_function<SwapIntervalMESA>("glXSwapIntervalMESA"))
      if (f(1) == 0) return "MESA";
  }
  if (lists(extensions, "GLX_SGI_swap_control")) {
    using SwapIntervalSGI = int (*)(int);
    if (auto f = gl_function<SwapIntervalSGI>("glXSwapIntervalSGI"))
      if (f(1) == 0) return "SGI";
  }
  return nullptr;
}

double frame_rate_limit() {
  const double fallback = 60;
  Display* dpy;
  GLXDrawable window;
  if (!current_window(&dpy, &window)) return fallback;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(dpy, &event_base, &error_base) ||
      XRRQueryVersion(dpy, &major, &minor) == 0 || (major == 1 && minor < 3) ||
      major < 1)
    return fallback;
  XWindowAttributes a;
  if (XGetWindowAttributes(dpy, window, &a) == 0) return fallback;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(dpy, window, a.root, a.width / 2, a.height / 2, &x, &y,
                        &child);
  const double hz = refresh_at(dpy, a.root, x, y);
  return hz > 0 ? hz : fallback;
}

void wait_for_input(int ms) {
  Display* dpy = glXGetCurrentDisplay();
  if (dpy == nullptr) return;
  // Events that Xlib has already read wait in its queue, where poll does
  // not see them.
  if (XPending(dpy) > 0) return;
  pollfd fd = {XConnectionNumber(dpy), POLLIN, 0};
  poll(&fd, 1, ms);
}

void set_window_class() {
  Display* dpy;
  GLXDrawable window;
  if (!current_window(&dpy, &window)) return;
  char name[] = "tumbrix";
  char app_class[] = "Tumbrix";
  XClassHint hint;
  hint.res_name = name;
  hint.res_class = app_class;
  XSetClassHint(dpy, window, &hint);
  XFlush(dpy);
  // A window manager reads the class when it takes a window on, which it
  // has done by now: once it holds the window, hand the window back (ICCCM
  // 4.1.4), wait until it has let go, and map the window again.
  XWindowAttributes attributes;
  if (XGetWindowAttributes(dpy, window, &attributes) == 0) return;
  const int screen = XScreenNumberOfScreen(attributes.screen);
  if (!window_manager_runs(dpy, screen)) return;
  const Atom wm_state = XInternAtom(dpy, "WM_STATE", False);
  wait_until(true, dpy, window, wm_state);
  XWithdrawWindow(dpy, window, screen);
  wait_until(false, dpy, window, wm_state);
  // GLUT returns only once the window is shown, also when it was asked to
  // start iconic (-iconic) and the user has since restored it: it comes back
  // as it was, shown.
  if (XWMHints* hints = XGetWMHints(dpy, window)) {
    if ((hints->flags & StateHint) && hints->initial_state != NormalState) {
      hints->initial_state = NormalState;
      XSetWMHints(dpy, window, hints);
    }
    XFree(hints);
  }
  XMapWindow(dpy, window);
  XFlush(dpy);
}
