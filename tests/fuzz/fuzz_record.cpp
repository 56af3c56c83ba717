// SPDX-License-Identifier: MIT
// libFuzzer target over the record parser and the shot-link decoder, built
// with clang and UBSan. Each input is two bytes then a text:
//
//   byte 0: bit 0 set: the text is a shot link, else a record; bits 1-2 the
//           clock reading the replay starts from (0, just before 2^31, just
//           before 2^32, or one drawn from the seed)
//   byte 1: the seed of the clock's jumps
//
// A record's bytes get the same verdict from the desktop's reader of files
// as from the page's. Whatever the parser or the decoder refuses is then
// done with. What they take
// must come back the same through the writer (a record's text, a link), and
// must replay as the game replays it (start_replay, through the stand-in
// GLUT and its timers), with both balls finite and inside the table after
// every idle call, and at rest in the end: the replay ends.
//
// While the balls move the clock jumps 1 to 64 ms a round of the main loop,
// never past the next input or the end. At rest the clock goes to the
// replay's timer. The replay ends at its length (replay_length_ms), its
// balls still moving or not, and then stands there: nothing runs. To keep a
// run short, a replay may run 2^16 ticks; a table whose balls slow down so
// little that they still roll then (a record may hold any deceleration) is
// stopped there, as a player stops a replay, and the game must then play
// on: its own idle callback, both balls finite and inside the table.

#include <GL/glut.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fake_glut.h"
#include "record.h"
#include "record_file.h"
#include "session.h"
#include "shot_link.h"
#include "world.h"

extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv,
                                   int (*callback)(const uint8_t*, size_t));

namespace {

void Require(bool ok) {
  if (!ok) __builtin_trap();
}

bool Inside(const Ball& b) {
  return all_finite(peek(b)) && bb.in(b.pos(), b.radius()) &&
         bb.in(b.last_good_pos(), b.radius());
}

const std::uint32_t kTickBudget = 1u << 16;
std::uint32_t ticks_left = 0;
void Ticked(const TickEvents&) {
  if (ticks_left > 0) --ticks_left;
}

bool ended = false;
void Ended(bool, std::uint64_t) { ended = true; }

std::uint32_t Since(int origin) {
  return static_cast<std::uint32_t>(fake_glut::time()) -
         static_cast<std::uint32_t>(origin);
}

void Replay(const Record& record, std::uint32_t start, std::uint32_t seed) {
  reset_world();
  fake_glut::set_time(start);
  ticks_left = kTickBudget;
  tick_watch = &Ticked;
  ended = false;
  const int origin = fake_glut::time();
  start_replay(record, origin, Ended);
  const std::uint32_t end = replay_length_ms();
  // The inputs the replay has had: those due by its last idle call.
  bool idled = false;
  std::uint32_t idled_at = 0;
  while (!ended && ticks_left > 0) {
    if (fake_glut::callbacks().idle == nullptr) {
      Require(fake_glut::timers_waiting() > 0);
      fake_glut::set_time(
          static_cast<std::uint32_t>(fake_glut::next_timer_due()));
      fake_glut::run_due_timers();
      continue;
    }
    // The next millisecond the replay waits for: an input, or the end.
    std::uint64_t due = end;
    for (const RecordInput& in : record.inputs)
      if (!idled || in.ms > idled_at) {
        due = in.ms;
        break;
      }
    seed = seed * 1664525u + 1013904223u;
    std::uint64_t jump = 1 + (seed >> 24) % 64;
    const std::uint32_t now = Since(origin);
    if (now < due && now + jump > due) jump = due - now;
    fake_glut::advance(static_cast<int>(jump));
    fake_glut::run_due_timers();
    idled = true;
    idled_at = Since(origin);
    fake_glut::callbacks().idle();
    Require(Inside(ball) && Inside(ball2));
  }
  if (ended) {
    // At its end the replay stands still: no idle callback, no timer.
    Require(replay_time_ms() == end);
    Require(fake_glut::callbacks().idle == nullptr);
  }
  stop_replay();
  Require(!replaying());
  // The player plays on from there: the game's own idle callback, while
  // anything moves.
  Require(world_settled() || fake_glut::callbacks().idle != nullptr);
  for (int i = 0; i < 64 && fake_glut::callbacks().idle != nullptr; ++i) {
    fake_glut::advance(1);
    fake_glut::callbacks().idle();
    Require(Inside(ball) && Inside(ball2));
  }
  tick_watch = nullptr;
}

std::uint32_t Start(unsigned choice, std::uint32_t seed) {
  const std::uint32_t starts[] = {0u, 0x80000000u - 1000u, 0u - 1000u,
                                  seed * 2654435761u};
  return starts[choice & 3];
}

// The same bytes get the same verdict from the desktop's reader of record
// files (read_record_file, which reads a file in pieces and stops at the
// first line longer than any record's) as from the page's, which is handed
// the file's bytes whole and parses them (tumbrix_open_record in
// src/web_page.cpp): taken by both or refused by both, with one message.
void SameVerdictOnBothPlatforms(const std::string& text, bool taken,
                                const Record& parsed,
                                const RecordError& error) {
  // The file the desktop reads: in memory, a regular file for fstat.
  static const int fd = memfd_create("record", MFD_CLOEXEC);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  Require(fd >= 0 && ftruncate(fd, 0) == 0 &&
          pwrite(fd, text.data(), text.size(), 0) ==
              static_cast<ssize_t>(text.size()));
  Record read;
  std::string message;
  const bool desktop =
      read_record_file(path.c_str(), table_rules, read, message);
  Require(desktop == taken);
  if (!taken) Require(message == record_message(path, error));
  if (taken) Require(format_record(read) == format_record(parsed));
}

int RunOne(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool link = data[0] & 1;
  const std::uint32_t seed = data[1];
  const std::uint32_t start = Start(data[0] >> 1, seed);
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  Record record;
  if (link) {
    Shot shot;
    std::string error;
    if (!decode_shot(text, table_rules, shot, error)) return 0;
    const std::string again = encode_shot(shot);
    Shot back;
    Require(decode_shot(again, table_rules, back, error) &&
            encode_shot(back) == again);
    record = record_of_shot(shot);
  } else {
    RecordError error;
    const bool taken = parse_record(text, table_rules, record, error);
    SameVerdictOnBothPlatforms(text, taken, record, error);
    if (!taken) return 0;
    const std::string again = format_record(record);
    Record back;
    Require(parse_record(again, table_rules, back, error) &&
            format_record(back) == again);
  }
  Replay(record, start, seed);
  return 0;
}

}  // namespace

int run_main_loop(int argc, char** argv) {
  initial_world();
  return LLVMFuzzerRunDriver(&argc, &argv, RunOne);
}
