// SPDX-License-Identifier: MIT
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "world_test.h"

namespace {

using fake_glut::Call;
using fake_glut::first;
using fake_glut::named;
using fake_glut::names;

TEST(Startup, MainOpensTheWindowWiresTheCallbacksAndSetsUpDrawing) {
  // The size and place, which the game has read from -geometry itself,
  // once GLUT is ready; the stand-in's display has no GLX extensions and no
  // RandR.
  const std::vector<std::string> expected = {"glutInit",
                                             "glutInitWindowSize",
                                             "glutInitWindowPosition",
                                             "glutInitDisplayMode",
                                             "glutCreateWindow",
                                             "XSetClassHint",
                                             "XFlush",
                                             "XGetWindowAttributes",
                                             "XInternAtom",
                                             "glutDisplayFunc",
                                             "glutReshapeFunc",
                                             "glutKeyboardFunc",
                                             "glutMouseFunc",
                                             "glutMotionFunc",
                                             "glutIdleFunc",
                                             "glClearColor",
                                             "glMatrixMode",
                                             "glLoadIdentity",
                                             "gluOrtho2D",
                                             "glMatrixMode",
                                             "glutMainLoop"};
  const auto& calls = fake_glut::startup_calls();
  ASSERT_EQ(names(calls), expected);
  EXPECT_EQ(first(calls, "glutInitDisplayMode")->args,
            (std::vector<double>{GLUT_RGB | GLUT_DOUBLE}));
  EXPECT_EQ(first(calls, "glutInitDisplayMode")->args[0], 2.0);
  EXPECT_EQ(first(calls, "glutInitWindowSize")->args,
            (std::vector<double>{500, 500}));
  EXPECT_EQ(first(calls, "glutInitWindowPosition")->args,
            (std::vector<double>{0, 0}));
  EXPECT_EQ(first(calls, "glutCreateWindow")->text, "Tumbrix");
  EXPECT_EQ(first(calls, "XSetClassHint")->text, "tumbrix/Tumbrix")
      << "the window's WM_CLASS";
  EXPECT_EQ(first(calls, "glClearColor")->args,
            (std::vector<double>{0, 0.7f, 0, 1}));
  const std::vector<Call> modes = named(calls, "glMatrixMode");
  ASSERT_EQ(modes.size(), 2u);
  EXPECT_EQ(modes[0].args, (std::vector<double>{GL_PROJECTION}));
  EXPECT_EQ(modes[1].args, (std::vector<double>{GL_MODELVIEW}))
      << "the last matrix mode";
  EXPECT_EQ(first(calls, "gluOrtho2D")->args,
            (std::vector<double>{-100, 100, -100, 100}));

  const auto& cb = fake_glut::callbacks();
  EXPECT_EQ(cb.display, &display);
  EXPECT_EQ(cb.keyboard, &keyboard);
  EXPECT_EQ(cb.mouse, &mouse);
  EXPECT_EQ(cb.motion, &mousemotion);
  EXPECT_EQ(cb.idle, &idle);
  EXPECT_EQ(cb.reshape, &reshape);
}

TEST(Startup, WorldStartsWithTheCueBallAtMinusFiftyAndNoDrag) {
  const WorldSnapshot& w = initial_world();
  EXPECT_TRUE(IsPoint(w.cue.pos, -50.0f, -50.0f));
  EXPECT_TRUE(IsPoint(w.object.pos, 0.0f, 0.0f));
  struct Rgba {
    const char* ball;
    const color& c;
    float r, g, b;
  };
  for (const Rgba& c : {Rgba{"cue", w.cue.rgba, 1, 1, 1},
                        Rgba{"object", w.object.rgba, 1, 0, 0}}) {
    SCOPED_TRACE(c.ball);
    EXPECT_EQ(c.c.get()[0], c.r);
    EXPECT_EQ(c.c.get()[1], c.g);
    EXPECT_EQ(c.c.get()[2], c.b);
    EXPECT_EQ(c.c.get()[3], 1.0f);
  }
  for (const point2& p : {w.down, w.drag}) {
    EXPECT_TRUE(IsPoint(p, 0.0f, 0.0f));
  }
  for (const BallState* b : {&w.cue, &w.object}) {
    EXPECT_EQ(b->t0, 0);
    EXPECT_EQ(b->t, 0);
  }
}

TEST(Win2Obj, MapsEveryPixelDividingFirst) {
  // Dividing first rounds differently from multiplying first for about one
  // pixel in five; every pixel of an axis is checked against the order of
  // operations the game uses.
  for (int px = 0; px <= 500; ++px) {
    const float f = static_cast<float>(px);
    const point2 p = win2obj(point2(f, f));
    const float expected = f / 500.0f * 200.0f - 100.0f;
    ASSERT_TRUE(IsPoint(p, expected, expected)) << "pixel " << px;
  }
  struct Case {
    float px, py, x, y;
  };
  for (const Case& c :
       {Case{0, 0, -100, -100}, Case{250, 250, 0, 0}, Case{500, 500, 100, 100},
        Case{1, 499, -99.5999985f, 99.6000061f}, Case{-250, 750, -200, 200}}) {
    const point2 p = win2obj(point2(c.px, c.py));
    EXPECT_TRUE(IsPoint(p, c.x, c.y)) << c.px << ", " << c.py;
  }
}

class Frame : public WorldTest {
 protected:
  // Draws a frame and returns its aim line's two vertices, or nothing.
  std::vector<Call> AimLine() {
    fake_glut::clear_calls();
    display();
    const auto& calls = fake_glut::calls();
    std::vector<Call> line;
    for (size_t i = 0; i < calls.size(); ++i)
      if (calls[i].name == "glBegin" && calls[i].args[0] == GL_LINES)
        line.assign(calls.begin() + i + 1, calls.begin() + i + 3);
    return line;
  }
};

TEST_F(Frame, WithoutDragClearsDrawsBothBallsFlushesAndSwaps) {
  display();
  const auto& calls = fake_glut::calls();
  // Each ball: its colour, fill mode and a polygon of 73 vertices.
  std::vector<std::string> disc = {"glColor4fv", "glPolygonMode", "glBegin"};
  disc.insert(disc.end(), 73, "glVertex2f");
  disc.push_back("glEnd");
  std::vector<std::string> expected = {"glClear"};
  for (int balls = 0; balls < 2; ++balls)
    expected.insert(expected.end(), disc.begin(), disc.end());
  expected.insert(expected.end(), {"glFlush", "glutSwapBuffers"});
  ASSERT_EQ(names(calls), expected) << "no aim line";
  EXPECT_EQ(first(calls, "glClear")->args,
            (std::vector<double>{GL_COLOR_BUFFER_BIT}));
  const std::vector<Call> colours = named(calls, "glColor4fv");
  ASSERT_EQ(colours.size(), 2u);
  EXPECT_EQ(colours[0].args, (std::vector<double>{1, 1, 1, 1})) << "cue first";
  EXPECT_EQ(colours[1].args, (std::vector<double>{1, 0, 0, 1}))
      << "then the object ball";
  EXPECT_EQ(fake_glut::redisplays(), 0);
}

TEST_F(Frame, DragDrawsWhiteAimLineFromTheCueBallAlongTheDrag) {
  mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 250, 250);
  mousemotion(375, 125);
  EXPECT_EQ(mouse_down.x(), 250.0f);
  EXPECT_EQ(cur_mouse.y(), 375.0f);
  fake_glut::clear_calls();
  const auto line = AimLine();
  ASSERT_EQ(line.size(), 2u);
  EXPECT_EQ(line[0].args, (std::vector<double>{-50, -50}));
  EXPECT_EQ(line[1].args, (std::vector<double>{0, 0}));
  const auto& calls = fake_glut::calls();
  const std::vector<std::string> all = names(calls);
  ASSERT_GE(all.size(), 7u);
  const std::vector<std::string> start(all.begin(), all.begin() + 7);
  EXPECT_EQ(start, (std::vector<std::string>{"glClear", "glColor3f", "glBegin",
                                             "glVertex2f", "glVertex2f",
                                             "glEnd", "glColor4fv"}))
      << "after the clear, the line; the balls are drawn over it";
  EXPECT_EQ(first(calls, "glColor3f")->args, (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(first(calls, "glBegin")->args, (std::vector<double>{GL_LINES}));
}

TEST_F(Frame, AimLineEndsAtTheCueBallPlusTheMappedDrag) {
  // Cue positions and drags that are not round numbers: adding the mapped
  // drag as one vector rounds differently from adding its two ends apart.
  struct Case {
    point2 cue;
    int press_x, press_y, drag_x, drag_y;
    float end_x, end_y;
  };
  const Case cases[] = {
      {point2(-88.63f, 7.37f), 481, 239, 14, 91, -275.430023f, 66.5700073f},
      {point2(12.5f, -3.25f), 340, 344, 118, 16, -76.3000031f, 127.950012f},
      {point2(33.33f, -61.7f), 232, 407, 76, 149, -29.0699921f, 41.5000114f},
      {point2(-50, -50), 250, 250, 375, 125, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cue at " << c.cue);
    reset_world();
    place(ball, c.cue, c.cue);
    mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, c.press_x, c.press_y);
    mousemotion(c.drag_x, c.drag_y);
    const auto line = AimLine();
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0].args, (std::vector<double>{c.cue.x(), c.cue.y()}));
    EXPECT_EQ(line[1].args, (std::vector<double>{c.end_x, c.end_y}))
        << "aim line end";
  }
}

