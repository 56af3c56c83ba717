// SPDX-License-Identifier: MIT
#include "fake_glut.h"

#include <GL/glut.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <utility>

#include "hosted_main.h"

// After the stand-in's own header and GLUT's, as in the game. In a browser
// the game has no window system to ask (platform_web.cpp), so the
// GLX and Xlib stand-ins are left out there.
#ifndef __EMSCRIPTEN__
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <dlfcn.h>
#include <poll.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define TUMBRIX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TUMBRIX_ASAN 1
#endif
#endif
#ifdef TUMBRIX_ASAN
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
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
// The program's own command line, for run_main_loop.
int program_argc = 0;
char** program_argv = nullptr;
bool attributes_fail = false;

// The timers of glutTimerFunc, in the order they were registered, each
// with the millisecond it falls due at and its delay.
struct DueTimer {
  std::uint32_t due;
  long order;
  unsigned ms;
  void (*callback)(int);
  int value;
};
std::vector<DueTimer> due_timers;
long timer_order = 0;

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
// nanosleep's calls and their sum.
long sleep_calls = 0;
long long sleep_ns = 0;
// poll's calls on the connection and their timeouts' sum.
long poll_calls = 0;
long long poll_ms = 0;
int pending_events = 0;
// The window on the root window.
int window_x = 0, window_y = 0, window_width = 500, window_height = 500;
std::string glx_extensions;
int randr_major = 0, randr_minor = 0;
std::vector<Crtc> randr_crtcs;

// The replies handed out and not yet freed. Each lives in a block of its
// own from malloc, as Xlib's do: the reply's bytes and a NUL after them
// (Xlib's own, so that a reply of no items is one byte long), between a
// head that the heap may write its bookkeeping into once the block is
// freed and a tail that reads past the reply find. Head, tail and, once
// freed, the reply itself are scribbled over, so that a read past the end
// or after XFree sees none of the reply's values; under AddressSanitizer
// the tail is poisoned too and the freed block is the heap's, so either
// read is reported where it happens.
struct Reply {
  unsigned char* block;
  std::size_t size;  // the reply's bytes, without the NUL
};
constexpr std::size_t kHead = 16, kTail = 16;
constexpr unsigned char kScribble = 0x5a;
std::vector<Reply> replies;

// Frees a reply that new_reply handed out; anything else aborts.
void free_reply(void* data) {
  for (auto r = replies.begin(); r != replies.end(); ++r) {
    if (r->block + kHead != data) continue;
    ASAN_UNPOISON_MEMORY_REGION(r->block + kHead + r->size + 1, kTail);
    std::memset(r->block, kScribble, kHead + r->size + 1 + kTail);
    std::free(r->block);
    replies.erase(r);
    return;
  }
  std::abort();
}

#ifndef __EMSCRIPTEN__
// A reply holding size bytes, a copy of bytes.
unsigned char* new_reply(const void* bytes, std::size_t size) {
  const std::size_t whole = kHead + size + 1 + kTail;
  auto* block = static_cast<unsigned char*>(std::malloc(whole));
  if (block == nullptr) std::abort();
  std::memset(block, kScribble, whole);
  if (size > 0) std::memcpy(block + kHead, bytes, size);
  block[kHead + size] = '\0';
  ASAN_POISON_MEMORY_REGION(block + kHead + size + 1, kTail);
  replies.push_back(Reply{block, size});
  return block + kHead;
}

// A reply of size bytes, all zero.
unsigned char* new_zeroed_reply(std::size_t size) {
  std::vector<unsigned char> zeros(size, 0);
  return new_reply(zeros.data(), size);
}

