// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_REPLAY_TITLE_H
#define TUMBRIX_REPLAY_TITLE_H

// The desktop window's title during a replay: that it is one, of which
// file, and how far it has come, kept up to date as the replay goes
// (session.h) without drawing a frame.

#include <cstdint>
#include <string>

/// Returns the title for the replay of the file named name (its last path
/// component, quoted as a message shows it, at most 80 bytes) standing at
/// at_ms of length_ms:
/// "Tumbrix: replay of game.rec, 3.2 of 8.3 s", each time in tenths of a
/// second, rounded down.
std::string replay_title(const char* name, std::uint32_t at_ms,
                         std::uint32_t length_ms);

/// From the start of a replay on: sets the window's title for it, and again
/// each time the tenth of a second it shows changes, from a timer that comes
/// once the next tenth is due at the replay's speed (while it is paused, a
/// tenth of a second of the clock later) and draws no frame; the last when
/// it has reached its end or no replay runs.
void show_replay_in_title(const char* name);

#endif  // TUMBRIX_REPLAY_TITLE_H
