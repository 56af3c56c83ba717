// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_SESSION_H
#define TUMBRIX_SESSION_H

// The game's side of a record (record.h), the same on the desktop and in a
// browser: the world's balls as a table and back, making a record as the
// game is played, watching its shots for links (shot_link.h), and replaying
// a record in real time. Where the lines go, and what ends the program, is the platform's
// glue (record_file.h on the desktop).

#include <cstdint>

#include "ball.h"
#include "record.h"
#include "shot_link.h"

/// Returns the table that the two balls make, their stamps counted from the
/// clock reading origin (modulo 2^32).
Table table_of(const Ball& cue, const Ball& object, int origin);

/// Gives both balls the table's state exactly, its stamps counted from the
/// clock reading origin (modulo 2^32).
void set_table(const Table& table, int origin, Ball& cue, Ball& object);

/// Where a record's lines go, one whole line a call, as they come.
using RecordSink = void (*)(const RecordLine& line);

/// Starts a record of the game from the table as it stands, with the clock
/// reading origin as the game's origin (ticked_ms becomes origin): writes
/// the first line and the table to sink, then each input's line once the
/// game has taken it (q, which ends a game, excepted), and keeps the end
/// line ready (recording_end_line).
void start_recording(int origin, RecordSink sink);

/// Whether a record is being made.
bool recording();

/// The end line as of the last input or idle call: the last millisecond
/// ticked and the digest there. Safe to read in a signal handler: it is
/// written aside and then swapped in, and never while an input's line goes
/// out without it (see recording_defer_signal).
const RecordLine& recording_end_line();

/// For a signal handler: when an input's line has gone out and the end line
/// that goes with it has not yet been swapped in, keeps sig and returns
/// true; the recording then calls the deferred handler with it once the
/// end line is in place. Else returns false: the end line may be written.
bool recording_defer_signal(int sig);

/// Sets what a deferred signal is handed to.
void set_deferred_signal_handler(void (*handler)(int sig));

/// Writes the end line for the world as it stands (the last millisecond
/// ticked, the digest there) and stops the record; nothing when no record
/// is being made.
void finish_recording();

/// Calls watcher at each left release, before its shot, with the shot as a
/// link holds it (encode_shot): the table as it stands at the release, its
/// stamps counted from the release's millisecond, and the drag's press and
/// release. Null: no more.
void watch_shots(void (*watcher)(const Shot& shot));

/// How a replay ended: whether the world at the record's end matches its
/// digest (a record without an end matches), and the world's digest there.
using ReplayEnd = void (*)(bool matches, std::uint64_t digest);

/// Replays the record in real time from the clock reading origin: sets the
/// table, no drag, and ticked_ms to origin, makes the idle callback the
/// replay's, and hands each input to the game at origin + its millisecond,
/// inside an InputMoment at that reading, before any tick passes it. The idle
/// callback stays on while the balls move; at rest, between inputs, it goes and
/// a timer brings it back when the next input or the end is due. Once the last
/// input has come and the clock has reached the end, the world is judged at the
/// end's millisecond; once the balls rest too, ended is called (it may end the
/// program). The record must have passed parse_record or come from
/// record_of_shot.
void start_replay(const Record& record, int origin, ReplayEnd ended);

/// Whether a replay runs.
bool replaying();

/// The keyboard callback during a replay: q ends the program with status
/// 0, every other key does nothing; the pointer's callbacks are off.
void replay_keyboard(unsigned char key, int x, int y);

#endif  // TUMBRIX_SESSION_H
