// SPDX-License-Identifier: MIT
// A stand-in for a display whose driver holds buffer swaps to its refresh
// whatever a program asks, for the test X server, which never waits.
// Preloaded into the game (LD_PRELOAD), it
//   - makes glXSwapBuffers wait for the next boundary of the refresh,
//   - lists GLX_EXT_swap_control and GLX_MESA_swap_control in
//     glXQueryExtensionsString and answers glXSwapIntervalEXT and
//     glXSwapIntervalMESA, also when looked up through glXGetProcAddressARB
//     or glXGetProcAddress, recording each request and keeping the wait,
//   - records the discs of every frame it swaps: the vertices between
//     glBegin(GL_POLYGON) and glEnd, with the colour of the last glColor4fv.
//
// Settings, from the environment:
//   SYNCED_DISPLAY_HZ     refresh rate, default 60
//   SYNCED_DISPLAY_WAITS  0: swaps never wait, though the display lists swap
//                         control and takes every interval asked for (a
//                         driver that ignores it); default 1
//   SYNCED_DISPLAY_LOG    file that receives one line per event:
//                         "interval EXT|MESA N", and "swap MICROSECONDS" on
//                         the steady clock (CLOCK_MONOTONIC), which every
//                         process on the machine shares
//   SYNCED_DISPLAY_FRAME  file that holds the last frame swapped, replaced
//                         whole at each swap: "frame N" (swaps so far), then
//                         for each disc "disc R G B A", a line "V X Y" for
//                         each vertex and "end"

#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
  double hz = 60;
  bool waits = true;
  FILE* log = nullptr;
  std::string frame_path;

  Settings() {
    if (const char* hz_text = std::getenv("SYNCED_DISPLAY_HZ"))
      hz = std::atof(hz_text) > 0 ? std::atof(hz_text) : 60;
    if (const char* waits_text = std::getenv("SYNCED_DISPLAY_WAITS"))
      waits = std::strcmp(waits_text, "0") != 0;
    if (const char* path = std::getenv("SYNCED_DISPLAY_LOG"))
      log = std::fopen(path, "w");
    if (const char* path = std::getenv("SYNCED_DISPLAY_FRAME"))
      frame_path = path;
  }
};

Settings& settings() {
  static Settings s;
  return s;
}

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

// The frame being drawn: its discs as text, the colour last set, whether a
// polygon is open.
std::string frame;
float colour[4] = {0, 0, 0, 0};
bool in_polygon = false;
long swaps = 0;

// Replaces the frame file with the frame just swapped, in one rename, so
// that a reader never sees half a frame.
void write_frame() {
  const std::string& path = settings().frame_path;
  if (path.empty()) return;
  const std::string part = path + ".part";
  FILE* f = std::fopen(part.c_str(), "w");
  if (f == nullptr) return;
  std::fprintf(f, "frame %ld\n%s", swaps, frame.c_str());
  std::fclose(f);
  std::rename(part.c_str(), path.c_str());
}

extern "C" void stand_in_swap_interval_ext(Display*, GLXDrawable, int n) {
  log_event("interval EXT", n);
}
extern "C" int stand_in_swap_interval_mesa(unsigned int n) {
  log_event("interval MESA", static_cast<long>(n));
  return 0;
}

__GLXextFuncPtr stand_in_for(const char* name) {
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
  ++swaps;
  write_frame();
  frame.clear();
  if (settings().waits) wait_for_refresh();
  log_event("swap", now_us());
}

void glColor4fv(const GLfloat* v) {
  static const auto real = next<void (*)(const GLfloat*)>("glColor4fv");
  std::memcpy(colour, v, sizeof colour);
  real(v);
}

void glBegin(GLenum mode) {
  static const auto real = next<void (*)(GLenum)>("glBegin");
  in_polygon = mode == GL_POLYGON;
  if (in_polygon) {
    char line[96];
    std::snprintf(line, sizeof line, "disc %.9g %.9g %.9g %.9g\n", colour[0],
                  colour[1], colour[2], colour[3]);
    frame += line;
  }
  real(mode);
}

void glVertex2f(GLfloat x, GLfloat y) {
  static const auto real = next<void (*)(GLfloat, GLfloat)>("glVertex2f");
  if (in_polygon) {
    char line[64];
    std::snprintf(line, sizeof line, "V %.9g %.9g\n", x, y);
    frame += line;
  }
  real(x, y);
}

void glEnd() {
  static const auto real = next<void (*)()>("glEnd");
  if (in_polygon) frame += "end\n";
  in_polygon = false;
  real();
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
