// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_TESTS_FAKE_GLUT_H
#define TUMBRIX_TESTS_FAKE_GLUT_H

// A stand-in for GLUT, GL, GLU and the few GLX and Xlib calls of the game,
// with the system's own declarations. It records the drawing, window and
// window-system calls, captures the callbacks that main registers, owns the
// clock behind glutGet(GLUT_ELAPSED_TIME), and hands the program to
// run_main_loop when main enters glutMainLoop.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fake_glut {

/// The id of the window GLUT made, as the GLX and Xlib stand-ins answer it.
constexpr unsigned long kWindow = 0x2a;
/// The root window, and the display connection's file descriptor.
constexpr unsigned long kRoot = 0x1;
constexpr int kConnection = 1000;

/// One recorded call: its name, its numeric arguments and any text argument.
struct Call {
  std::string name;
  std::vector<double> args;
  std::string text;
};

/// Returns the calls recorded since the last clear_calls().
const std::vector<Call>& calls();
/// Forgets the recorded calls.
void clear_calls();
/// Returns the calls that main made before it entered glutMainLoop.
const std::vector<Call>& startup_calls();

/// Returns the names of calls, in order.
std::vector<std::string> names(const std::vector<Call>& calls);
/// Returns the first of calls with that name, or null.
const Call* first(const std::vector<Call>& calls, const std::string& name);
/// Returns, in order, the calls whose names begin with prefix (a whole name
/// gives every call of that name).
std::vector<Call> named(const std::vector<Call>& calls,
                        const std::string& prefix);

/// Sets the clock, in milliseconds since glutInit. Like the real clock it
/// counts modulo 2^32 and reads as an int, so past 2^31 ms it reads negative.
void set_time(std::uint32_t ms);
/// Moves the clock on by ms, wrapping as the real one does.
void advance(int ms);
/// Returns the clock as glutGet reads it.
int time();
/// Makes every clock read move the clock on by ms afterwards (0: never).
void set_step_per_read(int ms);
/// Returns how often the clock was read since the counters were reset.
long clock_reads();
/// Returns how many redraws were requested since the counters were reset.
long redisplays();
/// Sets both counters to zero.
void reset_counters();

/// Sets whether a GL context is current: with no display, or no drawable,
/// glXGetCurrentDisplay or glXGetCurrentDrawable answer none.
void set_current_context(bool display, bool drawable);
/// Sets whether XGetWindowAttributes fails (returns 0 and fills in nothing).
void set_window_attributes_fail(bool fail);
/// Sets the window's place on the root window and its size, as
/// XGetWindowAttributes and XTranslateCoordinates answer them. Until set,
/// 500 by 500 at (0, 0).
void set_window_geometry(int x, int y, int width, int height);

/// The GLX extensions that glXQueryExtensionsString lists, separated by
/// spaces, and whose swap-interval functions glXGetProcAddress gives (each
/// recorded as "glXSwapIntervalEXT" and so on, with its interval). Until
/// set, none.
void set_glx_extensions(const std::string& names);

/// One CRTC of the X server's RandR screen resources: where it shows the
/// root window, and its mode's timing (a mode of 0 for an unlit CRTC).
struct Crtc {
  int x, y;
  unsigned width, height;
  unsigned long mode;
  unsigned long dot_clock;
  unsigned h_total, v_total;
  unsigned long flags;
};
/// Sets the RandR extension the server has: none (major 0), or that version
/// with those CRTCs, each with a mode of its own. Until set, none. RandR's
/// replies are heap blocks that its own free functions must free (unfreed()
/// counts them too; a wrong pointer aborts).
void set_randr(int major, int minor, std::vector<Crtc> crtcs);

/// Sets how many events XPending finds queued (until set, 0).
void set_pending_events(int n);
/// Returns how often poll was called on the display's connection, and the
/// timeouts it was asked for in all, in milliseconds, since the reset. The
/// stand-in's poll finds nothing and returns at once.
long polls();
long long polled_ms();