// The atoms and the owner the window-manager stand-in answers with.
const Atom kWmState = kWmStateAtom;
const Atom kWmS0 = 0x102;
const Window kWmOwner = 0x77;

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
void set_window_geometry(int x, int y, int width, int height) {
  window_x = x;
  window_y = y;
  window_width = width;
  window_height = height;
}
void set_glx_extensions(const std::string& names) { glx_extensions = names; }
void set_randr(int major, int minor, std::vector<Crtc> crtcs) {
  randr_major = major;
  randr_minor = minor;
  randr_crtcs = std::move(crtcs);
}
void set_pending_events(int n) { pending_events = n; }
long polls() { return poll_calls; }
long long polled_ms() { return poll_ms; }
const std::vector<Timer>& timers() {
  static std::vector<Timer> waiting;
  waiting.clear();
  for (const DueTimer& t : due_timers)
    waiting.push_back(Timer{t.ms, t.callback, t.value});
  return waiting;
}
void fire_timers() {
  const std::vector<DueTimer> due = std::move(due_timers);
  due_timers.clear();
  for (const DueTimer& t : due) t.callback(t.value);
}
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
  due_timers.clear();
  clock_ms = 0;
  step_per_read = 0;
  has_display = true;
  has_drawable = true;
  attributes_fail = false;
  window_manager = WindowManager::kNeverRan;
  wm_states.clear();
  wm_reads = 0;
  initial_state = kNormalState;
  while (!replies.empty()) free_reply(replies.back().block + kHead);
  sleep_calls = 0;
  sleep_ns = 0;
  poll_calls = 0;
  poll_ms = 0;
  pending_events = 0;
  set_window_geometry(0, 0, 500, 500);
  glx_extensions.clear();
  set_randr(0, 0, {});
  recorded.clear();
  registered = at_main_loop_callbacks;
  reset_counters();
}
const Callbacks& callbacks() { return registered; }

void run_due_timers() {
  for (;;) {
    auto due = due_timers.end();
    for (auto t = due_timers.begin(); t != due_timers.end(); ++t) {
      // Due when the clock has reached it, across the wrap.
      if (static_cast<std::int32_t>(clock_ms - t->due) < 0) continue;
      if (due == due_timers.end() ||
          static_cast<std::int32_t>(t->due - due->due) < 0 ||
          (t->due == due->due && t->order < due->order))
        due = t;
    }
    if (due == due_timers.end()) return;
    const DueTimer run = *due;
    due_timers.erase(due);
    run.callback(run.value);
  }
}
std::size_t timers_waiting() { return due_timers.size(); }
int next_timer_due() {
  if (due_timers.empty()) return time();
  std::uint32_t best = due_timers.front().due;
  for (const DueTimer& t : due_timers)
    if (static_cast<std::int32_t>(t.due - best) < 0) best = t.due;
  return static_cast<int>(best);
}
long unfreed() { return static_cast<long>(replies.size()); }
long sleeps() { return sleep_calls; }
long long slept_ns() { return sleep_ns; }

}  // namespace fake_glut

using fake_glut::record;

extern "C" {

void glutInit(int*, char**) { record("glutInit", {}); }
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
void glutSetWindowTitle(const char* title) {
  record("glutSetWindowTitle", {}, title);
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
void glutReshapeFunc(void (*f)(int, int)) {
  fake_glut::registered.reshape = f;
  record("glutReshapeFunc", {});
}
void glutTimerFunc(unsigned int ms, void (*f)(int), int value) {
  if (f == nullptr) std::abort();  // GLUT refuses a timer without a callback
  fake_glut::due_timers.push_back(fake_glut::DueTimer{
      fake_glut::clock_ms + ms, fake_glut::timer_order++, ms, f, value});
  record("glutTimerFunc", {static_cast<double>(ms)});
}
void glutMainLoop() {
  record("glutMainLoop", {});
  fake_glut::at_main_loop = fake_glut::recorded;
  fake_glut::at_main_loop_callbacks = fake_glut::registered;
  fake_glut::recorded.clear();
  std::exit(run_main_loop(fake_glut::program_argc, fake_glut::program_argv));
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
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  record("glViewport",
         {static_cast<double>(x), static_cast<double>(y),
          static_cast<double>(width), static_cast<double>(height)});
}
void glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  record("glScissor",
         {static_cast<double>(x), static_cast<double>(y),
          static_cast<double>(width), static_cast<double>(height)});
}
void glEnable(GLenum cap) { record("glEnable", {static_cast<double>(cap)}); }
void glDisable(GLenum cap) { record("glDisable", {static_cast<double>(cap)}); }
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
  out->root = fake_glut::kRoot;
  out->width = fake_glut::window_width;
  out->height = fake_glut::window_height;
  return 1;
}
Bool XTranslateCoordinates(Display* dpy, Window from, Window to, int x, int y,
                           int* to_x, int* to_y, Window* child) {
  record("XTranslateCoordinates",
         {static_cast<double>(from), static_cast<double>(to),
          static_cast<double>(x), static_cast<double>(y)},
         fake_glut::display_note(dpy));
  if (dpy != fake_glut::kDisplay || from != fake_glut::kWindow ||
      to != fake_glut::kRoot)
    std::abort();  // the game asks for nothing else
  *to_x = fake_glut::window_x + x;
  *to_y = fake_glut::window_y + y;
  *child = 0;
  return True;
}
int XDefaultScreen(Display* dpy) {
  if (dpy != fake_glut::kDisplay) std::abort();
  return 0;
}
int XConnectionNumber(Display* dpy) {
  if (dpy != fake_glut::kDisplay) std::abort();
  return fake_glut::kConnection;
}
int XPending(Display* dpy) {
  if (dpy != fake_glut::kDisplay) std::abort();
  return fake_glut::pending_events;
}
// poll on the display's connection finds nothing at once; anything else
// goes to the real poll. (glibc's declaration marks the descriptors as
// written only, which they are not: poll reads what to wait for.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
int poll(struct pollfd* fds, nfds_t n, int timeout) {
  if (n == 1 && fds[0].fd == fake_glut::kConnection) {
    if (fds[0].events != POLLIN || timeout < 0) std::abort();
    ++fake_glut::poll_calls;
    fake_glut::poll_ms += timeout;
    fds[0].revents = 0;
    return 0;
  }
  using Poll = int (*)(struct pollfd*, nfds_t, int);
  static const auto real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
  return real(fds, n, timeout);
}
#pragma GCC diagnostic pop

