// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_RECORD_FILE_H
#define TUMBRIX_RECORD_FILE_H

// The desktop's record files: tumbrix --record FILE writes the game there as
// it is played, and completes it on every way out; tumbrix --replay FILE
// replays the game that FILE holds (session.h does the game's side of both).
//
// A player's file is never destroyed. A record is written beside FILE, in
// FILE.XXXXXX (six characters of the system's choosing), and put in FILE's
// place, in one rename, once it is complete; until then FILE is as it was,
// and a game killed outright (SIGKILL) leaves it so, its unfinished record
// in FILE.XXXXXX. A FILE that exists and is no regular file (a device such
// as /dev/stdout, a named pipe) is written in place and never replaced.

#include <cstddef>
#include <cstdint>
#include <string>

#include "command_line.h"
#include "record.h"
#include "table_rules.h"

/// Before glutInit, so before any display: readies the file to record into
/// (the record's first line written, FILE itself untouched), or reads and
/// parses the record to replay or to check, its table judged by rules.
/// Returns -1 to go on; else, having printed one line (tumbrix: FILE: ...),
/// the status to end with, 2. A record readied but never started (the game
/// ends before its main loop) is taken away again. A record to check is
/// played then and there, at full speed with no display (check_record): the
/// status is 0 when it ends as recorded, else 1 with one line that names the
/// file and gives the end line the replay came to and the one recorded.
int open_record_file(const SessionOptions& options, const TableRules& rules);

/// Just before the main loop, once the callbacks are registered: the clock's
/// reading is the game's origin. Recording: writes the table, and from then
/// on every input as the game takes it; the record is completed with its end
/// line and put in FILE's place at exit (q, a closed window, a lost display)
/// and on SIGINT, SIGTERM and SIGHUP, which then end the program as they
/// would have. A write that fails is said at once, in one line; the game
/// goes on, FILE is left as it was, and the exit status is 1. Replaying:
/// plays the record, the pointer ignored, q ending it with status 0; once it
/// has ended, exits with status 0 when it ended as recorded, else prints
/// one line and exits with status 1. Without either, does nothing.
void start_record_file();

/// What the game does at exit with the record it makes: completes it (its
/// end line written, the file put in place) and returns 0; or, when a write
/// failed, leaves FILE as it was and returns 1, the status to end with,
/// having said so in one line unless that was said when it failed. A record
/// readied but never started is taken away (0). Once done, does nothing (0).
int complete_record_file();

// ---- The parts, each on its own -------------------------------------------

/// A record on its way to a file.
struct RecordFileOut {
  int fd = -1;
  bool in_place = false;  // FILE is no regular file: written as it is
  bool failed = false;    // a write failed: FILE stays as it was
  std::string target;     // where the record goes: FILE, links followed
  std::string partial;    // where it is written until complete
};

/// Readies a record for the file at path: the first line written to a new
/// file beside it (or to it, in place, when it is no regular file). Returns
/// true; else, having closed and removed what it made, sets message to the
/// line to print (no newline) and returns false.
bool begin_record_file(const char* path, RecordFileOut& out,
                       std::string& message);

/// Writes all size bytes of text to fd, through short writes and
/// interruptions; false, errno set, once a write fails or writes nothing.
/// Async-signal-safe.
bool write_fully(int fd, const char* text, std::size_t size);

/// Completes the record: flushed to the disk and put in place of its
/// target, which it then holds whole. When a write had failed, or this
/// fails, the partial file is removed instead, the target left as it was,
/// and it returns false (errno set). Async-signal-safe; does nothing (true)
/// once done.
bool end_record_file(RecordFileOut& out);

/// Takes away a record readied but not to be completed: the partial file
/// removed, the target untouched. Async-signal-safe.
void drop_record_file(RecordFileOut& out);

/// Reads the record at path, at most kRecordSizeLimit bytes and no line of
/// more than kRecordLineLimit, stopping at once at either, and parses it,
/// its table judged by rules. True with out filled in; else false, message
/// the line to print (no newline): the parser's, or "cannot read it" with
/// the system's reason.
bool read_record_file(const char* path, const TableRules& rules, Record& out,
                      std::string& message);

/// The line a replay that does not end as recorded prints (no newline):
/// "tumbrix: FILE: the replay does not end as recorded: 'end MS GOT',
/// recorded 'end MS DIGEST'".
std::string replay_mismatch(const char* file, std::uint32_t end_ms,
                            std::uint64_t recorded, std::uint64_t got);

#endif  // TUMBRIX_RECORD_FILE_H
