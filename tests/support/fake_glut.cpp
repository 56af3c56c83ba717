// SPDX-License-Identifier: MIT
#include "fake_glut.h"

#include <GL/glut.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <utility>

// After the stand-in's own header and GLUT's, as in the game. In a browser
// the game has no window system to ask (window_system_web.cpp), so the
// GLX and Xlib stand-ins are left out there.
#ifndef __EMSCRIPTEN__
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace fake_glut {
namespace {

std::vector<Call> recorded;
std::vector<Call> at_main_loop;
std::uint32_t clock_ms = 0;
int step_per_read = 0;
long reads = 0;
long redraws = 0;
Callbacks registered;
// The callbacks as they stood when main entered glutMainLoop.
Callbacks at_main_loop_callbacks;
int* saved_argc = nullptr;
char** saved_argv = nullptr;
bool attributes_fail = false;

#ifndef __EMSCRIPTEN__
// Stand-ins for the X display, screen and the window GLUT made.
char display_storage[64];
char screen_storage[64];
Display* const kDisplay = reinterpret_cast<Display*>(display_storage);
Screen* const kScreen = reinterpret_cast<Screen*>(screen_storage);
#endif
bool has_display = true;
bool has_drawable = true;

// The window manager and its hold on the window; see set_window_manager.
WindowManager window_manager = WindowManager::kNeverRan;
std::vector<long> wm_states;
std::size_t wm_reads = 0;
const int kNormalState = 1;  // ICCCM's NormalState
int initial_state = kNormalState;
// Replies handed out and not yet freed; nanosleep's calls and their sum.
long unfreed_replies = 0;
long sleep_calls = 0;
long long sleep_ns = 0;

#ifndef __EMSCRIPTEN__
// The atoms and the owner the window-manager stand-in answers with, and the
// storage its answers point into.
const Atom kWmState = kWmStateAtom;
const Atom kWmS0 = 0x102;
const Window kWmOwner = 0x77;
long wm_state_storage[2];
XWMHints wm_hints_storage;

// The text recorded with a call on dpy: empty on the stand-in's display.
const char* display_note(Display* dpy) {
  return dpy == kDisplay ? "" : "another display";
}
#endif

void record(const char* name, std::initializer_list<double> args,
            const char* text = "") {
  recorded.push_back(Call{name, std::vector<double>(args), text});
}

}  // namespace

const std::vector<Call>& calls() { return recorded; }
void clear_calls() { recorded.clear(); }
const std::vector<Call>& startup_calls() { return at_main_loop; }

std::vector<std::string> names(const std::vector<Call>& calls) {
  std::vector<std::string> out;
  for (const Call& c : calls) out.push_back(c.name);
  return out;
}
const Call* first(const std::vector<Call>& calls, const std::string& name) {
  for (const Call& c : calls)
    if (c.name == name) return &c;
  return nullptr;
}
std::vector<Call> named(const std::vector<Call>& calls,
                        const std::string& prefix) {
  std::vector<Call> out;
  for (const Call& c : calls)
    if (c.name.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
  return out;
}

void set_time(std::uint32_t ms) { clock_ms = ms; }
void advance(int ms) { clock_ms += static_cast<std::uint32_t>(ms); }
int time() { return static_cast<int>(clock_ms); }
void set_current_context(bool display, bool drawable) {
  has_display = display;
  has_drawable = drawable;
}
void set_window_attributes_fail(bool fail) { attributes_fail = fail; }
void set_window_manager(WindowManager wm, std::vector<long> states) {
  window_manager = wm;
  wm_states = std::move(states);
  wm_reads = 0;
}
void set_initial_state(int state) { initial_state = state; }
void set_step_per_read(int ms) { step_per_read = ms; }
long clock_reads() { return reads; }
long redisplays() { return redraws; }
void reset_counters() {
  reads = 0;
  redraws = 0;
}
void reset() {
  clock_ms = 0;
  step_per_read = 0;
  has_display = true;
  has_drawable = true;
  attributes_fail = false;
  window_manager = WindowManager::kNeverRan;
  wm_states.clear();
  wm_reads = 0;
  initial_state = kNormalState;
  unfreed_replies = 0;
  sleep_calls = 0;
  sleep_ns = 0;
  recorded.clear();
  registered = at_main_loop_callbacks;
  reset_counters();
}
const Callbacks& callbacks() { return registered; }
long unfreed() { return unfreed_replies; }
long sleeps() { return sleep_calls; }
long long slept_ns() { return sleep_ns; }

}  // namespace fake_glut

using fake_glut::record;

extern "C" {

void glutInit(int* argc, char** argv) {
  fake_glut::saved_argc = argc;
  fake_glut::saved_argv = argv;
  record("glutInit", {});
}
void glutInitDisplayMode(unsigned int mode) {
  record("glutInitDisplayMode", {static_cast<double>(mode)});
}
void glutInitWindowSize(int w, int h) {
  record("glutInitWindowSize",
         {static_cast<double>(w), static_cast<double>(h)});
}
void glutInitWindowPosition(int x, int y) {
  record("glutInitWindowPosition",
         {static_cast<double>(x), static_cast<double>(y)});
}
int glutCreateWindow(const char* title) {
  record("glutCreateWindow", {}, title);
  return 1;
}
void glutDisplayFunc(void (*f)()) {
  fake_glut::registered.display = f;
  record("glutDisplayFunc", {});
}
void glutKeyboardFunc(void (*f)(unsigned char, int, int)) {
  fake_glut::registered.keyboard = f;
  record("glutKeyboardFunc", {});
}
void glutMouseFunc(void (*f)(int, int, int, int)) {
  fake_glut::registered.mouse = f;
  record("glutMouseFunc", {});
}
void glutMotionFunc(void (*f)(int, int)) {
  fake_glut::registered.motion = f;
  record("glutMotionFunc", {});
}
void glutIdleFunc(void (*f)()) {
  fake_glut::registered.idle = f;
  record("glutIdleFunc", {});
}
void glutMainLoop() {
  record("glutMainLoop", {});
  fake_glut::at_main_loop = fake_glut::recorded;
  fake_glut::at_main_loop_callbacks = fake_glut::registered;
  fake_glut::recorded.clear();
  std::exit(run_main_loop(*fake_glut::saved_argc, fake_glut::saved_argv));
}
void glutPostRedisplay() { ++fake_glut::redraws; }
void glutSwapBuffers() { record("glutSwapBuffers", {}); }
int glutGet(GLenum query) {
  if (query != GLUT_ELAPSED_TIME) return 0;
  ++fake_glut::reads;
  const int now = fake_glut::time();
  fake_glut::advance(fake_glut::step_per_read);
  return now;
}

void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  record("glClearColor", {r, g, b, a});
}
void glClear(GLbitfield mask) {
  record("glClear", {static_cast<double>(mask)});
}
void glMatrixMode(GLenum mode) {
  record("glMatrixMode", {static_cast<double>(mode)});
}
void glLoadIdentity() { record("glLoadIdentity", {}); }
void glPolygonMode(GLenum face, GLenum mode) {
  record("glPolygonMode",
         {static_cast<double>(face), static_cast<double>(mode)});
}
void glBegin(GLenum mode) { record("glBegin", {static_cast<double>(mode)}); }
void glEnd() { record("glEnd", {}); }
void glVertex2f(GLfloat x, GLfloat y) { record("glVertex2f", {x, y}); }
void glColor3f(GLfloat r, GLfloat g, GLfloat b) {
  record("glColor3f", {r, g, b});
}
void glColor4fv(const GLfloat* v) {
  record("glColor4fv", {v[0], v[1], v[2], v[3]});
}
void glFlush() { record("glFlush", {}); }
void gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top) {
  record("gluOrtho2D", {left, right, bottom, top});
}