/// A timer that glutTimerFunc registered: its delay, callback and value.
struct Timer {
  unsigned ms;
  void (*callback)(int);
  int value;
};
/// Returns the timers registered and not yet fired, in order.
const std::vector<Timer>& timers();
/// Fires every timer registered so far, in order, forgetting them first.
void fire_timers();

/// Puts everything the stand-in holds back as at program start, except what
/// main left behind (its startup calls, and the callbacks as main registered
/// them, which come back so): no timers, the clock at 0 with
/// no step per read, a current context whose
/// window attributes can be had, no window manager ever run on the display,
/// WM_HINTS asking for NormalState, no replies unfreed, no sleeps, polls or
/// timers, no GLX extensions, no RandR, the window 500 by 500 at (0, 0), no
/// recorded calls and both counters at 0.
void reset();

/// The display's window manager and its hold on the window. kNeverRan: no
/// window manager has run on the display (no WM_S0 atom); kGone: one ran,
/// but none owns the WM_S0 selection now; kRuns: one owns it. Each read of
/// the window's WM_STATE takes the next of `states` (the last one repeats;
/// none: no property), kNoWmState standing for a property that is not
/// there. Until set, no window manager has run.
enum class WindowManager { kNeverRan, kGone, kRuns };
constexpr long kNoWmState = -1;
/// In `states`: this read of WM_STATE fails (XGetWindowProperty answers
/// BadWindow).
constexpr long kWmStateReadFails = -2;
/// In `states`: WM_STATE is there but holds no items (a reply of count 0,
/// whose data is Xlib's one NUL byte).
constexpr long kWmStateOfNoItems = -3;
/// The atom that XInternAtom answers for "WM_STATE".
constexpr unsigned long kWmStateAtom = 0x101;
/// Returns how many replies the stand-in's X calls have handed out (a
/// property's data, a window's hints) that XFree has not yet freed. Each is
/// a heap block of its own, which XFree scribbles over and frees: a read
/// after XFree, or past a reply's end, finds none of its values (and under
/// AddressSanitizer is reported). XFree of anything else aborts.
long unfreed();
/// Returns how often nanosleep was called, and how long it was asked to
/// sleep in all, since the reset. The stand-in's nanosleep records the
/// request and returns at once.
long sleeps();
long long slept_ns();
void set_window_manager(WindowManager wm, std::vector<long> states);
/// Sets the initial state that the window's WM_HINTS ask for (GLUT sets
/// NormalState, or IconicState under -iconic); -1: the window has no
/// WM_HINTS. Until set, NormalState.
void set_initial_state(int state);

/// Runs, in the order they fall due (the earlier registered first on a tie),
/// the timers of glutTimerFunc whose time has come by the clock; a timer
/// that one registers runs too if its time has come. Timers run only here,
/// as GLUT runs them only from its main loop, never early.
void run_due_timers();
/// Returns how many timers wait to run.
std::size_t timers_waiting();
/// Returns the millisecond the earliest waiting timer falls due at; the
/// clock's reading when none waits.
int next_timer_due();

/// The callbacks as they are registered now (the game takes its idle callback
/// off at rest and puts it back with a shot).
struct Callbacks {
  void (*display)() = nullptr;
  void (*keyboard)(unsigned char, int, int) = nullptr;
  void (*mouse)(int, int, int, int) = nullptr;
  void (*motion)(int, int) = nullptr;
  void (*idle)() = nullptr;
  void (*reshape)(int, int) = nullptr;
};
const Callbacks& callbacks();

}  // namespace fake_glut

/// Defined by each program built on the stand-in: glutMainLoop calls it with
/// the program's command line and exits with its result. The stand-in's
/// main starts the game (tumbrix_main) with its program name alone.
int run_main_loop(int argc, char** argv);

#endif  // TUMBRIX_TESTS_FAKE_GLUT_H
