// SPDX-License-Identifier: MIT
#include "ball.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>

#include "clock.h"
#include "common.h"

const double acc_f = -0.0002;

namespace {

// Returns -1, 0 or +1; zero for +0, -0 and a non-number.
template <typename T>
int sign(T value) {
  if (value < T(0)) return -1;
  if (value > T(0)) return 1;
  return 0;
}

// Returns the game's clock: milliseconds since glutInit, wrapping as an int.
int now() { return clock_now(); }

// Returns the milliseconds from the reading since to the reading until as a
// float. The span is taken on the readings first (clock_span), so it is
// exact at any uptime and across the clock's wrap; a float of the readings
// themselves would lose whole milliseconds after 2^24 ms, about 4.7 hours.
float span(int since, int until) {
  return static_cast<float>(clock_span(since, until));
}

}  // namespace

void Ball::revert_pos() { _pos = _last_good_pos; }

void Ball::update_last_good_pos() { _last_good_pos = _pos; }

void Ball::draw() const {
  glColor4fv(_color.get());
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glBegin(GL_POLYGON);
  const int inc = 5;
  for (int i = 0; i <= 360; i += inc) {
    const double theta = i * PI / 180;
    const point2 p(static_cast<float>(_pos.x() + _r * std::cos(theta)),
                   static_cast<float>(_pos.y() + _r * std::sin(theta)));
    glVertex2f(p.x(), p.y());
  }
  glEnd();
}

void Ball::set_velocity(const vec2& v) {
  // Guard: a velocity of length 0 has no direction to decelerate against, so
  // the ball is put at rest. Besides the zero vector this catches vectors too
  // short for their squared length, which would otherwise keep a nonzero
  // velocity with no deceleration and slide for ever.
  if (v.length() == 0.0f) {
    _a = vec2();
    _v = vec2();
  } else {
    _a = v.normalized() * static_cast<float>(acc_f);
    _v = v;
  }
  _t0 = now();
  _t = now();
}

void Ball::update() {
  const int t = now();
  const float time_h = span(_t, t);
  vec2 v(_v.x() + _a.x() * time_h, _v.y() + _a.y() * time_h);
  // The ball stops in the step in which its motion would reverse.
  if (sign(v.x()) != sign(_v.x()) || sign(v.y()) != sign(_v.y())) {
    v = vec2();
    _a = vec2();
  }
  const vec2 d(v.x() * time_h, v.y() * time_h);
  _pos = _pos + d;
  _t = t;
  _v = v;
}

bool Ball::update(Ball* other) {
  const float dist = (_pos - other->_pos).length();
  // Touching at exactly the sum of the radii; a non-number counts as contact.
  if (dist > _r + other->_r) return false;

  const point2 a = _pos;
  const point2 b = other->_pos;
  const vec2 u = b - a;
  const point2 c = a + _r * u.normalized();
  const vec2 v(u.y(), -u.x());
  const point2 d = c + v;
  const vec2 r = reflection(_v, c, d);
  const float energy = _v.length();

  set_velocity((energy / 2) * r.normalized());
  revert_pos();
  other->set_velocity((energy / 2) * u.normalized());
  other->revert_pos();
  return true;
}
