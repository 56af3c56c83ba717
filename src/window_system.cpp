// SPDX-License-Identifier: MIT
#include "window_system.h"

// The X headers come last: their macros (None, Bool, Status) must not reach
// the game's own headers.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <ctime>

namespace {

using SwapIntervalEXT = void (*)(Display*, GLXDrawable, int);
using SwapIntervalMESA = int (*)(unsigned int);

// Returns whether name is one whole entry of a space-separated list.
bool listed(const char* list, const char* name) {
  if (list == nullptr) return false;
  const size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
    const bool starts = p == list || p[-1] == ' ';
    const bool ends = p[n] == '\0' || p[n] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

// Returns the GLX function of that name, or null.
template <typename F>
F lookup(const char* name) {
  return reinterpret_cast<F>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// Gives the display and the window of the current GL context; returns false
// when no context, or no window, is current.
bool current_window(Display** dpy, GLXDrawable* window) {
  *dpy = glXGetCurrentDisplay();
  *window = glXGetCurrentDrawable();
  return *dpy != nullptr && *window != 0;
}

// Returns whether a window manager still holds the window: its WM_STATE
// property is there and says other than WithdrawnState.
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

// Waits, a bounded time, until no window manager holds the window.
void wait_until_withdrawn(Display* dpy, Window window) {
  // The atom exists once any window manager has run on this display.
  const Atom wm_state = XInternAtom(dpy, "WM_STATE", True);
  if (wm_state == 0) return;
  const timespec pause = {0, 10 * 1000 * 1000};  // 10 ms
  for (int tries = 0; tries < 100 && managed(dpy, window, wm_state); ++tries)
    nanosleep(&pause, nullptr);
}

}  // namespace

void request_unsynced_swaps() {
  Display* dpy;
  GLXDrawable drawable;
  if (!current_window(&dpy, &drawable)) return;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(dpy, drawable, &attributes) == 0) return;
  const char* extensions =
      glXQueryExtensionsString(dpy, XScreenNumberOfScreen(attributes.screen));
  // GLX_SGI_swap_control cannot ask for 0, so it is no use here.
  if (listed(extensions, "GLX_EXT_swap_control")) {
    if (auto set = lookup<SwapIntervalEXT>("glXSwapIntervalEXT")) {
      set(dpy, drawable, 0);
      return;
    }
  }
  if (listed(extensions, "GLX_MESA_swap_control")) {
    if (auto set = lookup<SwapIntervalMESA>("glXSwapIntervalMESA")) set(0);
  }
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
  XWindowAttributes attributes;
  if (XGetWindowAttributes(dpy, window, &attributes) == 0) {
    // No screen to withdraw from: the class comes late, but it comes.
    XSetClassHint(dpy, window, &hint);
    XFlush(dpy);
    return;
  }
  XWithdrawWindow(dpy, window, XScreenNumberOfScreen(attributes.screen));
  wait_until_withdrawn(dpy, window);
  XSetClassHint(dpy, window, &hint);
  XMapWindow(dpy, window);
  XFlush(dpy);
}
