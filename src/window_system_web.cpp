// SPDX-License-Identifier: MIT
// The window glue in a browser: the page owns the canvas, its name and its
// pacing, so there is nothing to ask of a window system.
#include "window_system.h"

void set_window_class() {}
