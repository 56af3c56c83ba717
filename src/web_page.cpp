// SPDX-License-Identifier: MIT
// The page's records and shot links, as C functions its glue calls; the glue
// passes only text, through buffers this unit owns, and the game's side of a
// record is session.h's, the same as on the desktop. Here too the page's one
// call into the game's input: a drag that the system took away, ended.
//
// - From the start the page makes a record of the game played in it (Save
//   record hands it out whole, its end line as the world stands).
// - Every shot, the player's or a replay's, is kept as a shot link
//   (record.h): the table as it stood at the release and the drag, which
//   the page puts in its address.
// - Opening a shot link or a record replays it from the clock's reading
//   (session.h: paused, at another speed, sought as the page's controls
//   ask), the player's input ignored meanwhile (but q, which ends the
//   game); the page's record starts again from its table, so that it goes
//   on to hold what is played. At its end the replay stands there, the
//   timeline still the player's, until a left press on the table plays on
//   from there; Stop plays on from wherever it stands.
// - What the page says is written for a player: what happened and what
//   the game does now, in plain words; the details a developer wants (the
//   parser's line, the digests) go apart, for the console.
#include <GL/glut.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "clock.h"
#include "game.h"
#include "quote.h"
#include "record.h"
#include "session.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Tells the page's glue (page.js's onPageNews) that something it shows has
// changed, by the news's word.
EM_JS(void, tell_page, (const char* news), {
  if (Module['onPageNews']) Module['onPageNews'](UTF8ToString(news));
});
#else
#define EMSCRIPTEN_KEEPALIVE
static void tell_page(const char* /*news*/) {}
#endif

namespace {

// The page's record so far: its lines, then the end line Save record last
// asked for, which the next line takes the place of.
std::string page_record;
std::size_t page_lines = 0;  // the bytes of its lines, no end line
// Text from the page (a link, a record, a file's name) and text for it.
std::string text_in[2];
std::string text_out;
// The details of the last message, for the console: empty when none.
std::string details;
std::string last_link;
// What the last replay's end has to say.
std::string replay_message;
// What opened the replay that runs or ran last: a record's file name, or
// empty for a shot link.
std::string replay_name;
// Whether the replay stands at its end, where a left press plays on.
bool at_end = false;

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
  start_recording(origin, keep_line);
}

// The page's news, each the word that page.js's onPageNews takes: a shot
// taken, a replay that ended as recorded (a shot link's always does) or
// not, a replay over (a press at its end).
const char kShot[] = "shot";
const char kReplayMatched[] = "replay-matched";
const char kReplayDiffers[] = "replay-differs";
const char kReplayOver[] = "replay-over";

// Keeps the shot as a link, for the page's address.
void note_shot(const Shot& shot) {
  last_link = encode_shot(shot);
  tell_page(kShot);
}

std::string hex_digest(std::uint64_t d) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(d));
  return text;
}

// The digest a record's end line holds, kept for the details.
std::uint64_t recorded_digest = 0;

// Ends the replay where it stands, held there by a pause first, and gives
// the player the table. The game's clock moves on to the reading, and the
// page's record with it (stop_replay): it carries on from the replay's
// inputs as if its game had been played.
void end_replay() {
  pause_replay(true);
  stop_replay();
  at_end = false;
  take_player_input(true);
}

// The mouse callback while a replay stands at its end: a left press plays
// on, and begins the player's drag.
void press_at_end(int button, int state, int x, int y) {
  if (button != GLUT_LEFT_BUTTON || state != GLUT_DOWN) return;
  end_replay();
  tell_page(kReplayOver);
  mouse(button, state, x, y);
}

void replay_ended(bool matches, std::uint64_t got) {
  at_end = true;
  glutMouseFunc(press_at_end);
  details.clear();
  if (replay_name.empty()) {
    replay_message.clear();
  } else if (matches) {
    replay_message = "It ended as recorded.";
    details = replay_name + ": ended as recorded, digest " + hex_digest(got);
  } else {
    replay_message =
        "It did not end as recorded: this record was made by a different "
        "version, or edited.";
    details = replay_name + ": did not end as recorded: digest " +
              hex_digest(got) + " where the record says " +
              hex_digest(recorded_digest);
  }
  tell_page(matches ? kReplayMatched : kReplayDiffers);
}

