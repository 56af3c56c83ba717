// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_SHOT_LINK_H
#define TUMBRIX_SHOT_LINK_H

// One shot as a link holds it, in an address's fragment: the table as it
// stood at a release and the drag that made it, which a page replays as a
// record of its own. Like the record (record.h) it calls no GLUT, reads no
// clock and takes the table's rules as a value.

#include <string>

#include "geom2.h"
#include "record.h"
#include "table_rules.h"

/// A shot as a link holds it: the table as it stood at the release (the
/// ticks up to the release's millisecond run, its effects not yet), and the
/// drag's press and release positions in table pixels.
struct Shot {
  Table table;
  point2 press;
  point2 release;
};

/// Returns the shot as a shot link: a version digit ("1") then base64url
/// (A-Z a-z 0-9 - _, no padding), which an address's fragment holds as it
/// is. The bytes: a flags byte (per ball: moving, and last good position
/// apart from the centre), each ball's centre, [last good position],
/// [velocity and deceleration], the press, the release, as little-endian
/// floats, then a 16-bit check of the bytes before it. The table's stamps
/// are not kept: a link's table stands at its release, stamps 0.
std::string encode_shot(const Shot& shot);

/// Reads a shot link (as encode_shot makes it, without the address's '#'),
/// its table judged by rules (table_fault).
/// On success fills in out, its table's stamps 0, and returns true; else
/// sets error to what is wrong (an empty link, not a shot link, a later
/// version, a character no link holds, cut short or too long, damaged, a
/// number that is not one, a drag beyond kRecordPixelLimit, a table the
/// game cannot hold) and returns false.
bool decode_shot(const std::string& link, const TableRules& rules, Shot& out,
                 std::string& error);

/// Returns the record that plays the shot: its table, a left press at the
/// press position and a left release at the release position, both at ms
/// 0, and no end (has_end false).
Record record_of_shot(const Shot& shot);

#endif  // TUMBRIX_SHOT_LINK_H
