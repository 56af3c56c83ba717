// SPDX-License-Identifier: MIT
// A stand-in for a display whose driver syncs buffer swaps to its refresh,
// as real desktop drivers do by default, for the test X server, which never
// waits. Preloaded into the game (LD_PRELOAD), it
//   - lists GLX_EXT_swap_control and GLX_MESA_swap_control in
//     glXQueryExtensionsString (mode "none": neither),
//   - answers glXSwapIntervalEXT and glXSwapIntervalMESA, also when looked
//     up through glXGetProcAddressARB or glXGetProcAddress, and records them,
//   - makes glXSwapBuffers wait for the next boundary of the refresh while
//     the interval is not 0 (the interval starts at 1; mode "force": always).
//
// Settings, from the environment:
//   SYNCED_DISPLAY_HZ    refresh rate, default 60
//   SYNCED_DISPLAY_MODE  "honour" (default), "force" or "none"
//   SYNCED_DISPLAY_LOG   file that receives one line per event:
//                        "interval EXT|MESA N", and "swap MICROSECONDS" on
//                        the steady clock (CLOCK_MONOTONIC), which every
//                        process on the machine shares

#include <GL/glx.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
  double hz = 60;
  std::string mode = "honour";
  FILE* log = nullptr;

  Settings() {
    if (const char* hz_text = std::getenv("SYNCED_DISPLAY_HZ"))
      hz = std::atof(hz_text) > 0 ? std::atof(hz_text) : 60;
    if (const char* m = std::getenv("SYNCED_DISPLAY_MODE")) mode = m;
    if (const char* path = std::getenv("SYNCED_DISPLAY_LOG"))
      log = std::fopen(path, "w");
  }
};

Settings& settings() {
  static Settings s;
  return s;
}

int swap_interval = 1;  // what real drivers start with

long now_us() {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::microseconds>(
          Clock::now().time_since_epoch())
          .count());
}

void log_event(const char* what, long value) {
  FILE* log = settings().log;
  if (log == nullptr) return;
  std::fprintf(log, "%s %ld\n", what, value);
  std::fflush(log);
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Sleeps until the next multiple of the refresh period on the steady clock.
void wait_for_refresh() {
  const double period_us = 1e6 / settings().hz;
  const long boundary = static_cast<long>(
      (static_cast<long>(static_cast<double>(now_us()) / period_us) + 1) *
      period_us);
  std::this_thread::sleep_until(
      Clock::time_point(std::chrono::duration_cast<Clock::duration>(
          std::chrono::microseconds(boundary))));
}

void record_interval(const char* which, int interval) {
  log_event(which, interval);
  if (settings().mode != "none") swap_interval = interval;
}

extern "C" void stand_in_swap_interval_ext(Display*, GLXDrawable, int n) {
  record_interval("interval EXT", n);
}
extern "C" int stand_in_swap_interval_mesa(unsigned int n) {
  record_interval("interval MESA", static_cast<int>(n));
  return 0;
}

__GLXextFuncPtr stand_in_for(const char* name) {
  if (settings().mode == "none") return nullptr;
  if (std::strcmp(name, "glXSwapIntervalEXT") == 0)
    return reinterpret_cast<__GLXextFuncPtr>(&stand_in_swap_interval_ext);
  if (std::strcmp(name, "glXSwapIntervalMESA") == 0)
    return reinterpret_cast<__GLXextFuncPtr>(&stand_in_swap_interval_mesa);
  return nullptr;
}

using ProcAddress = __GLXextFuncPtr (*)(const GLubyte*);

// Returns this display's own function of that name, or the real one.
__GLXextFuncPtr proc_address(ProcAddress real, const GLubyte* name) {
  if (auto own = stand_in_for(reinterpret_cast<const char*>(name))) return own;
  return real ? real(name) : nullptr;
}

}  // namespace

extern "C" {

void glXSwapBuffers(Display* dpy, GLXDrawable drawable) {
  static const auto real =
      next<void (*)(Display*, GLXDrawable)>("glXSwapBuffers");
  real(dpy, drawable);
  if (swap_interval != 0 || settings().mode == "force") wait_for_refresh();
  log_event("swap", now_us());
}

const char* glXQueryExtensionsString(Display* dpy, int screen) {
  static const auto real =
      next<const char* (*)(Display*, int)>("glXQueryExtensionsString");
  static std::string listed;
  const char* own = real ? real(dpy, screen) : nullptr;
  // The real list loses its swap-control entries: this display decides.
  std::istringstream names(own ? own : "");
  std::string name;
  listed.clear();
  while (names >> name)
    if (name.find("swap_control") == std::string::npos) listed += name + " ";
  if (settings().mode != "none")
    listed += "GLX_EXT_swap_control GLX_MESA_swap_control ";
  return listed.c_str();
}

__GLXextFuncPtr glXGetProcAddressARB(const GLubyte* name) {
  static const auto real = next<ProcAddress>("glXGetProcAddressARB");
  return proc_address(real, name);
}

__GLXextFuncPtr glXGetProcAddress(const GLubyte* name) {
  static const auto real = next<ProcAddress>("glXGetProcAddress");
  return proc_address(real, name);
}

void glXSwapIntervalEXT(Display* dpy, GLXDrawable drawable, int interval) {
  stand_in_swap_interval_ext(dpy, drawable, interval);
}

int glXSwapIntervalMESA(unsigned int interval) {
  return stand_in_swap_interval_mesa(interval);
}

}  // extern "C"