// Replays the record from the clock's reading (the drag in progress, if
// any, goes), the page's record starting again from its table.
void replay(const Record& record, const std::string& name) {
  replay_name = name;
  at_end = false;
  take_player_input(false);
  const int origin = clock_reading();
  start_replay(record, origin, replay_ended);
  record_from(origin);
}

bool starts_with(const std::string& text, const char* start) {
  return text.compare(0, std::char_traits<char>::length(start), start) == 0;
}

// What the game does after a link or a record it cannot play: a page just
// opened shows its opening table, one in play goes on.
const char* what_now(bool fresh) {
  return fresh ? " Here is a fresh table." : " The game goes on as it was.";
}

// What is wrong with a shot link (decode_shot's error), for a player.
std::string link_words(const std::string& error) {
  if (starts_with(error, "a shot link of a later version"))
    return "This link was made by a later version of Tumbrix, which this "
           "page cannot play.";
  if (starts_with(error, "not a shot link") ||
      starts_with(error, "a character"))
    return "This address holds no shot of Tumbrix.";
  if (starts_with(error, "cut short") || starts_with(error, "longer") ||
      starts_with(error, "damaged"))
    return "This link is damaged: perhaps it was cut off when copied.";
  return "This link holds a table the game cannot play: perhaps it was "
         "edited.";
}

// What is wrong with the record in the file named file (parse_record's
// error), for a player.
std::string record_words(const std::string& file, const RecordError& error) {
  const std::string& what = error.what;
  const std::string name = quote(file, 80);
  if (starts_with(what, "larger"))
    return name + " is far larger than any record: it is none.";
  if (starts_with(what, "empty") || (error.line == 1 && what == "not a record"))
    return name +
           " is not a record of Tumbrix: a record is the text file "
           "that Save record makes.";
  if (error.line == 1 && starts_with(what, "version"))
    return name +
           " was made by a later version of Tumbrix, which this page "
           "cannot replay.";
  if (starts_with(what, "cut short"))
    return name + " is cut short: perhaps it was not saved or copied whole.";
  return name + " cannot be replayed: its line " + std::to_string(error.line) +
         " is not as the game writes it; perhaps it was edited.";
}

}  // namespace