#ifndef __EMSCRIPTEN__
Display* glXGetCurrentDisplay() {
  return fake_glut::has_display ? fake_glut::kDisplay : nullptr;
}
GLXDrawable glXGetCurrentDrawable() {
  return fake_glut::has_drawable ? fake_glut::kWindow : 0;
}
Status XGetWindowAttributes(Display* dpy, Window w, XWindowAttributes* out) {
  record("XGetWindowAttributes", {static_cast<double>(w)},
         fake_glut::display_note(dpy));
  if (fake_glut::attributes_fail || dpy != fake_glut::kDisplay ||
      w != fake_glut::kWindow)
    return 0;
  std::memset(out, 0, sizeof *out);
  out->screen = fake_glut::kScreen;
  return 1;
}
int XScreenNumberOfScreen(Screen* s) {
  return s == fake_glut::kScreen ? 0 : -1;
}
int XSetClassHint(Display* dpy, Window w, XClassHint* hint) {
  record("XSetClassHint", {static_cast<double>(w)},
         dpy == fake_glut::kDisplay
             ? (std::string(hint->res_name) + "/" + hint->res_class).c_str()
             : "another display");
  return 1;
}
Atom XInternAtom(Display* dpy, const char* name, Bool only_if_exists) {
  record("XInternAtom", {static_cast<double>(only_if_exists)},
         dpy == fake_glut::kDisplay ? name : "another display");
  using fake_glut::WindowManager;
  if (std::strcmp(name, "WM_STATE") == 0) return fake_glut::kWmState;
  if (std::strcmp(name, "WM_S0") != 0) return 0;
  return fake_glut::window_manager != WindowManager::kNeverRan ||
                 !only_if_exists
             ? fake_glut::kWmS0
             : 0;
}
Window XGetSelectionOwner(Display* dpy, Atom selection) {
  record("XGetSelectionOwner", {static_cast<double>(selection)},
         fake_glut::display_note(dpy));
  return selection == fake_glut::kWmS0 &&
                 fake_glut::window_manager == fake_glut::WindowManager::kRuns
             ? fake_glut::kWmOwner
             : 0;
}
int XGetWindowProperty(Display* dpy, Window w, Atom property, long offset,
                       long length, Bool remove, Atom req_type, Atom* type,
                       int* format, unsigned long* count, unsigned long* after,
                       unsigned char** data) {
  record("XGetWindowProperty",
         {static_cast<double>(w), static_cast<double>(property),
          static_cast<double>(offset), static_cast<double>(length),
          static_cast<double>(remove), static_cast<double>(req_type)},
         fake_glut::display_note(dpy));
  using fake_glut::wm_states;
  *type = 0;
  *format = 0;
  *count = 0;
  *after = 0;
  *data = nullptr;
  if (w != fake_glut::kWindow || property != fake_glut::kWmState ||
      wm_states.empty())
    return Success;
  const std::size_t i = std::min(fake_glut::wm_reads++, wm_states.size() - 1);
  if (wm_states[i] == fake_glut::kWmStateReadFails) return BadWindow;
  if (wm_states[i] == fake_glut::kNoWmState) return Success;
  // WM_STATE: the state, then the icon window.
  fake_glut::wm_state_storage[0] = wm_states[i];
  fake_glut::wm_state_storage[1] = 0;
  *type = fake_glut::kWmState;
  *format = 32;
  *count = 1;
  *data = reinterpret_cast<unsigned char*>(fake_glut::wm_state_storage);
  ++fake_glut::unfreed_replies;
  return Success;
}
XWMHints* XGetWMHints(Display* dpy, Window w) {
  record("XGetWMHints", {static_cast<double>(w)}, fake_glut::display_note(dpy));
  if (w != fake_glut::kWindow || fake_glut::initial_state < 0) return nullptr;
  std::memset(&fake_glut::wm_hints_storage, 0, sizeof(XWMHints));
  fake_glut::wm_hints_storage.flags = StateHint | InputHint;
  fake_glut::wm_hints_storage.input = True;
  fake_glut::wm_hints_storage.initial_state = fake_glut::initial_state;
  ++fake_glut::unfreed_replies;
  return &fake_glut::wm_hints_storage;
}
int XSetWMHints(Display* dpy, Window w, XWMHints* hints) {
  record("XSetWMHints",
         {static_cast<double>(w), static_cast<double>(hints->flags),
          static_cast<double>(hints->initial_state),
          static_cast<double>(hints->input)},
         fake_glut::display_note(dpy));
  return 1;
}
int XFree(void* data) {
  // Only what the stand-in handed out.
  if (data != fake_glut::wm_state_storage &&
      data != &fake_glut::wm_hints_storage)
    std::abort();
  --fake_glut::unfreed_replies;
  return 1;
}
Status XWithdrawWindow(Display* dpy, Window w, int screen) {
  record("XWithdrawWindow",
         {static_cast<double>(w), static_cast<double>(screen)},
         fake_glut::display_note(dpy));
  return 1;
}
int XMapWindow(Display* dpy, Window w) {
  record("XMapWindow", {static_cast<double>(w)}, fake_glut::display_note(dpy));
  return 1;
}
int XFlush(Display*) {
  record("XFlush", {});
  return 1;
}
// The waits for the window manager poll with nanosleep: recorded, not slept.
int nanosleep(const struct timespec* request, struct timespec* remaining) {
  ++fake_glut::sleep_calls;
  fake_glut::sleep_ns +=
      static_cast<long long>(request->tv_sec) * 1000000000 + request->tv_nsec;
  if (remaining != nullptr) *remaining = timespec{0, 0};
  return 0;
}
#endif  // __EMSCRIPTEN__

}  // extern "C"
