// SPDX-License-Identifier: MIT
#include "ball.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "world_test.h"

namespace {

const color kWhite(1, 1, 1);
const float kNaN = std::numeric_limits<float>::quiet_NaN();

using BallTest = WorldTest;  // for the clock and the recorded calls

TEST_F(BallTest, NewBallRestsAtItsStartWithRadiusTenAndClearStamps) {
  const Ball b(point2(-50, -50), kWhite);
  const BallState s = peek(b);
  EXPECT_EQ(b.radius(), 10.0f);
  EXPECT_FALSE(b.active());
  EXPECT_TRUE(IsVec(b.vec(), 0.0f, 0.0f));
  EXPECT_TRUE(IsVec(s.a, 0.0f, 0.0f));
  EXPECT_EQ(b.pos().x(), -50.0f);
  EXPECT_EQ(b.last_good_pos().y(), -50.0f);
  EXPECT_EQ(s.t0, 0);
  EXPECT_EQ(s.t, 0);
  EXPECT_EQ(fake_glut::clock_reads(), 0) << "construction reads no clock";
}

// The tests read and write a ball's private state through BallState, one
// field for each of Ball's members. This check names the field that comes
// through wrong.
TEST_F(BallTest, StateViewMatchesEveryFieldOfBall) {
  Ball b(point2(3, -4), color(0.25f, 0.5f, 0.75f));
  fake_glut::set_time(40);
  fake_glut::set_step_per_read(1);
  b.set_velocity(vec2(0.6f, -0.8f));  // reads 40, then 41
  fake_glut::set_step_per_read(0);
  fake_glut::set_time(50);
  b.update_last_good_pos();
  b.update();  // 9 ms at the new velocity, from t = 41
  const BallState s = peek(b);
  EXPECT_EQ(s.r, 10.0f) << "field r";
  EXPECT_TRUE(IsVec(s.a, -0.000120000004f, 0.000159999996f)) << "field a";
  EXPECT_TRUE(IsVec(s.v, b.vec().x(), b.vec().y())) << "field v";
  EXPECT_TRUE(IsPoint(s.pos, b.pos().x(), b.pos().y())) << "field pos";
  EXPECT_TRUE(IsPoint(s.last_good, 3.0f, -4.0f)) << "field last_good";
  EXPECT_EQ(s.t0, 40) << "field t0";
  EXPECT_EQ(s.t, 50) << "field t";
  EXPECT_EQ(s.rgba.get()[0], 0.25f) << "field rgba";
  EXPECT_EQ(s.rgba.get()[2], 0.75f) << "field rgba";
  EXPECT_EQ(s.rgba.get()[3], 1.0f) << "field rgba";
  EXPECT_NE(b.pos().x(), 3.0f) << "the step moved the ball";
}

TEST_F(BallTest, RevertRestoresTheLastCommittedPointAfterAnyNumberOfSteps) {
  Ball b(point2(1, 2), kWhite);
  b.revert_pos();
  EXPECT_EQ(b.pos().x(), 1.0f);
  b.set_velocity(vec2(0.1f, 0.05f));
  fake_glut::advance(10);
  b.update();
  b.update_last_good_pos();
  const point2 committed = b.pos();
  b.revert_pos();
  EXPECT_EQ(b.pos().x(), committed.x());
  for (int i = 0; i < 5; ++i) {
    fake_glut::advance(7);
    b.update();
  }
  EXPECT_NE(b.pos().x(), committed.x());
  b.revert_pos();
  EXPECT_TRUE(IsPoint(b.pos(), committed.x(), committed.y()));
}

TEST_F(BallTest, DrawIssuesColourFillModeAnd73VerticesFromFiveDecimalPi) {
  const Ball b(point2(3, -4), color(1, 0, 0));
  b.draw();
  const auto& calls = fake_glut::calls();
  ASSERT_EQ(calls.size(), 3u + 73u + 1u);
  EXPECT_EQ(calls[0].name, "glColor4fv");
  EXPECT_EQ(calls[0].args, (std::vector<double>{1, 0, 0, 1}));
  EXPECT_EQ(calls[1].name, "glPolygonMode");
  EXPECT_EQ(calls[1].args, (std::vector<double>{GL_FRONT_AND_BACK, GL_FILL}));
  EXPECT_EQ(calls[2].name, "glBegin");
  EXPECT_EQ(calls[2].args, (std::vector<double>{GL_POLYGON}));
  for (int k = 0; k < 73; ++k) {
    const double theta = (5 * k) * 3.14159 / 180;
    const auto& c = calls[3 + k];
    ASSERT_EQ(c.name, "glVertex2f");
    EXPECT_EQ(static_cast<float>(c.args[0]),
              static_cast<float>(3.0 + 10.0 * std::cos(theta)))
        << k;
    EXPECT_EQ(static_cast<float>(c.args[1]),
              static_cast<float>(-4.0 + 10.0 * std::sin(theta)))
        << k;
  }
  EXPECT_EQ(calls.back().name, "glEnd");
}

TEST_F(BallTest, OutlineFallsShortOfFullAnglesBecausePiIsRounded) {
  Ball(point2(), kWhite).draw();
  const auto& v = fake_glut::calls();
  EXPECT_EQ(v[3].args, (std::vector<double>{10, 0}));
  const auto& at90 = v[3 + 18].args;
  const auto& at180 = v[3 + 36].args;
  const auto& at360 = v[3 + 72].args;
  EXPECT_GT(at90[0], 0.0);  // slightly before 90 degrees
  EXPECT_LT(at90[0], 1e-3);
  EXPECT_FLOAT_EQ(static_cast<float>(at90[1]), 10.0f);
  EXPECT_GT(at180[1], 0.0);  // slightly before 180 degrees
  EXPECT_LT(at360[1], 0.0);  // slightly before a full turn
  EXPECT_GT(at360[1], -1e-3);
}

TEST_F(BallTest, SetVelocityCopiesItAndStampsTwoClockReads) {
  Ball b(point2(), kWhite);
  fake_glut::set_time(40);
  fake_glut::set_step_per_read(1);
  const vec2 v(0.12f, -0.16f);
  b.set_velocity(v);
  const BallState s = peek(b);
  EXPECT_TRUE(IsVec(b.vec(), v.x(), v.y()));
  EXPECT_EQ(s.t0, 40);
  EXPECT_EQ(s.t, 41);

  b.set_velocity(b.vec());  // its own velocity: the same as a copy
  const BallState again = peek(b);
  EXPECT_TRUE(IsVec(again.a, s.a.x(), s.a.y()));
  EXPECT_EQ(again.v.y(), v.y());
}

TEST_F(BallTest, DecelerationIsTheUnitVelocityTimesTheFactor) {
  // Exact: the unit vector first, then the factor. Scaling the velocity by
  // the factor over the length in one go rounds differently for most of
  // these; the first ones are such cases on purpose.
  struct Case {
    vec2 v;
    float ax, ay;
  };
  const Case cases[] = {
      {vec2(-1.2f, -1.156f), 0.000144037389f, 0.000138756004f},
      {vec2(0.3f, 0.7f), -7.87838653e-05f, -0.000183829005f},
      {vec2(-0.028f, 0.012f), 0.00018382899f, -7.8783858e-05f},
      {vec2(1.24f, 3.52f), -6.64518884e-05f, -0.000188637612f},
      {vec2(0.05f, 0.17f), -5.64332659e-05f, -0.0001918731f},
      {vec2(0.12f, -0.16f), -0.00011999999f, 0.000159999981f},
      {vec2(0.4f, 0), -0.000199999995f, 0},
      {vec2(-0.9f, 0.35f), 0.000186400925f, -7.24892452e-05f},
  };
  for (const Case& c : cases) {
    Ball b(point2(), kWhite);
    b.set_velocity(c.v);
    const BallState s = peek(b);
    EXPECT_TRUE(IsVec(s.a, c.ax, c.ay)) << "deceleration for " << c.v;
  }
}

TEST_F(BallTest, VelocityOfLengthZeroIsTheRestStateWithBothTimesStamped) {
  for (const vec2 v : {vec2(), vec2(-0.0f, 0.0f), vec2(1e-30f, 1e-30f)}) {
    Ball b(point2(), kWhite);
    b.set_velocity(vec2(0.3f, 0.1f));
    fake_glut::advance(25);
    b.set_velocity(v);
    const BallState s = peek(b);
    EXPECT_FALSE(b.active());
    EXPECT_TRUE(IsVec(s.a, 0.0f, 0.0f));
    EXPECT_EQ(s.t0, fake_glut::time());
    EXPECT_EQ(s.t, fake_glut::time());
    EXPECT_TRUE(AllFinite(s));
  }
}

struct Slide {
  const char* name;
  vec2 v;
  int rest_after_min, rest_after_max;
  float dx_min, dx_max, dy_min, dy_max;
};

void PrintTo(const Slide& s, std::ostream* os) { *os << s.name; }

class SlideTest : public WorldTest,
                  public testing::WithParamInterface<Slide> {};

TEST_P(SlideTest, SlidesUnderConstantDecelerationUntilItsMotionWouldReverse) {
  const Slide& c = GetParam();
  Ball b(point2(-50, -50), kWhite);
  b.set_velocity(c.v);
  const float ratio = c.v.x() / c.v.y();
  int ms = 0;
  while (b.active() && ms < 5000) {
    const float speed_before = b.vec().length();
    fake_glut::advance(1);
    ++ms;
    b.update();
    if (!b.active()) break;
    EXPECT_NEAR(speed_before - b.vec().length(), 0.0002f, 1e-6f);
    // Rounding alone moves the direction of a very slow ball.
    if (c.v.x() != 0.0f && c.v.y() != 0.0f && b.vec().length() > 0.01f) {
      ASSERT_NEAR(b.vec().x() / b.vec().y(), ratio, 1e-4f) << "turned";
    }
  }
  EXPECT_GE(ms, c.rest_after_min);
  EXPECT_LE(ms, c.rest_after_max);
  const float dx = b.pos().x() + 50.0f, dy = b.pos().y() + 50.0f;
  EXPECT_GE(dx, c.dx_min);
  EXPECT_LE(dx, c.dx_max);
  EXPECT_GE(dy, c.dy_min);
  EXPECT_LE(dy, c.dy_max);
  const BallState s = peek(b);
  EXPECT_TRUE(IsVec(s.a, 0.0f, 0.0f));
}

INSTANTIATE_TEST_SUITE_P(
    Motion, SlideTest,
    testing::Values(Slide{"AlongX", vec2(0.2f, 0), 999, 1001, 99.5f, 100, 0, 0},
                    Slide{"AlongY", vec2(0, 0.1f), 499, 501, 0, 0, 24.5f, 25},
                    Slide{"Oblique", vec2(0.12f, 0.16f), 999, 1001, 59.5f, 60,
                          79.5f, 80}),
    [](const testing::TestParamInfo<Slide>& i) { return i.param.name; });

TEST_F(BallTest, OneLongStepPastZeroLeavesTheBallInPlaceAtRest) {
  Ball b(point2(5, 6), kWhite);
  b.set_velocity(vec2(0.2f, 0.1f));
  fake_glut::advance(5000);
  b.update();
  EXPECT_FALSE(b.active());
  EXPECT_TRUE(IsPoint(b.pos(), 5.0f, 6.0f));
  EXPECT_EQ(peek(b).a.x(), 0.0f);
  EXPECT_EQ(peek(b).t, 5000);
}

// Returns a ball put at (1, 2), its last good position too, with velocity v
// and acceleration a, after one motion step of ms milliseconds.
Ball StandingAtOneTwoAfterAStep(vec2 v, vec2 a, int ms) {
  Ball b(point2(), kWhite);
  place(b, point2(1, 2), point2(1, 2), v, a);
  fake_glut::advance(ms);
  b.update();
  return b;
}

TEST_F(BallTest, StepThatBringsAComponentExactlyToZeroBringsRest) {
  // Each velocity is four milliseconds of its deceleration, so the step of
  // 4 ms lands on exactly zero (scaling by 4 is exact). The sign goes from
  // +1 or -1 to 0: the ball rests where it stood, with no deceleration left,
  // and a further step does not start it backwards.
  struct Case {
    const char* along;
    vec2 v, a;
  };
  const float d = 0.0002f, e = 0.00015f;
  const Case cases[] = {
      {"+x", vec2(4 * d, 0), vec2(-d, 0)},
      {"-x", vec2(-4 * d, 0), vec2(d, 0)},
      {"+y", vec2(0, 4 * d), vec2(0, -d)},
      {"-y", vec2(0, -4 * d), vec2(0, d)},
      {"-x -y", vec2(-4 * e, -4 * d), vec2(e, d)},
      {"+x -y", vec2(4 * e, -4 * d), vec2(-e, d)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.along);
    reset_world();
    Ball b = StandingAtOneTwoAfterAStep(c.v, c.a, 4);
    const BallState s = peek(b);
    EXPECT_FALSE(b.active());
    EXPECT_TRUE(IsVec(s.a, 0.0f, 0.0f)) << "deceleration cleared";
    EXPECT_TRUE(IsPoint(b.pos(), 1.0f, 2.0f));
    fake_glut::advance(4);
    b.update();
    EXPECT_FALSE(b.active()) << "stays at rest";
    EXPECT_TRUE(IsPoint(b.pos(), 1.0f, 2.0f));
  }
}

TEST_F(BallTest, StepsWithinOneMillisecondChangeNothing) {
  Ball b(point2(), kWhite);
  b.set_velocity(vec2(0.2f, 0.1f));
  fake_glut::advance(3);
  b.update();
  const BallState once = peek(b);
  b.update();
  b.update();
  EXPECT_TRUE(SameBits(peek(b), once));
}

TEST_F(BallTest, BallAtRestStaysThroughStepsOfAnySpan) {
  Ball b(point2(7, -8), kWhite);
  for (int span : {0, 1, 17, 100000, 3}) {
    fake_glut::advance(span);
    b.update();
    EXPECT_FALSE(b.active());
    EXPECT_TRUE(IsPoint(b.pos(), 7.0f, -8.0f));
    EXPECT_EQ(peek(b).t, fake_glut::time());
  }
}

TEST_F(BallTest, NegativeZeroComponentNeverTriggersTheRestTest) {
  Ball b(point2(), kWhite);
  b.set_velocity(vec2(-0.0f, 0.1f));
  for (int i = 0; i < 10; ++i) {
    fake_glut::advance(1);
    b.update();
  }
  EXPECT_TRUE(b.active()) << "sign(-0) and sign(+0) are both 0";
  EXPECT_EQ(b.pos().x(), 0.0f);
  EXPECT_GT(b.pos().y(), 0.9f);
}

TEST_F(BallTest, NonNumberComponentCountsAsZeroInTheRestTest) {
  // The rest test compares signs, and a non-number has sign 0: a component
  // that turns into a non-number changes sign from +1 or -1 to 0 and brings
  // rest, while one that is, or stays, a non-number does not.
  struct Case {
    const char* name;
    vec2 v, a;
    bool rests;
    float vy;  // the velocity's y after the step
  };
  const Case cases[] = {
      {"+x turns into a non-number", vec2(0.1f, 0), vec2(kNaN, 0), true, 0},
      {"-x turns into a non-number", vec2(-0.1f, 0), vec2(kNaN, 0), true, 0},
      {"0 turns into a non-number", vec2(), vec2(kNaN, 0), false, 0},
      {"a non-number stays one", vec2(kNaN, 0.1f), vec2(0, -0.0002f), false,
       0.0998000011f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_world();
    const Ball b = StandingAtOneTwoAfterAStep(c.v, c.a, 1);
    const BallState s = peek(b);
    EXPECT_EQ(b.active(), !c.rests);
    EXPECT_EQ(s.v.y(), c.vy);
    if (c.rests) {
      EXPECT_TRUE(IsVec(s.v, 0, 0));
      EXPECT_TRUE(IsVec(s.a, 0, 0)) << "deceleration cleared";
      EXPECT_TRUE(IsPoint(s.pos, 1, 2));
    } else {
      EXPECT_TRUE(std::isnan(s.v.x())) << "x goes on as a non-number";
      EXPECT_TRUE(std::isnan(s.pos.x()));
    }
  }
}

TEST(BallActive, NonzeroOrNonNumberComponentMeansMoving) {
  struct Case {
    vec2 v;
    bool active;
  };
  const Case cases[] = {{vec2(), false},         {vec2(-0.0f, 0), false},
                        {vec2(0, -0.0f), false}, {vec2(0, 0.25f), true},
                        {vec2(-0.5f, 0), true},  {vec2(kNaN, 0), true},
                        {vec2(0, kNaN), true}};
  for (const Case& c : cases) {
    Ball b(point2(), kWhite);
    place(b, point2(), point2(), c.v);
    EXPECT_EQ(b.active(), c.active) << c.v.x() << ", " << c.v.y();
  }
}

// Two balls that may touch: the striking ball a (white), the struck ball b
// (red).
class CollisionTest : public WorldTest {
 protected:
  Ball a{point2(), kWhite};
  Ball b{point2(), color(1, 0, 0)};
};

TEST_F(CollisionTest, BallsMoreThanTwentyApartDoNotTouchAndNothingChanges) {
  place(a, point2(0, 0), point2(-5, 0), vec2(0.2f, 0));
  place(b, point2(20.5f, 0), point2(40, 40), vec2(-0.1f, 0));
  const BallState sa = peek(a), sb = peek(b);
  EXPECT_FALSE(a.update(&b));
  EXPECT_TRUE(SameBits(peek(a), sa));
  EXPECT_TRUE(SameBits(peek(b), sb));
  EXPECT_EQ(fake_glut::clock_reads(), 0);
}

struct Contact {
  const char* name;
  point2 a;
  vec2 va;
  point2 b;
  vec2 vb;
  float ax, ay, bx, by;  // velocities after the contact
};

void PrintTo(const Contact& c, std::ostream* os) { *os << c.name; }

class ContactTest : public CollisionTest,
                    public testing::WithParamInterface<Contact> {};

TEST_P(ContactTest, BothLeaveAtHalfTheStrikingSpeedFromTheirLastGoodPositions) {
  const Contact& c = GetParam();
  // The last good positions differ from the positions at the test: the
  // response must use the latter.
  place(a, c.a, point2(-30, -30), c.va);
  place(b, c.b, point2(45, 45), c.vb);
  fake_glut::set_time(100);
  fake_glut::set_step_per_read(1);
  ASSERT_TRUE(a.update(&b));
  EXPECT_TRUE(IsVec(a.vec(), c.ax, c.ay)) << "striking ball's velocity";
  EXPECT_TRUE(IsVec(b.vec(), c.bx, c.by)) << "struck ball's velocity";
  EXPECT_TRUE(IsPoint(a.pos(), -30.0f, -30.0f));
  EXPECT_TRUE(IsPoint(b.pos(), 45.0f, 45.0f));
  EXPECT_EQ(a.last_good_pos().x(), -30.0f);
  EXPECT_EQ(b.last_good_pos().x(), 45.0f);
  // The striking ball's clock is read first, each ball's twice.
  EXPECT_EQ(peek(a).t0, 100);
  EXPECT_EQ(peek(a).t, 101);
  EXPECT_EQ(peek(b).t0, 102);
  EXPECT_EQ(peek(b).t, 103);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ContactTest,
    testing::Values(
        Contact{"HeadOn", point2(0, 0), vec2(0.2f, 0), point2(15, 0), vec2(),
                -0.1f, 0, 0.1f, 0},
        Contact{"Oblique", point2(0, 0), vec2(0.3f, 0.4f), point2(0, 20),
                vec2(), 0.15f, -0.2f, 0, 0.25f},
        Contact{"AlongTheTangent", point2(0, 0), vec2(0, 0.3f), point2(15, 0),
                vec2(), 0, 0.15f, 0.15f, 0},
        Contact{"MovingStruckBallIsIgnored", point2(0, 0), vec2(0.2f, 0),
                point2(15, 0), vec2(-0.5f, 0.3f), -0.1f, 0, 0.1f, 0},
        Contact{"RecedingStrikingBallTurnsBack", point2(0, 0), vec2(-0.2f, 0),
                point2(15, 0), vec2(), 0.1f, 0, 0.1f, 0},
        Contact{"ExactlyTwentyApartTouch", point2(0, 0), vec2(0.2f, 0),
                point2(20, 0), vec2(), -0.1f, 0, 0.1f, 0},
        // Off the axes every step of the mirror image rounds: these
        // positions make a reordered reflection one bit off in y.
        Contact{"OffAxis", point2(0, 0), vec2(-0.3f, -0.1f), point2(-19, -6),
                vec2(), 0.151511341f, 0.0452141017f, -0.150774658f,
                -0.0476130508f}),
    [](const testing::TestParamInfo<Contact>& i) { return i.param.name; });

TEST_F(CollisionTest, StrikingBallAtRestLeavesBothAtRest) {
  place(a, point2(0, 0), point2(-30, 0), vec2());
  place(b, point2(12, 5), point2(40, 40), vec2(-0.3f, 0.1f));
  ASSERT_TRUE(a.update(&b));
  EXPECT_FALSE(a.active());
  EXPECT_FALSE(b.active());
  EXPECT_TRUE(AllFinite(peek(a)));
  EXPECT_TRUE(AllFinite(peek(b)));
  EXPECT_EQ(a.pos().x(), -30.0f);
  EXPECT_EQ(b.pos().x(), 40.0f);
}

TEST_F(CollisionTest, CoincidentCentresGiveFiniteVelocities) {
  place(a, point2(3, 4), point2(-30, 0), vec2(0.2f, -0.1f));
  place(b, point2(3, 4), point2(40, 40), vec2(0.1f, 0.1f));
  ASSERT_TRUE(a.update(&b));
  EXPECT_TRUE(AllFinite(peek(a)));
  EXPECT_TRUE(AllFinite(peek(b)));
  // Back along its path at half speed; the struck ball rests.
  EXPECT_FLOAT_EQ(a.vec().x(), -0.1f);
  EXPECT_FLOAT_EQ(a.vec().y(), 0.05f);
  EXPECT_FALSE(b.active());
  EXPECT_EQ(a.pos().x(), -30.0f);
  EXPECT_EQ(b.pos().x(), 40.0f);
}

}  // namespace