TEST_F(Frame, PressWithoutMovementDrawsAZeroLengthLine) {
  mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
  const auto line = AimLine();
  ASSERT_EQ(line.size(), 2u);
  EXPECT_EQ(line[0].args, line[1].args);
}

TEST_F(Frame, AimLineShowsWheneverThePressIsStoredAwayFromTheOrigin) {
  // GLUT positions; the stored y is 500 minus GLUT's. Presses beyond the
  // window come from a taller window or a pointer grab. One nonzero
  // coordinate of either sign is enough for a line.
  struct Case {
    int x, y;
    bool line;
  };
  const Case cases[] = {
      {250, 250, true}, {0, 333, true}, {40, 500, true}, {-20, 500, true},
      {0, 600, true},   {0, 400, true}, {0, 500, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "press at (" << c.x << ", " << c.y << ")");
    reset_world();
    mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, c.x, c.y);
    mousemotion(c.x + 40, c.y - 20);
    EXPECT_EQ(AimLine().size(), c.line ? 2u : 0u) << "aim line shown";
    mouse(GLUT_LEFT_BUTTON, GLUT_UP, c.x + 40, c.y - 20);
    EXPECT_TRUE(ball.active()) << "the release shoots either way";
    EXPECT_TRUE(AimLine().empty()) << "no line after the release";
  }
}

