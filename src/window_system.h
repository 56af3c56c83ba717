// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_WINDOW_SYSTEM_H
#define TUMBRIX_WINDOW_SYSTEM_H

// Glue between the window GLUT made and the X window system, kept apart so
// that the X headers and their macros stay out of the game's code. The call
// needs the window's GL context to be current (right after glutCreateWindow)
// and does nothing when what it needs is missing.

/// Sets the window's WM_CLASS to "tumbrix", "Tumbrix", which the desktop
/// entry names as its StartupWMClass, in a way that a window manager sees.
/// GLUT has mapped the window already and a window manager reads the class
/// once, when it takes a window on: so when one runs, the window is
/// withdrawn (ICCCM 4.1.4) once the window manager holds it, and mapped
/// again once it has let go, all before the first frame. Each wait is
/// bounded (about a second); without a window manager there is none.
void set_window_class();

#endif  // TUMBRIX_WINDOW_SYSTEM_H
