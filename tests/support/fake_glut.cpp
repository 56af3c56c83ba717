// SPDX-License-Identifier: MIT
#include "fake_glut.h"

#include <GL/glut.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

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
int* saved_argc = nullptr;
char** saved_argv = nullptr;
// The default list lives in a buffer of its own: a string literal could
// share its bytes with one of the game's.
char default_extensions[] = "GLX_ARB_get_proc_address GLX_EXT_swap_control";
const char* glx_extensions = default_extensions;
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

#ifndef __EMSCRIPTEN__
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
void set_glx_extensions(const char* list) { glx_extensions = list; }
void set_current_context(bool display, bool drawable) {
  has_display = display;
  has_drawable = drawable;
}
void set_window_attributes_fail(bool fail) { attributes_fail = fail; }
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
  glx_extensions = default_extensions;
  has_display = true;
  has_drawable = true;
  attributes_fail = false;
  recorded.clear();
  reset_counters();
}
const Callbacks& callbacks() { return registered; }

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
const char* glXQueryExtensionsString(Display* dpy, int screen) {
  record("glXQueryExtensionsString", {static_cast<double>(screen)},
         fake_glut::display_note(dpy));
  return fake_glut::glx_extensions;
}
static void SwapIntervalEXT(Display* dpy, GLXDrawable drawable, int interval) {
  record("glXSwapIntervalEXT",
         {static_cast<double>(drawable), static_cast<double>(interval)},
         fake_glut::display_note(dpy));
}
static int SwapIntervalMESA(unsigned int interval) {
  record("glXSwapIntervalMESA", {static_cast<double>(interval)});
  return 0;
}
__GLXextFuncPtr glXGetProcAddressARB(const GLubyte* name) {
  const char* n = reinterpret_cast<const char*>(name);
  record("glXGetProcAddressARB", {}, n);
  if (std::strcmp(n, "glXSwapIntervalEXT") == 0)
    return reinterpret_cast<__GLXextFuncPtr>(&SwapIntervalEXT);
  if (std::strcmp(n, "glXSwapIntervalMESA") == 0)
    return reinterpret_cast<__GLXextFuncPtr>(&SwapIntervalMESA);
  return nullptr;
}
int XSetClassHint(Display* dpy, Window w, XClassHint* hint) {
  record("XSetClassHint", {static_cast<double>(w)},
         dpy == fake_glut::kDisplay
             ? (std::string(hint->res_name) + "/" + hint->res_class).c_str()
             : "another display");
  return 1;
}
int XFlush(Display*) {
  record("XFlush", {});
  return 1;
}
#endif  // __EMSCRIPTEN__

}  // extern "C"