extern "C" {

/// Ends the drag in progress without a shot, as if it had never begun: the
/// aim line goes, the balls go on as they were. During a replay the drag is
/// the record's, and the pointer is not the game's: nothing changes.
EMSCRIPTEN_KEEPALIVE void tumbrix_cancel_drag() {
  if (replaying()) return;
  const InputMoment now;
  mouse_down = point2();
  glutPostRedisplay();
}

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

/// Plays the shot link in slot 0 (the address's fragment, without its '#');
/// fresh: the page has just opened. Returns an empty text when it plays,
/// else what is wrong with the link and what the game does now, for a
/// player (tumbrix_page_details has the decoder's words); the game then goes
/// on as it was.
EMSCRIPTEN_KEEPALIVE const char* tumbrix_play_link(int fresh) {
  const std::string& link = text_in[0];
  Shot shot;
  std::string error;
  details.clear();
  if (!decode_shot(link, table_rules, shot, error)) {
    text_out = link_words(error) + what_now(fresh != 0);
    details = "the link #" + quote(link) + " holds no shot: " + error;
    return text_out.c_str();
  }
  replay(record_of_shot(shot), std::string());
  text_out.clear();
  return text_out.c_str();
}

/// Replays the record in slot 0, read from the file named in slot 1.
/// Returns an empty text when it plays, else what is wrong with it and what
/// the game does now, for a player (tumbrix_page_details has the parser's
/// line); the game then goes on as it was.
EMSCRIPTEN_KEEPALIVE const char* tumbrix_open_record() {
  Record record;
  RecordError error;
  const std::string& name = text_in[1];
  details.clear();
  const bool taken = parse_record(text_in[0], table_rules, record, error);
  // The record's text is done with: its memory goes back.
  std::string().swap(text_in[0]);
  if (!taken) {
    text_out = record_words(name, error) + what_now(false);
    details = record_message(name, error);
    return text_out.c_str();
  }
  recorded_digest = record.end_digest;
  replay(record, name);
  text_out.clear();
  return text_out.c_str();
}

/// Returns the details of what the page was last told (a link or a record
/// it cannot play, how a replay ended), for the console; empty when none.
EMSCRIPTEN_KEEPALIVE const char* tumbrix_page_details() {
  return details.c_str();
}

/// Returns the game played in the page as a record: its lines so far and
/// the end line for the last millisecond ticked, tumbrix_record_size()
/// bytes, which stay until the game's next line.
EMSCRIPTEN_KEEPALIVE const char* tumbrix_record_text() {
  const RecordLine end = recording_end_now();
  page_record.resize(page_lines);
  page_record.append(end.text, end.size);
  return page_record.c_str();
}

/// The bytes of the record tumbrix_record_text returned last.
EMSCRIPTEN_KEEPALIVE double tumbrix_record_size() {
  return static_cast<double>(page_record.size());
}

/// For a record file of size bytes, named in slot 1, before it is read:
/// an empty text when it may be a record, else what refuses it, for a
/// player (tumbrix_page_details has the parser's line, "tumbrix: FILE:
/// larger than any record (...)", as parse_record would give it).
EMSCRIPTEN_KEEPALIVE const char* tumbrix_record_too_large(double size) {
  text_out.clear();
  details.clear();
  if (!(size > static_cast<double>(kRecordSizeLimit))) return text_out.c_str();
  RecordError error;
  record_size_fault(static_cast<std::uint64_t>(size), error);
  text_out = record_words(text_in[1], error) + what_now(false);
  details = record_message(text_in[1], error);
  return text_out.c_str();
}

/// Returns the shot link of the last shot played, or an empty text.
EMSCRIPTEN_KEEPALIVE const char* tumbrix_link() { return last_link.c_str(); }

/// Returns what the last replay's end has to say, for a player: empty for a
/// shot link.
EMSCRIPTEN_KEEPALIVE const char* tumbrix_replay_message() {
  return replay_message.c_str();
}

/// Whether a replay runs (or stands at its end): the player's input is
/// ignored meanwhile, but q, and at the end a left press, which plays on.
EMSCRIPTEN_KEEPALIVE int tumbrix_replaying() { return replaying() ? 1 : 0; }

/// Whether the replay stands at its end.
EMSCRIPTEN_KEEPALIVE int tumbrix_replay_at_end() { return at_end ? 1 : 0; }

/// The replay's length, and where it stands, in milliseconds of its game.
EMSCRIPTEN_KEEPALIVE double tumbrix_replay_length() {
  return replay_length_ms();
}
EMSCRIPTEN_KEEPALIVE double tumbrix_replay_time() { return replay_time_ms(); }

/// Pauses the replay (paused not 0) or resumes it.
EMSCRIPTEN_KEEPALIVE void tumbrix_replay_pause(int paused) {
  pause_replay(paused != 0);
}

/// Sets the replay's speed in quarters of real time (1, 2, 4, 8 or 16);
/// returns 0, changing nothing, for any other.
EMSCRIPTEN_KEEPALIVE int tumbrix_replay_speed(int quarters) {
  return set_replay_speed(quarters) ? 1 : 0;
}

/// Takes the replay to its millisecond ms (within its length) and shows the
/// table as it stands there; from its end, back into the replay, the
/// player's input is ignored again.
EMSCRIPTEN_KEEPALIVE void tumbrix_replay_seek(double ms) {
  if (!replaying()) return;
  const double length = replay_length_ms();
  const double to = ms > 0 ? (ms < length ? ms : length) : 0;
  if (at_end && to < length) {
    at_end = false;
    take_player_input(false);
  }
  seek_replay(static_cast<std::uint32_t>(to));
}

/// Ends the replay where it stands: the player plays on from there.
EMSCRIPTEN_KEEPALIVE void tumbrix_replay_stop() {
  if (replaying()) end_replay();
}

}  // extern "C"