TEST_F(Frame, OtherButtonsDragWithRedrawsButNoAimLine) {
  for (int button : {GLUT_MIDDLE_BUTTON, GLUT_RIGHT_BUTTON}) {
    fake_glut::reset_counters();
    mouse(button, GLUT_DOWN, 300, 300);
    fake_glut::advance(20);  // a frame apart
    mousemotion(310, 290);
    fake_glut::advance(20);
    mousemotion(320, 280);
    EXPECT_EQ(fake_glut::redisplays(), 2);
    EXPECT_TRUE(IsPoint(cur_mouse, 320.0f, 220.0f));
    EXPECT_TRUE(IsPoint(mouse_down, 0.0f, 0.0f));
    EXPECT_TRUE(AimLine().empty());
    mouse(button, GLUT_UP, 320, 280);
    EXPECT_FALSE(ball.active()) << "no shot";
  }
}

using Keyboard = WorldTest;

TEST_F(Keyboard, LowerCaseQEndsTheProcessWithStatusZero) {
  EXPECT_EXIT(keyboard('q', 10, 20), testing::ExitedWithCode(0), "");
}

TEST_F(Keyboard, EveryOtherKeyLeavesTheGameRunning) {
  // Each key in a child process, which ends with status 7 unless the key
  // ended it first: keys on both sides of q, its upper case, and the ends of
  // the range.
  for (const unsigned char key :
       {'Q', 'p', 'r', 'z', 'a', ' ', '\x1b', '\0', '\x7f', '\xf1', '\xff'}) {
    SCOPED_TRACE(testing::Message() << "key code " << int{key});
    EXPECT_EXIT(
        {
          keyboard(key, 0, 0);
          std::exit(7);
        },
        testing::ExitedWithCode(7), "");
  }
}

TEST_F(Keyboard, OtherKeysRequestNothingAndChangeNothing) {
  for (unsigned char key : {'Q', 'a', ' ', '\x1b', '\0'}) keyboard(key, 0, 0);
  EXPECT_TRUE(fake_glut::calls().empty());
  EXPECT_EQ(fake_glut::redisplays(), 0);
  EXPECT_TRUE(SameBits(peek(ball), initial_world().cue));
}

