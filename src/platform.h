// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_PLATFORM_H
#define TUMBRIX_PLATFORM_H

// What a platform gives the game beyond GLUT and GL, the one seam between
// the game's code and the system it runs on: the window system's part (the
// window's class, the swap interval, the refresh rate, waiting for input)
// and the records' side (what the command line asks of records). main.cpp
// calls each in its place. Every platform defines all of them:
//
// - the desktop: the window system in platform_desktop.cpp, X and GLX, kept
//   apart so that the X headers and their macros stay out of the game's
//   code; the records' side in record_file.cpp, its record files;
// - a browser, all in platform_web.cpp: the page owns the canvas, its name
//   and its pacing, and its records pass as text (web_page.cpp), so each
//   call does nothing or answers so.
//
// On the desktop, the window system's calls need the window's GL context to
// be current (right after glutCreateWindow) and do nothing, or answer their
// fallback, when what they need is missing.

#include "command_line.h"
#include "table_rules.h"

// ---- The window system -----------------------------------------------------

/// Sets the window's WM_CLASS to "tumbrix", "Tumbrix", which the desktop
/// entry names as its StartupWMClass, in a way that a window manager sees.
/// GLUT has mapped the window already and a window manager reads the class
/// once, when it takes a window on: so when one runs, the window is
/// withdrawn (ICCCM 4.1.4) once the window manager holds it, and mapped
/// again once it has let go, all before the first frame. Each wait is
/// bounded (about a second); without a window manager there is none. In a
/// browser, nothing: the page names itself.
void set_window_class();

/// Asks the driver to hold buffer swaps to the display's refresh, a swap
/// interval of 1, through the first of GLX_EXT_swap_control,
/// GLX_MESA_swap_control and GLX_SGI_swap_control that it lists and whose
/// function it gives; returns which ("EXT", "MESA", "SGI"), or null when it
/// offers none. A driver may take the interval and still not wait. In a
/// browser, null: the page asks for a frame once an animation frame, in step
/// with the display.
const char* request_swap_interval();

/// The most frames a second worth drawing: the refresh rate of the display
/// that shows the window's centre, from the X server's RandR 1.3 modes (the
/// lowest of the lit ones when none shows it), else 60; 0 where the platform
/// paces frames itself and the game need not.
double frame_rate_limit();

/// Sleeps until the window system has an event for GLUT or ms milliseconds
/// have passed, whichever comes first. In a browser, nothing: the page's
/// events come between animation frames.
void wait_for_input(int ms);

// ---- Records ---------------------------------------------------------------

/// Before glutInit, so before any display, on the desktop: readies the file
/// to record into
/// (the record's first line written, FILE itself untouched), or reads and
/// parses the record to replay or to check, its table judged by rules.
/// Returns -1 to go on; else, having printed one line (tumbrix: FILE: ...),
/// the status to end with, 2. A record readied but never started (the game
/// ends before its main loop) is taken away again. A record to check is
/// played then and there, at full speed with no display (check_record): the
/// status is 0 when it ends as recorded, else 1 with one line that names the
/// file and gives the end line the replay came to and the one recorded. In a
/// browser, -1: the page has no command line.
int open_record_file(const SessionOptions& options, const TableRules& rules);

/// Just before the main loop, once the callbacks are registered: the clock's
/// reading is the game's origin. Recording: writes the table, and from then
/// on every input as the game takes it; the record is completed with its end
/// line and put in FILE's place at exit (q, a closed window, a lost display)
/// and on SIGINT, SIGTERM and SIGHUP, which then end the program as they
/// would have. A write that fails is said at once, in one line; the game
/// goes on, FILE is left as it was, and the exit status is 1. Replaying:
/// plays the record, the pointer ignored, q ending it with status 0; once it
/// has ended, exits with status 0 when it ended as recorded, else prints
/// one line and exits with status 1. Without either, and in a browser (whose
/// page starts its own record, web_page.cpp), does nothing.
void start_record_file();

#endif  // TUMBRIX_PLATFORM_H
