// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_BALL_H
#define TUMBRIX_BALL_H

#include "color.h"
#include "geom2.h"

/// Deceleration, in table units per millisecond squared, along the unit
/// vector of a new velocity; used as its single-precision value.
extern const double acc_f;

// One ball on the table: a disc that slides under constant deceleration,
// with a last good position to fall back to after a wall or a contact.
class Ball {
 public:
  /// Returns a ball of radius 10 at rest at pos, with last good position pos
  /// and both time stamps 0. Reads no clock.
  Ball(const point2& pos, const color& c)
      : _r(10.0f),
        _a(0.0f, 0.0f),
        _v(0.0f, 0.0f),
        _pos(pos),
        _last_good_pos(pos),
        _t0(0),
        _t(0),
        _color(c) {}

  /// Returns the current centre.
  const point2& pos() const { return _pos; }
  /// Returns the radius.
  float radius() const { return _r; }
  /// Returns the current velocity.
  const vec2& vec() const { return _v; }
  /// Returns the last position found clear of the walls and the other ball.
  const point2& last_good_pos() const { return _last_good_pos; }
  /// Returns the deceleration.
  const vec2& acc() const { return _a; }
  /// Returns the clock reading of the last velocity change.
  int velocity_stamp() const { return _t0; }
  /// Returns the clock reading of the last motion step or velocity change.
  int step_stamp() const { return _t; }
  /// Gives the ball a whole motion state, as the accessors above return it,
  /// exactly: a record's table (record.h). Reads no clock.
  void set_motion(const point2& pos, const point2& last_good, const vec2& v,
                  const vec2& a, int t0, int t) {
    _pos = pos;
    _last_good_pos = last_good;
    _v = v;
    _a = a;
    _t0 = t0;
    _t = t;
  }

  /// Sends the ball back to its last good position.
  void revert_pos();
  /// Commits the current position as the last good position.
  void update_last_good_pos();
  /// Draws the ball as a filled 73-vertex disc in its colour.
  void draw() const;

  /// Gives the ball velocity v, decelerating against it from now on.
  void set_velocity(const vec2& v);
  /// Takes one motion step up to the present moment of the clock. The span
  /// is the exact difference of two clock readings, right across the
  /// clock's wrap, converted to float only then.
  void update();
  /// Returns whether the ball moves: a component of the velocity is nonzero
  /// (a non-number counts as nonzero, -0 as zero).
  bool active() const { return _v.x() != 0.0f || _v.y() != 0.0f; }

  /// Tests this (striking) ball against other (struck) and, on contact,
  /// gives both new velocities and sends both back to their last good
  /// positions. Returns whether they touched.
  bool update(Ball* other);

 private:
  // The test support reads and sets the whole state, field by field.
  friend struct BallAccess;

  float _r;
  vec2 _a;
  vec2 _v;
  point2 _pos;
  point2 _last_good_pos;
  // The stamps keep the clock's own int readings, not floats of them: a
  // float holds every millisecond only up to 2^24 ms (about 4.7 hours), and
  // a span taken from the readings themselves stays exact at any uptime.
  int _t0;  // clock reading of the last velocity change
  int _t;   // clock reading of the last motion step or velocity change
  color _color;
};

#endif  // TUMBRIX_BALL_H