// Cue input: mouse(), mousemotion() and hit().
using Cue = WorldTest;

TEST_F(Cue, ReleaseShootsOppositeToTheDrag) {
  // GLUT positions of press and release, and the exact velocity. The shot
  // scales the unit drag back by its length before the factor: a drag of one
  // pixel each way gives 0.00399999972, where multiplying the drag by the
  // factor directly would give 0.00400000019.
  struct Case {
    int down_x, down_y, up_x, up_y;
    float vx, vy;
  };
  const Case cases[] = {
      {250, 250, 150, 250, 0.4f, 0},   // dragged left: moves toward +x
      {100, 400, 100, 300, 0, -0.4f},  // dragged up: moves down the table
      {251, 250, 250, 251, 0.00399999972f, 0.00399999972f},
      {250, 250, 257, 253, -0.0280000009f, 0.0120000001f},
      {10, 20, -300, 900, 1.24000001f, 3.52000022f},  // outside the window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "press (" << c.down_x << ", " << c.down_y << ") release ("
                 << c.up_x << ", " << c.up_y << ")");
    reset_world();
    mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, c.down_x, c.down_y);
    EXPECT_TRUE(IsPoint(mouse_down, static_cast<float>(c.down_x),
                        static_cast<float>(500 - c.down_y)));
    EXPECT_TRUE(IsPoint(cur_mouse, mouse_down.x(), mouse_down.y()));
    mouse(GLUT_LEFT_BUTTON, GLUT_UP, c.up_x, c.up_y);
    EXPECT_TRUE(IsVec(ball.vec(), c.vx, c.vy)) << "shot velocity";
    EXPECT_TRUE(IsPoint(mouse_down, 0.0f, 0.0f));
    EXPECT_EQ(fake_glut::redisplays(), 0) << "buttons request no redraw";
  }
}

TEST_F(Cue, ReleaseWithoutPressShootsFromTheOrigin) {
  mouse(GLUT_LEFT_BUTTON, GLUT_UP, 100, 450);  // stored as (100, 50)
  EXPECT_TRUE(IsVec(ball.vec(), -0.400000006f, -0.200000003f));
}

TEST_F(Cue, ZeroLengthDragShootsAtSpeedZeroAndStopsAMovingCueBall) {
  mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 250, 250);
  mouse(GLUT_LEFT_BUTTON, GLUT_UP, 150, 250);
  ASSERT_TRUE(ball.active());
  fake_glut::advance(30);
  mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 200, 200);
  mouse(GLUT_LEFT_BUTTON, GLUT_UP, 200, 200);
  const BallState s = peek(ball);
  EXPECT_FALSE(ball.active());
  EXPECT_TRUE(IsVec(s.a, 0.0f, 0.0f));
  EXPECT_TRUE(AllFinite(s));
  EXPECT_EQ(s.t, 30);
}

TEST_F(Cue, ShotWhileMovingReplacesTheVelocityAndRestartsTheClock) {
  mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 250, 250);
  mouse(GLUT_LEFT_BUTTON, GLUT_UP, 150, 250);
  fake_glut::advance(200);
  idle();
  mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 250, 250);
  mouse(GLUT_LEFT_BUTTON, GLUT_UP, 250, 300);
  EXPECT_TRUE(IsVec(ball.vec(), 0.0f, 0.200000003f));
  EXPECT_EQ(peek(ball).t0, 200);
  EXPECT_EQ(peek(ball).t, 200);
}

TEST_F(Cue, OtherButtonsAndStatesChangeNothing) {
  const WorldSnapshot before = WorldSnapshot::take();
  mouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 100, 100);
  mouse(GLUT_MIDDLE_BUTTON, GLUT_UP, 300, 100);
  mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 100, 100);
  mouse(GLUT_RIGHT_BUTTON, GLUT_UP, 300, 100);
  mouse(GLUT_LEFT_BUTTON, 7, 300, 100);
  const WorldSnapshot after = WorldSnapshot::take();
  EXPECT_TRUE(SameBits(after.cue, before.cue));
  for (const point2& p : {after.down, after.drag}) {
    EXPECT_TRUE(IsPoint(p, 0.0f, 0.0f));
  }
  EXPECT_EQ(fake_glut::clock_reads(), 5) << "one reading per input";
}

