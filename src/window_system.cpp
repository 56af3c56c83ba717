// SPDX-License-Identifier: MIT
#include "window_system.h"

// The X headers come last: their macros (None, Bool, Status) must not reach
// the game's own headers.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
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

}  // namespace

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
