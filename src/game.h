// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_GAME_H
#define TUMBRIX_GAME_H

// The game's world and its GLUT callbacks, as main.cpp defines them. main.cpp
// includes this header too, so a definition that no longer matches its
// declaration here stops the build; the tests and the benchmark drive the
// game through it.

#include "ball.h"
#include "geom2.h"

/// The table: the box from (-100, -100) to (100, 100).
extern bb2 bb;
/// The press position of the drag, in pixels; the origin means no drag.
extern point2 mouse_down;
/// The latest pointer position of the drag, in pixels.
extern point2 cur_mouse;
/// The white cue ball and the red object ball.
extern Ball ball;
extern Ball ball2;

point2 win2obj(const point2& p);
void init();
void display();
void keyboard(unsigned char key, int x, int y);
void hit(const point2& P, const point2& Q);
void mouse(int button, int state, int x, int y);
void mousemotion(int x, int y);
void idle();

#endif  // TUMBRIX_GAME_H