// The simulation tick, tick(), and the idle callback that runs it.
class Tick : public WorldTest {
 protected:
  // Runs one tick one millisecond later.
  static void TickAfterOneMs() {
    fake_glut::advance(1);
    idle();
  }
};

TEST_F(Tick, BothBallsAtRestChangeNothingAndRequestNoRedraw) {
  fake_glut::advance(500);
  tick();
  tick();
  for (const Ball* b : {&ball, &ball2}) {
    EXPECT_FALSE(b->active());
    EXPECT_TRUE(
        IsPoint(b->pos(), b->last_good_pos().x(), b->last_good_pos().y()));
  }
  EXPECT_EQ(ball.pos().x(), -50.0f);
  EXPECT_EQ(ball2.pos().x(), 0.0f);
  EXPECT_EQ(fake_glut::redisplays(), 0);
  EXPECT_EQ(fake_glut::clock_reads(), 4) << "two steps, no velocity set";
}

// A ball that is not clear of every wall is mirrored about a wall it
// crossed: of those, the one nearest to its last good position.
TEST_F(Tick, WallBounceMirrorsAboutTheCrossedWallNearestTheLastGoodPosition) {
  struct Case {
    const char* name;
    point2 pos, lgp;
    vec2 v;
    float vx, vy;
  };
  const Case cases[] = {
      {"right wall, also the nearest edge", point2(89.9f, 0.1f), point2(85, 0),
       vec2(0.2f, 0.1f), -0.2f, 0.1f},
      {"exactly at 90", point2(89.5f, 0), point2(80, 0), vec2(0.5f, 0), -0.5f,
       0},
      {"exactly at -90", point2(0, -89.75f), point2(0, -80), vec2(0, -0.25f), 0,
       0.25f},
      // Exactly on each wall's bound, moving along the wall as well: the
      // along component stays.
      {"exactly on the right bound", point2(89.5f, 0), point2(80, 0),
       vec2(0.5f, 0.25f), -0.5f, 0.25f},
      {"exactly on the left bound", point2(-89.5f, 0), point2(-80, 0),
       vec2(-0.5f, 0.25f), 0.5f, 0.25f},
      {"exactly on the top bound", point2(0, 89.5f), point2(0, 80),
       vec2(0.25f, 0.5f), 0.25f, -0.5f},
      {"exactly on the bottom bound", point2(0, -89.5f), point2(0, -80),
       vec2(0.25f, -0.5f), 0.25f, 0.5f},
      // The left edge is nearer (10.26 against 11.31), but the step crossed
      // only the top wall: mirrored about the left edge, the ball would cross
      // the top again on every tick.
      {"top wall near the top-left corner", point2(-89.74f, 88.69f),
       point2(-89.74f, 88.69f), vec2(-0.2485f, 1.3551f), -0.2485f, -1.3551f},
      {"right wall from 15 off both walls", point2(89.9f, -85), point2(85, -85),
       vec2(0.3f, -0.2f), -0.3f, -0.2f},
      {"past both walls, the nearer is the right", point2(89.85f, -89.8f),
       point2(89.85f, -89.8f), vec2(0.3f, -0.3f), -0.3f, -0.3f},
      {"past both walls, a tie goes to the bottom", point2(89.9f, -89.9f),
       point2(85, -85), vec2(0.3f, -0.2f), 0.3f, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_world();
    place(ball, c.pos, c.lgp, c.v);
    TickAfterOneMs();
    EXPECT_TRUE(IsVec(ball.vec(), c.vx, c.vy));
    EXPECT_TRUE(IsPoint(ball.pos(), c.lgp.x(), c.lgp.y()));
    EXPECT_TRUE(IsPoint(ball.last_good_pos(), c.lgp.x(), c.lgp.y()));
    // The deceleration now points against the new velocity.
    const BallState s = peek(ball);
    EXPECT_LE(s.a.x() * c.vx, 0.0f);
    EXPECT_LE(s.a.y() * c.vy, 0.0f);
    EXPECT_FLOAT_EQ(std::hypot(s.a.x(), s.a.y()), 0.0002f);
  }
}

// A centre past two walls at a corner turns from the nearer wall first; the
// next step takes it over the other, which turns it too, and it leaves.
TEST_F(Tick, BallPastTwoWallsTurnsFromOneThenTheOtherAndLeavesTheCorner) {
  const point2 corner_lgp(89.85f, -89.8f);
  place(ball, corner_lgp, corner_lgp, vec2(0.3f, -0.3f));
  TickAfterOneMs();
  EXPECT_LT(ball.vec().x(), 0.0f) << "turned from the right wall";
  EXPECT_LT(ball.vec().y(), 0.0f) << "not yet from the bottom";
  TickAfterOneMs();
  EXPECT_LT(ball.vec().x(), 0.0f);
  EXPECT_GT(ball.vec().y(), 0.0f) << "turned from the bottom wall";
  EXPECT_TRUE(IsPoint(ball.pos(), corner_lgp.x(), corner_lgp.y()));
  for (int ms = 0; ms < 20; ++ms) TickAfterOneMs();
  EXPECT_LT(ball.pos().x(), 85.0f);
  EXPECT_GT(ball.pos().y(), -85.0f);
  EXPECT_EQ(ball.last_good_pos().x(), ball.pos().x()) << "commits again";
}

TEST_F(Tick, ContactSendsBothBackAndNeitherCommitsNorBouncesOffAWall) {
  // The cue ball's step takes it over the right wall and into the object
  // ball; the contact restores both, so no wall is hit in this tick.
  place(ball, point2(89.9f, 0), point2(79.9f, 0), vec2(0.2f, 0));
  place(ball2, point2(75, 0), point2(55, 0));
  TickAfterOneMs();
  EXPECT_EQ(ball.pos().x(), 79.9f);
  EXPECT_EQ(ball2.pos().x(), 55.0f);
  EXPECT_EQ(ball.last_good_pos().x(), 79.9f);
  EXPECT_EQ(ball2.last_good_pos().x(), 55.0f);
  // The contact's velocities, not mirrored by a wall afterwards.
  EXPECT_FLOAT_EQ(ball.vec().x(), -0.1f);
  EXPECT_FLOAT_EQ(ball2.vec().x(), -0.1f);
}

// Which ball strikes in a contact: the cue ball while it moves, whatever the
// object ball does; the object ball when it runs into a cue ball at rest.
// The striking ball turns back mirrored and the struck ball leaves along the
// line of centres, each at half the striking ball's speed; both go back to
// their last good positions. Without deceleration the speed after the step
// is the one placed.
TEST_F(Tick, TheMovingBallStrikesAndACueBallAtRestIsStruck) {
  struct Start {
    point2 pos;
    vec2 v;
  };
  struct Case {
    const char* name;
    Start cue, object;
    float cue_vx, cue_vy, object_vx, object_vy;
  };
  const Case cases[] = {
      {"the object ball rolls head-on into the cue ball at rest",
       {point2(0, 0), vec2()},
       {point2(20.5f, 0), vec2(-1, 0)},
       -0.5f,
       0,
       0.5f,
       0},
      {"the object ball rolls obliquely into the cue ball at rest",
       {point2(0, 0), vec2()},
       {point2(12, 16.5f), vec2(-0.3f, -0.4f)},
       -0.146968216f,
       -0.202238321f,
       0.143903077f,
       0.204430684f},
      {"the cue ball rolls into the object ball at rest",
       {point2(-20.5f, 0), vec2(1, 0)},
       {point2(0, 0), vec2()},
       -0.5f,
       0,
       0.5f,
       0},
      {"both roll head-on: the cue ball strikes, the object ball's own "
       "velocity ignored",
       {point2(-20.5f, 0), vec2(1, 0)},
       {point2(0.5f, 0), vec2(-0.5f, 0.25f)},
       -0.49983567f,
       -0.0128184063f,
       0.499958932f,
       0.00640972983f},
      {"the cue ball rolls slowly as the object ball runs into it fast: the "
       "cue ball still strikes, at its own speed",
       {point2(0, 0), vec2(0.1f, 0)},
       {point2(20.5f, 0), vec2(-1, 0)},
       -0.0500000007f,
       0,
       0.049999997f,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_world();
    place(ball, c.cue.pos, c.cue.pos, c.cue.v);
    place(ball2, c.object.pos, c.object.pos, c.object.v);
    TickAfterOneMs();
    EXPECT_TRUE(IsVec(ball.vec(), c.cue_vx, c.cue_vy)) << "cue ball";
    EXPECT_TRUE(IsVec(ball2.vec(), c.object_vx, c.object_vy)) << "object ball";
    EXPECT_TRUE(IsPoint(ball.pos(), c.cue.pos.x(), c.cue.pos.y()));
    EXPECT_TRUE(IsPoint(ball2.pos(), c.object.pos.x(), c.object.pos.y()));
    EXPECT_TRUE(ball.active() && ball2.active()) << "neither stops dead";
    EXPECT_EQ(peek(ball).t0, 1) << "new velocities at the tick";
    EXPECT_EQ(peek(ball2).t0, 1);
  }
}

TEST_F(Tick, TwoBallsTouchingAtRestStayAsTheyAre) {
  for (float gap : {20.0f, 15.0f}) {
    SCOPED_TRACE(testing::Message() << "centres " << gap << " apart");
    reset_world();
    place(ball, point2(0, 0), point2(0, 0));
    place(ball2, point2(gap, 0), point2(gap, 0));
    const WorldSnapshot before = WorldSnapshot::take();
    fake_glut::advance(1);
    tick();
    EXPECT_TRUE(SameState(peek(ball), before.cue));
    EXPECT_TRUE(SameState(peek(ball2), before.object));
    EXPECT_EQ(fake_glut::redisplays(), 0);
  }
}

TEST_F(Tick, ObjectBallAtAWallKeepsItsLastGoodPositionWhileTheCueBallCommits) {
  place(ball, point2(-50, -50), point2(-50, -50), vec2(0.1f, 0));
  place(ball2, point2(0, 89.9f), point2(0, 80), vec2(0, 0.3f));
  TickAfterOneMs();
  EXPECT_EQ(ball.last_good_pos().x(), ball.pos().x());
  EXPECT_GT(ball.pos().x(), -50.0f);
  EXPECT_EQ(ball2.pos().y(), 80.0f);
  EXPECT_EQ(ball2.last_good_pos().y(), 80.0f);
  EXPECT_EQ(ball2.vec().y(), -0.3f);
}

TEST_F(Tick, MovedBallExactlyTwentyFromTheOtherBallsLastGoodPositionStays) {
  // The cue ball steps from 49.5 to exactly 50 while the object ball bounces
  // off the right wall back to 70: touching at exactly 20, so the cue ball
  // keeps its last good position; at 20.5 it commits.
  struct Case {
    float object_last_good_x;
    float cue_last_good_x;  // after the tick
  };
  for (const Case& c : {Case{70, 49.5f}, Case{70.5f, 50}}) {
    SCOPED_TRACE(testing::Message()
                 << "object ball back at " << c.object_last_good_x);
    reset_world();
    place(ball, point2(49.5f, 0), point2(49.5f, 0), vec2(0.5f, 0));
    place(ball2, point2(89.95f, 0), point2(c.object_last_good_x, 0),
          vec2(0.1f, 0));
    TickAfterOneMs();
    EXPECT_EQ(ball.pos().x(), 50.0f);
    EXPECT_EQ(ball2.pos().x(), c.object_last_good_x) << "bounced back";
    EXPECT_EQ(ball.last_good_pos().x(), c.cue_last_good_x)
        << "the cue ball's commit";
  }
}

TEST_F(Tick, RequestsARedrawWhileEitherBallMoves) {
  struct Case {
    vec2 cue, object;
    long redraws;
  };
  for (const Case& c :
       {Case{vec2(0.1f, 0), vec2(), 1}, Case{vec2(), vec2(0, -0.1f), 1},
        Case{vec2(0.1f, 0), vec2(0, -0.1f), 1}, Case{vec2(), vec2(), 0}}) {
    reset_world();
    ball.set_velocity(c.cue);
    ball2.set_velocity(c.object);
    TickAfterOneMs();
    EXPECT_EQ(fake_glut::redisplays(), c.redraws);
  }
}

// The order of the tick's steps shows when the clock moves between two reads
// in one tick: the cue ball takes its motion step first, then the object
// ball; the cue ball meets the walls first; each ball's commit follows from
// its own contact and wall results, taken before either ball commits.
TEST_F(Tick, StepsAndWallsTakeTheCueBallFirstUnderAClockThatMovesAtEveryRead) {
  struct Start {
    point2 pos, last_good;
    vec2 v;
  };
  struct After {
    point2 pos, last_good;
    int t0, t;
  };
  struct Case {
    const char* name;
    Start cue, object;
    After cue_after, object_after;
    long reads;
  };
  // The clock reads 10 at the tick's first read; every ball starts with
  // both stamps 0, so a step's span is the clock reading it took.
  const Case cases[] = {
      {"both apart from the walls",
       {point2(-50, -50), point2(-50, -50), vec2(0.1f, 0)},
       {point2(0, 50), point2(0, 50), vec2(0, 0.1f)},
       {point2(-49, -50), point2(-49, -50), 0, 10},
       {point2(0, 51.0999985f), point2(0, 51.0999985f), 0, 11},
       2},
      {"both over a wall",
       {point2(89.5f, 0), point2(80, 0), vec2(0.5f, 0)},
       {point2(0, -89.5f), point2(0, -80), vec2(0, -0.5f)},
       {point2(80, 0), point2(80, 0), 12, 13},
       {point2(0, -80), point2(0, -80), 14, 15},
       6},
      {"the cue ball over a wall, the object ball commits",
       {point2(89.5f, 0), point2(80, 0), vec2(0.5f, 0)},
       {point2(0, 0), point2(0, 0), vec2(0.1f, 0.1f)},
       {point2(80, 0), point2(80, 0), 12, 13},
       {point2(1.10000002f, 1.10000002f), point2(1.10000002f, 1.10000002f), 0,
        11},
       4},
      {"the object ball over a wall, the cue ball commits",
       {point2(-50, -50), point2(-50, -50), vec2(0.1f, 0)},
       {point2(0, 89.5f), point2(0, 80), vec2(0, 0.5f)},
       {point2(-49, -50), point2(-49, -50), 0, 10},
       {point2(0, 80), point2(0, 80), 12, 13},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_world();
    place(ball, c.cue.pos, c.cue.last_good, c.cue.v);
    place(ball2, c.object.pos, c.object.last_good, c.object.v);
    fake_glut::set_time(10);
    fake_glut::set_step_per_read(1);
    tick();
    const struct {
      const char* which;
      const BallState s;
      const After& want;
    } results[] = {{"cue ball", peek(ball), c.cue_after},
                   {"object ball", peek(ball2), c.object_after}};
    for (const auto& r : results) {
      SCOPED_TRACE(r.which);
      EXPECT_TRUE(IsPoint(r.s.pos, r.want.pos.x(), r.want.pos.y()));
      EXPECT_TRUE(
          IsPoint(r.s.last_good, r.want.last_good.x(), r.want.last_good.y()));
      EXPECT_EQ(r.s.t0, r.want.t0) << "velocity stamp";
      EXPECT_EQ(r.s.t, r.want.t) << "step stamp";
    }
    EXPECT_EQ(fake_glut::clock_reads(), c.reads);
  }
}

// A bounce off the wall sends the object ball back to its last good position
// while, in the same tick, the cue ball moves up to within 20 of that
// position. Committing the cue ball there would leave the two last good
// positions touching: every later tick would find contact, send both back to
// the same touching places and halve their speeds, until both froze.
TEST_F(Tick, BallsBehindABounceNeverCommitTouchingPositionsAndComeApart) {
  place(ball2, point2(89.95f, 0), point2(89.95f, 0));
  ball2.set_velocity(vec2(0.1f, 0));
  place(ball, point2(69.7f, 0), point2(69.7f, 0));
  ball.set_velocity(vec2(0.3f, 0));

  TickAfterOneMs();
  EXPECT_GT((ball.last_good_pos() - ball2.last_good_pos()).length(), 20.0f);
  EXPECT_EQ(ball.last_good_pos().x(), 69.7f) << "the cue ball did not commit";

  // The idle callback may come many times in a millisecond; only the first
  // call in it ticks.
  for (int ms = 0; ms < 20000 && (ball.active() || ball2.active()); ++ms) {
    fake_glut::advance(1);
    for (int i = 0; i < 20; ++i) {
      idle();
      ASSERT_GT((ball.last_good_pos() - ball2.last_good_pos()).length(), 20.0f);
    }
  }
  EXPECT_FALSE(ball.active());
  EXPECT_FALSE(ball2.active());
  EXPECT_GT((ball.pos() - ball2.pos()).length(), 20.0f);

  // And a shot still moves the cue ball.
  mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 250, 250);
  mouse(GLUT_LEFT_BUTTON, GLUT_UP, 300, 250);
  const point2 start = ball.pos();
  for (int ms = 0; ms < 100; ++ms) TickAfterOneMs();
  EXPECT_GT((ball.pos() - start).length(), 5.0f);
}

}  // namespace
