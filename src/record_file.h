// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_RECORD_FILE_H
#define TUMBRIX_RECORD_FILE_H

// The desktop's record files: tumbrix --record FILE writes the game there as
// it is played, and completes it on every way out; tumbrix --replay FILE
// replays the game that FILE holds (session.h does the game's side of both).

#include "command_line.h"

/// Before glutInit, so before any display: opens the file to record into,
/// or reads and parses the record to replay. Returns -1 to go on; else,
/// having printed one line (tumbrix: FILE: ...), the status to end with, 2.
int open_record_file(const SessionOptions& options);

/// Just before the main loop, once the callbacks are registered: the clock's
/// reading is the game's origin. Recording: writes the table, and from then
/// on every input as the game takes it; the record is completed with its end
/// line at exit (q, a closed window, a lost display) and on SIGINT, SIGTERM
/// and SIGHUP, which then end the program as they would have. Replaying:
/// plays the record, the pointer ignored, q ending it with status 0; once it
/// has ended, exits with status 0 when it ended as recorded, else prints
/// one line and exits with status 1. Without either, does nothing.
void start_record_file();

#endif  // TUMBRIX_RECORD_FILE_H
