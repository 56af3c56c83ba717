// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_TABLE_RULES_H
#define TUMBRIX_TABLE_RULES_H

// What a table the game can hold obeys, as a value: the box the balls stay
// inside, their radius and the length of their deceleration. The world
// builds it once (game.h's table_rules) from its own table and balls; a
// record, a shot link and whatever else judges a table take it as a
// parameter, so that they can be built and tested without the world.

#include "geom2.h"

/// The table's rules: its box, the balls' radius and the length of the
/// deceleration a moving ball is given, in table units.
class TableRules {
 public:
  TableRules(const bb2& box, float radius, float deceleration)
      : _box(box), _radius(radius), _deceleration(deceleration) {}

  /// Returns the table's box.
  const bb2& box() const { return _box; }
  /// Returns each ball's radius.
  float radius() const { return _radius; }
  /// Returns the length of a new velocity's deceleration, per millisecond
  /// squared.
  float deceleration() const { return _deceleration; }

 private:
  bb2 _box;
  float _radius;
  float _deceleration;
};

#endif  // TUMBRIX_TABLE_RULES_H
