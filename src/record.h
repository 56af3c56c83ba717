// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_RECORD_H
#define TUMBRIX_RECORD_H

// A game as text: the table it starts from, every input at the millisecond
// it came, and how it ended. The game is a function of exactly these, so a
// record replays to the bit on any machine, at any pace, on the desktop and
// in a browser. This unit is the format, its parser, the check and the
// digest of a table; it calls no GLUT, reads no clock and takes the table's
// rules as a value, so the desktop, the page and the tests share it. The
// numbers' text is number_text.h's; a shot as a link holds it, shot_link.h's.
//
// The record, version 1, one line per item, each ending in a newline (a
// carriage return before it is allowed), fields apart by spaces or tabs:
//
//   tumbrix-record 1
//   cue at X Y good X Y v X Y a X Y stamps T0 T
//   object at X Y good X Y v X Y a X Y stamps T0 T
//   MS press BUTTON X Y        a button went down at pixel (X, Y)
//   MS release BUTTON X Y      a button came up there
//   MS motion X Y              the pointer moved with a button held
//   MS key CODE                a key's character, in decimal
//   end MS DIGEST
//
// - A ball's line holds its whole motion state: centre, last good position,
//   velocity, deceleration, and the clock stamps of its last velocity change
//   and last motion step as signed milliseconds from the origin. The floats
//   are exact hexadecimal floats ([-]0x1.HHHHHHp±E, [-]0x0.HHHHHHp-126 below
//   the normal range, 0x0p+0 and -0x0p+0), written by this unit's own
//   formatter (number_text.h), the same on every platform and in every
//   locale.
// - MS is whole milliseconds from the game's origin (the clock's reading
//   just before the main loop), 0 to 2^32 - 1; inputs come in time order.
// - BUTTON is left, middle, right or GLUT's number of another button. X and
//   Y are in the table's 500-pixel space (x from the table's left edge, y up
//   from its bottom edge), written as whole numbers where they are whole and
//   as hexadecimal floats where they are not.
// - The key q ends the game; it is no input line but the end line.
// - The end line: the last millisecond ticked and the digest of both balls'
//   state there, as 16 lower-case hexadecimal digits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "geom2.h"
#include "table_rules.h"

/// The record format's version, which this game writes and reads; a record
/// of a later version is refused.
constexpr int kRecordVersion = 1;
/// The largest magnitude of an input's coordinate, in table pixels: up to
/// it floats hold every whole pixel, and every drag gives a finite shot.
constexpr float kRecordPixelLimit = 16777216.0f;
/// The largest magnitude of a velocity component a table may hold, in table
/// units per millisecond: above any drag within kRecordPixelLimit.
constexpr float kRecordSpeedLimit = 262144.0f;
/// The most bytes a record may hold, 256 MiB: ten hours of dragging at the
/// 125 motion events a second of a common mouse are 4.5 million motion lines
/// of 24 bytes (`36000000 motion 412 318`), 108 MB, and 198 MB where a
/// window of another size makes every position a hexadecimal float (44
/// bytes a line). A longer text is refused before it is read.
constexpr std::size_t kRecordSizeLimit = std::size_t{1} << 28;
/// The most bytes a line of a record may hold before its newline: the
/// longest this game writes is 186 (an object ball's line with every float
/// of 16 characters and both stamps of 11), and a line edited by hand keeps
/// room for more spaces. A longer line is refused before the rest is read.
constexpr std::size_t kRecordLineLimit = 256;

/// One ball's motion state as a record holds it: the clock stamps count
/// from the origin, so that the same table stands at any clock reading.
struct TableBall {
  point2 pos;
  point2 last_good;
  vec2 v;
  vec2 a;
  std::int32_t t0 = 0;
  std::int32_t t = 0;
};

/// Both balls: the table a record starts from, or stands at.
struct Table {
  TableBall cue;
  TableBall object;
};

/// Returns null when the game can hold the table under rules, else what is
/// wrong, as a phrase for a message: a ball's centre or last good position
/// not inside the box by more than the radius, the last good positions not
/// more than two radii apart, a velocity component beyond kRecordSpeedLimit,
/// or a deceleration that is not the game's (none at rest; else of a length
/// within a factor of two of the rules', no component along the
/// velocity's). Every float must be finite. A table the game can hold comes
/// to rest.
const char* table_fault(const Table& table, const TableRules& rules);

/// Returns the digest of the table: FNV-1a, 64 bits, over the bits of each
/// ball's centre, last good position, velocity and deceleration (x then y)
/// and its two stamps, cue ball first, each as 4 little-endian bytes.
std::uint64_t digest(const Table& table);

/// What an input was.
enum class InputKind : unsigned char { press, release, motion, key };

/// One input of a record: its millisecond from the origin, its kind, the
/// button (press and release), the position in table pixels (press,
/// release, motion) and the key's character (key).
struct RecordInput {
  std::uint32_t ms = 0;
  InputKind kind = InputKind::motion;
  int button = 0;
  point2 at;
  unsigned char key = 0;
};

/// A whole record. has_end is false only for a record made from a shot
/// link (record_of_shot, shot_link.h), which has no end to compare with.
struct Record {
  Table table;
  std::vector<RecordInput> inputs;
  bool has_end = false;
  std::uint32_t end_ms = 0;
  std::uint64_t end_digest = 0;
};

/// One line of a record: size characters, the newline included, then a
/// NUL, in a buffer of its own, so that the game writes records as it goes
/// without a heap allocation.
struct RecordLine {
  char text[256];
  std::size_t size = 0;
};

/// Returns the first line, "tumbrix-record 1\n".
RecordLine header_line();
/// Returns the line of a ball of the table (cue: the cue ball's).
RecordLine ball_line(const TableBall& ball, bool cue);
/// Returns an input's line.
RecordLine input_line(const RecordInput& input);
/// Returns the end line for the last millisecond ticked and the digest.
RecordLine end_line(std::uint32_t ms, std::uint64_t digest);
/// Returns the record whole: header, table, inputs and (when it has one)
/// its end.
std::string format_record(const Record& record);

/// Where and how a record is wrong: line is the line's number from 1.
struct RecordError {
  int line = 0;
  std::string what;
};

/// Reads a whole record from text, its table judged by rules. On success fills
/// in out (has_end true) and returns true; else fills in error with the first
/// line that is wrong and what is wrong with it, and returns false. The faults
/// it names: an empty text, one that is not a record, a later version, a line
/// that is not the one expected there or holds more, a number that is not one
/// (or not an exact float, or out of range), an input beyond kRecordPixelLimit,
/// a table the game cannot hold (table_fault), times that go back, text
/// after the end, and a text cut short (no end line, or a last line
/// without its newline).
bool parse_record(const std::string& text, const TableRules& rules, Record& out,
                  RecordError& error);

/// Fills in error for a text of size bytes, more than kRecordSizeLimit:
/// line 0 (no line is at fault), "larger than any record (SIZE bytes, at
/// most 268435456)".
void record_size_fault(std::uint64_t size, RecordError& error);

/// Returns "tumbrix: FILE: line N: what is wrong" (for line 0 "tumbrix:
/// FILE: what is wrong"), without a newline, FILE quoted (quote.h).
std::string record_message(const std::string& file, const RecordError& error);

#endif  // TUMBRIX_RECORD_H
