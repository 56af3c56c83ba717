// SPDX-License-Identifier: MIT
// The page's records and shot links, as C functions its glue calls; the glue
// passes only text, through buffers this unit owns, and the game's side of a
// record is session.h's, the same as on the desktop.
//
// - From the start the page makes a record of the game played in it (Save
//   record hands it out whole, its end line as the world stands).
// - Every shot, the player's or a replay's, is kept as a shot link
//   (record.h): the table as it stood at the release and the drag, which
//   the page puts in its address.
// - Opening a shot link or a record replays it in real time from the
//   clock's reading, the player's input ignored until it ends (but q, which
//   ends the game); the page's record starts again from its table, so that
//   it goes on to hold what is played.
#include <GL/glut.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "clock.h"
#include "game.h"
#include "record.h"
#include "session.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#define EMSCRIPTEN_KEEPALIVE
#endif

namespace {

// The page's record so far, and its origin: its lines, then the end line
// Save record last asked for, which the next line takes the place of.
std::string page_record;
std::size_t page_lines = 0;  // the bytes of its lines, no end line
int page_origin = 0;
// Text from the page (a link, a record, a file's name) and text for it.
std::string text_in[2];
std::string text_out;
std::string last_link;
// What the last replay's end has to say.
std::string replay_message;
// What opened the replay that runs or ran last: a record's file name, or
// empty for a shot link.
std::string replay_name;
bool replay_runs = false;

// A record's first line starts it again: a replay sought back restarts the
// page's record from its table.
void keep_line(const RecordLine& line) {
  static const RecordLine first = header_line();
  if (line.size == first.size &&
      std::equal(line.text, line.text + line.size, first.text))
    page_lines = 0;
  page_record.resize(page_lines);
  page_record.append(line.text, line.size);
  page_lines = page_record.size();
}

void record_from(int origin) {
  page_record.clear();
  page_lines = 0;
  page_origin = origin;
  start_recording(origin, keep_line);
}

// Tells the page's glue (page.js) that something it shows has changed.
void tell_page(int what) {
#ifdef __EMSCRIPTEN__
  EM_ASM(
      {
        if (Module['onPageNews']) Module['onPageNews']($0);
      },
      what);
#else
  static_cast<void>(what);
#endif
}

// The page's news: a shot taken, a replay that ended as recorded (a shot
// link's always does) or not.
enum News { kShot = 0, kReplayMatched = 1, kReplayDiffers = 2 };

// Keeps the shot as a link, for the page's address.
void note_shot(const Shot& shot) {
  last_link = encode_shot(shot);
  tell_page(kShot);
}

// Gives the player's input to the game, or, during a replay, takes it away
// but for q: an input then would run the ticks up to its reading, past the
// record's next input, and go into the page's record among the record's.
void take_input(bool take) {
  glutMouseFunc(take ? mouse : nullptr);
  glutMotionFunc(take ? mousemotion : nullptr);
  glutKeyboardFunc(take ? keyboard : replay_keyboard);
}

void replay_ended(bool matches, std::uint64_t got) {
  // The player plays on from the replay's end.
  stop_replay();
  replay_runs = false;
  take_input(true);
  if (replay_name.empty()) {
    replay_message.clear();
  } else if (matches) {
    replay_message = "Replayed " + replay_name + ": it ended as recorded.";
  } else {
    char digest_text[17];
    std::snprintf(digest_text, sizeof digest_text, "%016llx",
                  static_cast<unsigned long long>(got));
    replay_message = "Replayed " + replay_name +
                     ": it did not end as recorded (its digest there is " +
                     digest_text + ").";
  }
  tell_page(matches ? kReplayMatched : kReplayDiffers);
}

// Replays the record from the clock's reading, the page's record starting
// again from its table; the drag in progress, if any, goes.
void replay(const Record& record, const std::string& name) {
  mouse_down = point2();
  cur_mouse = point2();
  replay_name = name;
  replay_runs = true;
  take_input(false);
  const int origin = clock_reading();
  start_replay(record, origin, replay_ended);
  record_from(origin);
  glutPostRedisplay();
}

// The link as a message names it: at most 40 characters of it.
std::string shown_link(const std::string& link) {
  return link.size() <= 40 ? link : link.substr(0, 39) + "\u2026";
}

}  // namespace

