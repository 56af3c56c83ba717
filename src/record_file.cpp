// SPDX-License-Identifier: MIT
#include "record_file.h"

#include <GL/glut.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clock.h"
#include "record.h"
#include "session.h"

namespace {

// Moves a game's record between the session and a file, and ties its completion to exit and
// signals. open_record_file must run first: it leaves either an open record_fd or a parsed
// to_replay with replay_asked set, and start_record_file picks its branch from these. While
// recording, the session passes each line to to_file; a signal's end line goes through write_all
// directly, since to_file may call fprintf. With both options given, recording wins and the replay
// file is not read.
const char* file_name = nullptr;
int record_fd = -1;
bool write_failed = false;
Record to_replay;
bool replay_asked = false;

// Writes the whole buffer with write(2), which a signal handler may call.
bool write_all(const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(record_fd, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // A write may take only part of the buffer: if 25 of 40 bytes go out, the next pass sends the
    // last 15.
    text += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void to_file(const RecordLine& line) {
  // Later lines are still tried after a failure; only the message is held to one.
  if (write_all(line.text, line.size) || write_failed) return;
  write_failed = true;
  std::fprintf(stderr, "tumbrix: %s: cannot write the record: %s\n", file_name,
               std::strerror(errno));
}

// Completes the record with the end line kept ready, and ends the program
// as the signal would have. Async-signal-safe.
void end_on_signal(int sig) {
  const RecordLine& end = recording_end_line();
  write_all(end.text, end.size);
  // Without the reset, raise would lead back to on_signal. Within that handler sig is blocked, so
  // the raise takes effect on return; called for a deferred signal, it acts at once.
  signal(sig, SIG_DFL);
  raise(sig);
}

void on_signal(int sig) {
  if (recording_defer_signal(sig)) return;
  end_on_signal(sig);
}

void at_exit() { finish_recording(); }

void replay_ended(bool matches, std::uint64_t got) {
  if (matches) std::exit(0);
  RecordLine want = end_line(to_replay.end_ms, to_replay.end_digest);
  RecordLine seen = end_line(to_replay.end_ms, got);
  // The last byte of each line gives way to the terminator %s needs.
  want.text[want.size - 1] = '\0';
  seen.text[seen.size - 1] = '\0';
  std::fprintf(stderr,
               "tumbrix: %s: the replay does not end as recorded: '%s', "
               "recorded '%s'\n",
               file_name, seen.text, want.text);
  std::exit(1);
}

int refuse(const char* what) {
  std::fprintf(stderr, "tumbrix: %s: %s: %s\n", file_name, what,
               std::strerror(errno));
  return 2;
}

}  // namespace

int open_record_file(const SessionOptions& options) {
  if (options.record != nullptr) {
    file_name = options.record;
    record_fd = open(file_name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (record_fd < 0) return refuse("cannot write it");
    return -1;
  }
  if (options.replay == nullptr) return -1;
  file_name = options.replay;
  std::FILE* f = std::fopen(file_name, "rb");
  if (f == nullptr) return refuse("cannot read it");
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    text.append(buffer, n);
  // fread gives 0 at the end and on an error alike; the flag tells them apart and must be read
  // before fclose.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return refuse("cannot read it");
  RecordError error;
  if (!parse_record(text, to_replay, error)) {
    std::fprintf(stderr, "%s\n", record_message(file_name, error).c_str());
    return 2;
  }
  replay_asked = true;
  return -1;
}

void start_record_file() {
  const int origin = clock_reading();
  if (record_fd >= 0) {
    // Comes before the sigaction calls, so that an end line and the deferred handler are in place
    // when on_signal can first run.
    start_recording(origin, to_file);
    set_deferred_signal_handler(end_on_signal);
    std::atexit(at_exit);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  } else if (replay_asked) {
    glutMouseFunc(nullptr);
    glutMotionFunc(nullptr);
    glutKeyboardFunc(replay_keyboard);
    start_replay(to_replay, origin, replay_ended);
  }
}
