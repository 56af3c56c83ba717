// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_WINDOW_SYSTEM_H
#define TUMBRIX_WINDOW_SYSTEM_H

// Glue between the window GLUT made and the X window system, kept apart so
// that the X headers and their macros stay out of the game's code. Each call
// needs the window's GL context to be current (right after glutCreateWindow)
// and does nothing, or answers its fallback, when what it needs is missing.

/// Sets the window's WM_CLASS to "tumbrix", "Tumbrix", which the desktop
/// entry names as its StartupWMClass, in a way that a window manager sees.
/// GLUT has mapped the window already and a window manager reads the class
/// once, when it takes a window on: so when one runs, the window is
/// withdrawn (ICCCM 4.1.4) once the window manager holds it, and mapped
/// again once it has let go, all before the first frame. Each wait is
/// bounded (about a second); without a window manager there is none.
void set_window_class();

/// Asks the driver to hold buffer swaps to the display's refresh, a swap
/// interval of 1, through the first of GLX_EXT_swap_control,
/// GLX_MESA_swap_control and GLX_SGI_swap_control that it lists and whose
/// function it gives; returns which ("EXT", "MESA", "SGI"), or null when it
/// offers none. A driver may take the interval and still not wait.
const char* request_swap_interval();

/// The most frames a second worth drawing: the refresh rate of the display
/// that shows the window's centre, from the X server's RandR 1.3 modes (the
/// lowest of the lit ones when none shows it), else 60; 0 where the platform
/// paces frames itself and the game need not.
double frame_rate_limit();

/// Sleeps until the window system has an event for GLUT or ms milliseconds
/// have passed, whichever comes first.
void wait_for_input(int ms);

#endif  // TUMBRIX_WINDOW_SYSTEM_H