extern "C" {

/// Starts the page's game once main has set it up: its record from the
/// clock's reading, and the link of every shot.
EMSCRIPTEN_KEEPALIVE void tumbrix_page_start() {
  record_from(clock_reading());
  watch_shots(note_shot);
}

/// Returns a buffer for size bytes of text from the page, and a NUL after
/// them: slot 0 a link or a record (a record file's bytes as they are),
/// slot 1 a file's name.
EMSCRIPTEN_KEEPALIVE char* tumbrix_page_text(int slot, unsigned size) {
  std::string& text = text_in[slot == 0 ? 0 : 1];
  text.assign(size, '\0');
  return &text[0];
}

/// Plays the shot link in slot 0 (the address's fragment, without its '#').
/// Returns an empty text when it plays, else a message that names the link
/// and what is wrong with it; the game then goes on as it was.
EMSCRIPTEN_KEEPALIVE const char* tumbrix_play_link() {
  const std::string& link = text_in[0];
  Shot shot;
  std::string error;
  if (!decode_shot(link, table_rules, shot, error)) {
    text_out =
        "The link #" + shown_link(link) + " holds no shot: " + error + ".";
    return text_out.c_str();
  }
  replay(record_of_shot(shot), std::string());
  text_out.clear();
  return text_out.c_str();
}

/// Replays the record in slot 0, read from the file named in slot 1.
/// Returns an empty text when it plays, else the parser's one line,
/// "tumbrix: FILE: line N: what is wrong"; the game then goes on as it was.
EMSCRIPTEN_KEEPALIVE const char* tumbrix_open_record() {
  Record record;
  RecordError error;
  const std::string& name = text_in[1];
  const bool taken = parse_record(text_in[0], table_rules, record, error);
  // The record's text is done with: its memory goes back.
  std::string().swap(text_in[0]);
  if (!taken) {
    text_out = record_message(name, error);
    return text_out.c_str();
  }
  replay(record, name);
  text_out = "Replaying " + name + "\u2026";
  return text_out.c_str();
}

/// Returns the game played in the page as a record: its lines so far and
/// the end line for the last millisecond ticked, tumbrix_record_size()
/// bytes, which stay until the game's next line.
EMSCRIPTEN_KEEPALIVE const char* tumbrix_record_text() {
  const RecordLine end = end_line(clock_span(page_origin, ticked_ms),
                                  digest(table_of(ball, ball2, page_origin)));
  page_record.resize(page_lines);
  page_record.append(end.text, end.size);
  return page_record.c_str();
}

/// The bytes of the record tumbrix_record_text returned last.
EMSCRIPTEN_KEEPALIVE double tumbrix_record_size() {
  return static_cast<double>(page_record.size());
}

/// For a record file of size bytes, named in slot 1, before it is read:
/// an empty text when it may be a record, else the one line that refuses
/// it, "tumbrix: FILE: larger than any record (...)", as parse_record would.
EMSCRIPTEN_KEEPALIVE const char* tumbrix_record_too_large(double size) {
  text_out.clear();
  if (!(size > static_cast<double>(kRecordSizeLimit))) return text_out.c_str();
  RecordError error;
  record_size_fault(static_cast<std::uint64_t>(size), error);
  text_out = record_message(text_in[1], error);
  return text_out.c_str();
}

/// Returns the shot link of the last shot played, or an empty text.
EMSCRIPTEN_KEEPALIVE const char* tumbrix_link() { return last_link.c_str(); }

/// Returns what the last replay's end has to say: empty for a shot link.
EMSCRIPTEN_KEEPALIVE const char* tumbrix_replay_message() {
  return replay_message.c_str();
}

/// Whether a replay runs: the player's input is ignored meanwhile, but q.
EMSCRIPTEN_KEEPALIVE int tumbrix_replaying() { return replay_runs ? 1 : 0; }

}  // extern "C"