const char* glXQueryExtensionsString(Display* dpy, int screen) {
  if (dpy != fake_glut::kDisplay || screen != 0) std::abort();
  return fake_glut::glx_extensions.c_str();
}
}  // extern "C"

namespace {
// The swap-interval functions of the extensions listed.
void swap_interval_ext(Display* dpy, GLXDrawable drawable, int interval) {
  record("glXSwapIntervalEXT",
         {static_cast<double>(drawable), static_cast<double>(interval)},
         fake_glut::display_note(dpy));
}
int swap_interval_mesa(unsigned int interval) {
  record("glXSwapIntervalMESA", {static_cast<double>(interval)});
  return 0;
}
int swap_interval_sgi(int interval) {
  record("glXSwapIntervalSGI", {static_cast<double>(interval)});
  return 0;
}
bool listed(const char* extension) {
  const std::string& all = fake_glut::glx_extensions;
  return (" " + all + " ").find(std::string(" ") + extension + " ") !=
         std::string::npos;
}
}  // namespace

extern "C" {
__GLXextFuncPtr glXGetProcAddress(const GLubyte* name) {
  const char* n = reinterpret_cast<const char*>(name);
  record("glXGetProcAddress", {}, n);
  if (std::strcmp(n, "glXSwapIntervalEXT") == 0 &&
      listed("GLX_EXT_swap_control"))
    return reinterpret_cast<__GLXextFuncPtr>(&swap_interval_ext);
  if (std::strcmp(n, "glXSwapIntervalMESA") == 0 &&
      listed("GLX_MESA_swap_control"))
    return reinterpret_cast<__GLXextFuncPtr>(&swap_interval_mesa);
  if (std::strcmp(n, "glXSwapIntervalSGI") == 0 &&
      listed("GLX_SGI_swap_control"))
    return reinterpret_cast<__GLXextFuncPtr>(&swap_interval_sgi);
  return nullptr;
}

Bool XRRQueryExtension(Display* dpy, int* event_base, int* error_base) {
  if (dpy != fake_glut::kDisplay) std::abort();
  *event_base = 89;
  *error_base = 147;
  return fake_glut::randr_major > 0 ? True : False;
}
Status XRRQueryVersion(Display* dpy, int* major, int* minor) {
  // Xlib's RandR asks the server only when it has the extension.
  if (dpy != fake_glut::kDisplay || fake_glut::randr_major == 0) std::abort();
  *major = fake_glut::randr_major;
  *minor = fake_glut::randr_minor;
  return 1;
}
XRRScreenResources* XRRGetScreenResourcesCurrent(Display* dpy, Window root) {
  record("XRRGetScreenResourcesCurrent", {static_cast<double>(root)},
         fake_glut::display_note(dpy));
  using fake_glut::randr_crtcs;
  if (dpy != fake_glut::kDisplay || root != fake_glut::kRoot ||
      fake_glut::randr_major == 0 ||
      (fake_glut::randr_major == 1 && fake_glut::randr_minor < 3))
    std::abort();  // a request the server would refuse
  const std::size_t n = randr_crtcs.size();
  // One block: the resources, then the CRTCs' ids, then the modes.
  const std::size_t size =
      sizeof(XRRScreenResources) + n * sizeof(RRCrtc) + n * sizeof(XRRModeInfo);
  auto* block = fake_glut::new_zeroed_reply(size);
  auto* res = reinterpret_cast<XRRScreenResources*>(block);
  res->ncrtc = static_cast<int>(n);
  res->crtcs = reinterpret_cast<RRCrtc*>(block + sizeof(XRRScreenResources));
  res->nmode = static_cast<int>(n);
  res->modes = reinterpret_cast<XRRModeInfo*>(
      block + sizeof(XRRScreenResources) + n * sizeof(RRCrtc));
  for (std::size_t i = 0; i < n; ++i) {
    res->crtcs[i] = 0x40 + i;
    XRRModeInfo& m = res->modes[i];
    m.id = randr_crtcs[i].mode;
    m.width = randr_crtcs[i].width;
    m.height = randr_crtcs[i].height;
    m.dotClock = randr_crtcs[i].dot_clock;
    m.hTotal = randr_crtcs[i].h_total;
    m.vTotal = randr_crtcs[i].v_total;
    m.modeFlags = randr_crtcs[i].flags;
  }
  return res;
}
XRRCrtcInfo* XRRGetCrtcInfo(Display* dpy, XRRScreenResources* res,
                            RRCrtc crtc) {
  if (dpy != fake_glut::kDisplay || res == nullptr) std::abort();
  const std::size_t i = crtc - 0x40;
  if (i >= fake_glut::randr_crtcs.size()) std::abort();
  const fake_glut::Crtc& c = fake_glut::randr_crtcs[i];
  auto* info = reinterpret_cast<XRRCrtcInfo*>(
      fake_glut::new_zeroed_reply(sizeof(XRRCrtcInfo)));
  info->x = c.x;
  info->y = c.y;
  info->width = c.mode != 0 ? c.width : 0;
  info->height = c.mode != 0 ? c.height : 0;
  info->mode = c.mode;
  return info;
}
void XRRFreeCrtcInfo(XRRCrtcInfo* info) { fake_glut::free_reply(info); }
void XRRFreeScreenResources(XRRScreenResources* res) {
  fake_glut::free_reply(res);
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
  *type = fake_glut::kWmState;
  *format = 32;
  if (wm_states[i] == fake_glut::kWmStateOfNoItems) {
    *data = fake_glut::new_reply(nullptr, 0);
    return Success;
  }
  // WM_STATE: the state, then the icon window; asked for one long, the
  // reply holds the one and says one more is left.
  const long state = wm_states[i];
  *count = 1;
  *after = 4;
  *data = fake_glut::new_reply(&state, sizeof state);
  return Success;
}
XWMHints* XGetWMHints(Display* dpy, Window w) {
  record("XGetWMHints", {static_cast<double>(w)}, fake_glut::display_note(dpy));
  if (w != fake_glut::kWindow || fake_glut::initial_state < 0) return nullptr;
  XWMHints hints;
  std::memset(&hints, 0, sizeof hints);
  hints.flags = StateHint | InputHint;
  hints.input = True;
  hints.initial_state = fake_glut::initial_state;
  return reinterpret_cast<XWMHints*>(
      fake_glut::new_reply(&hints, sizeof hints));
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
  fake_glut::free_reply(data);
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

// The game starts with its program name alone; the program's command line
// is its own, handed to run_main_loop once the game enters glutMainLoop.
int main(int argc, char** argv) {
  fake_glut::program_argc = argc;
  fake_glut::program_argv = argv;
  char* game_argv[] = {argv[0], nullptr};
  return tumbrix_main(1, game_argv);
}
