// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_SESSION_H
#define TUMBRIX_SESSION_H

// The game's side of a record (record.h), the same on the desktop and in a
// browser: the world's balls as a table and back, making a record as the
// game is played, watching its shots for links (shot_link.h), and replaying
// a record: in real time or slower or faster, paused, sought, stopped to
// play on, or checked at full speed with no display. Where the lines go,
// and what ends the program, is the platform's glue (record_file.h on the
// desktop).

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

/// Returns the end line for the world as it stands: the last millisecond
/// ticked, from the record's origin, and the digest there. For a record
/// being made.
RecordLine recording_end_now();

/// Writes the end line for the world as it stands (recording_end_now) and
/// stops the record; nothing when no record is being made.
void finish_recording();

/// Calls watcher at each left release, before its shot, with the shot as a
/// link holds it (encode_shot): the table as it stands at the release, its
/// stamps counted from the release's millisecond, and the drag's press and
/// release. Null: no more.
void watch_shots(void (*watcher)(const Shot& shot));

/// How a replay ended: whether the world at the record's end matches its
/// digest (a record without an end matches), and the world's digest there.
using ReplayEnd = void (*)(bool matches, std::uint64_t digest);

/// The longest a replay of a record without an end (a shot link's) runs:
/// ten minutes of the game's time. Such a replay ends when both balls rest
/// after its last input, or here if they still move.
constexpr std::uint32_t kLinkReplayLimitMs = 600000;

/// Replays the record from the clock reading origin, its millisecond 0: sets
/// the table, no drag, and ticked_ms to origin, makes the idle callback the
/// replay's, and from then on hands each input to the game at origin + its
/// millisecond, inside an InputMoment at that reading, before any tick
/// passes it, as the replay's time (below) comes to it: at 1x the clock's.
/// The idle callback stays on while the balls move; at rest, between inputs,
/// it goes and a timer brings it back when the next input or the end is due.
/// At the replay's end (replay_length_ms) the world is judged, the end's
/// frame drawn, and then ended called (it may end the program); the replay
/// then stands at its end, nothing running, until seek_replay takes it back
/// or stop_replay ends it. Starts at 1x, not paused. The record must have
/// passed parse_record or come from record_of_shot. A record being made
/// meanwhile (start_recording) takes the replay's inputs as the game takes
/// them.
void start_replay(const Record& record, int origin, ReplayEnd ended);

/// Whether a replay runs: from start_replay until stop_replay.
bool replaying();

/// The replay's length in milliseconds of the game: the record's end line;
/// for a record without one (a shot link's), the first millisecond at which
/// both balls rest after its last input, or kLinkReplayLimitMs. Known from
/// start_replay on.
std::uint32_t replay_length_ms();

/// Where the replay stands, in milliseconds of the game from its start (0
/// to replay_length_ms()): where the replay's time has come by the clock's
/// reading now. The table shows it once the idle callback has run.
std::uint32_t replay_time_ms();

/// Sets the replay's speed, in quarters of the clock's: 1 (1/4x), 2 (1/2x),
/// 4 (1x), 8 (2x) or 16 (4x); returns false, changing nothing, for any
/// other. The replay's time goes on from where it stands. Every speed plays
/// the same inputs at the same milliseconds of the game, so every speed
/// ends to the bit where 1x does.
bool set_replay_speed(int quarters);

/// The replay's speed in quarters (4 is 1x); start_replay sets 4.
int replay_speed();

/// Pauses the replay (true) where it stands, the ticks owed up to the
/// clock's reading run first: the table then stands still and nothing runs
/// (no idle callback; a timer armed before wakes nothing) until it is
/// resumed (false) from the same millisecond. Seeking while paused shows that moment and stays paused.
void pause_replay(bool pause);

/// Whether the replay is paused.
bool replay_paused();

/// Takes the replay to its millisecond ms (ms past the end: the end) at
/// once, and shows the table exactly as the replay stands there: forward, the
/// replay runs on at full speed; back, it starts again from its table and
/// runs to ms. Its time then goes on from ms at its speed, unless paused.
/// A record being made of the game (start_recording, from the replay's
/// origin) goes back with it: it starts again, its sink getting its first
/// line anew. Reaching the end reports it (ended) as playing to it does,
/// once each time the replay comes to its end from before it.
void seek_replay(std::uint32_t ms);

/// Ends the replay where it stands (ended is not called): the player plays
/// on from the table as it stands there, the drag gone, the game's idle
/// callback on, the balls' stamps and the clock's ticked_ms moved to the
/// clock's reading. A record being made carries on after the replay's
/// inputs, as if its game had been played. The platform gives the player's
/// input back. Nothing when no replay runs.
void stop_replay();

/// Plays the record at full speed to its end with no display and no GLUT
/// call, from clock reading 0, and judges it there: returns whether the
/// world then matches its end line (a record without one matches), and
/// sets digest_there to the world's digest. The world is left as the
/// record's end has it. For tumbrix --check and the tests.
bool check_record(const Record& record, std::uint64_t& digest_there);

/// The keyboard callback during a replay: q ends the program with status
/// 0, every other key does nothing; the pointer's callbacks are off.
void replay_keyboard(unsigned char key, int x, int y);

/// Gives the player's input to the game (GLUT's mouse, motion and keyboard
/// callbacks the game's), or, for a replay, takes it away but for q
/// (replay_keyboard): an input during a replay would run the ticks up to its
/// reading, past the record's next input, and go into a record being made
/// among the replay's.
void take_player_input(bool take);

#endif  // TUMBRIX_SESSION_H
