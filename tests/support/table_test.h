// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_TESTS_TABLE_TEST_H
#define TUMBRIX_TESTS_TABLE_TEST_H

// What the tests of the record, the shot link and the session share: the
// game's rules as literals (the world's table_rules holds the same, which a
// test of the world checks), a table with both balls moving, a record's
// input, and a float's bits.

#include <cstdint>
#include <cstring>

#include "geom2.h"
#include "record.h"
#include "table_rules.h"

/// Returns the bits of f.
inline std::uint32_t Bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

/// The game's rules: the box from (-100, -100) to (100, 100), balls of
/// radius 10, a deceleration of 0.0002 in single precision.
inline TableRules GameRules() {
  return TableRules(bb2(-100.0f, -100.0f, 200.0f, 200.0f), 10.0f,
                    0x1.a36e2ep-13f);
}

/// A record's input at millisecond ms: the left button's, at (x, y) in the
/// table's pixels, for a press, a release or a motion; the key x for a key.
inline RecordInput Input(std::uint32_t ms, InputKind kind, float x = 0,
                         float y = 0) {
  RecordInput in;
  in.ms = ms;
  in.kind = kind;
  in.at = point2(x, y);
  in.key = 'x';
  return in;
}

/// A table that the game can hold, with both balls moving and the cue
/// ball's last good position apart from its centre.
inline Table MovingTable() {
  Table t;
  t.cue.pos = point2(-50.25f, 40.0f);
  t.cue.last_good = point2(-50.5f, 40.125f);
  t.cue.v = vec2(0.3f, -0.1f);
  t.cue.a = vec2(-0x1.8de818p-13f, 0x1.094564p-14f);
  t.cue.t0 = -120;
  t.cue.t = 0;
  t.object.pos = t.object.last_good = point2(12.0f, -7.0f);
  t.object.v = vec2(-0.0f, 0.05f);
  t.object.a = vec2(0.0f, -GameRules().deceleration());
  t.object.t0 = -7;
  t.object.t = 0;
  return t;
}

#endif  // TUMBRIX_TESTS_TABLE_TEST_H
