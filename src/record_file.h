// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_RECORD_FILE_H
#define TUMBRIX_RECORD_FILE_H

// The desktop's record files: tumbrix --record FILE writes the game there as
// it is played, and completes it on every way out; tumbrix --replay FILE
// replays the game that FILE holds (session.h does the game's side of both).
// They are the desktop's side of records in the platform seam (platform.h:
// open_record_file, start_record_file); this header adds what the desktop
// does at exit and the parts, each on its own, for the tests.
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

#include "platform.h"
#include "record.h"
#include "table_rules.h"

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
