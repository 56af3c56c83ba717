// SPDX-License-Identifier: MIT
#include "window_system.h"

// The X headers come last: their macros (None, Bool, Status) must not reach
// the game's own headers.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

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
  XSetClassHint(dpy, window, &hint);
  XFlush(dpy);
}
