// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_TESTS_GAME_GLOBALS_H
#define TUMBRIX_TESTS_GAME_GLOBALS_H

// The game's world globals and callbacks, as main.cpp defines them, for the
// programs that drive the game from outside: the tests and the benchmark.

#include "ball.h"
#include "geom2.h"

extern bb2 bb;
extern point2 mouse_down;
extern point2 cur_mouse;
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

#endif  // TUMBRIX_TESTS_GAME_GLOBALS_H
