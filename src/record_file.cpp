// SPDX-License-Identifier: MIT
#include "record_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "clock.h"
#include "quote.h"
#include "record.h"
#include "replay_title.h"
#include "session.h"

namespace {

// "tumbrix: FILE: what: the system's reason".
std::string failure(const char* path, const char* what, int error) {
  return "tumbrix: " + quote(path) + ": " + what + ": " + std::strerror(error);
}

bool failing(const char* path, const char* what, std::string& message) {
  message = failure(path, what, errno);
  return false;
}

// Opens a file that is no regular one to write in place: no truncation, and
// a named pipe without a reader refused rather than waited for.
int open_in_place(const char* path) {
  const int fd = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

bool write_fully(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    text += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool begin_record_file(const char* path, RecordFileOut& out,
                       std::string& message) {
  out = RecordFileOut();
  out.target = path;
  // The mode a new file gets, or the one FILE has.
  const mode_t mask = umask(0);
  umask(mask);
  mode_t mode = 0666 & ~mask;
  struct stat st;
  if (stat(path, &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      out.in_place = true;
      out.fd = open_in_place(path);
      if (out.fd < 0) return failing(path, "cannot write it", message);
    } else {
      // The record replaces the file a link names, not the link.
      char real[PATH_MAX];
      if (realpath(path, real) == nullptr || access(real, W_OK) != 0)
        return failing(path, "cannot write it", message);
      out.target = real;
      mode = st.st_mode & 0777;
    }
  } else if (errno != ENOENT) {
    return failing(path, "cannot write it", message);
  }
  if (!out.in_place) {
    std::string name = out.target + ".XXXXXX";
    out.fd = mkostemp(&name[0], O_CLOEXEC);
    if (out.fd < 0) return failing(path, "cannot write it", message);
    out.partial = name;
    if (fchmod(out.fd, mode) != 0) {
      const int error = errno;
      drop_record_file(out);
      errno = error;
      return failing(path, "cannot write it", message);
    }
  }
  const RecordLine first = header_line();
  if (!write_fully(out.fd, first.text, first.size)) {
    const int error = errno;
    drop_record_file(out);
    errno = error;
    return failing(path, "cannot write it", message);
  }
  return true;
}

bool end_record_file(RecordFileOut& out) {
  if (out.fd < 0) return !out.failed;
  if (out.in_place) {
    close(out.fd);
    out.fd = -1;
    return !out.failed;
  }
  if (!out.failed && fsync(out.fd) != 0) out.failed = true;
  int error = errno;
  close(out.fd);
  out.fd = -1;
  if (!out.failed && rename(out.partial.c_str(), out.target.c_str()) == 0) {
    out.partial.clear();
    return true;
  }
  if (!out.failed) error = errno;
  out.failed = true;
  unlink(out.partial.c_str());
  errno = error;
  return false;
}

void drop_record_file(RecordFileOut& out) {
  if (out.fd >= 0) close(out.fd);
  out.fd = -1;
  if (!out.in_place && !out.partial.empty()) unlink(out.partial.c_str());
  out.partial.clear();
}

bool read_record_file(const char* path, const TableRules& rules, Record& out,
                      std::string& message) {
  const int fd = open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return failing(path, "cannot read it", message);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    message = failure(path, "cannot read it", error);
    return false;
  }
  std::string text;
  RecordError error;
  if (S_ISREG(st.st_mode) &&
      static_cast<std::uint64_t>(st.st_size) > kRecordSizeLimit) {
    close(fd);
    record_size_fault(static_cast<std::uint64_t>(st.st_size), error);
    message = record_message(path, error);
    return false;
  }
  if (S_ISREG(st.st_mode)) text.reserve(static_cast<std::size_t>(st.st_size));
  // Read until the end, or until the text holds more than any record or a
  // line longer than any record's (a byte-order mark before the first
  // counted too): what follows cannot change the verdict.
  std::size_t line = 0;  // the bytes of the last line so far
  char buffer[65536];
  for (;;) {
    const std::size_t room = kRecordSizeLimit + 1 - text.size();
    const ssize_t n =
        read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int reason = errno;
      close(fd);
      message = failure(path, "cannot read it", reason);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    bool enough = text.size() > kRecordSizeLimit;
    for (ssize_t i = 0; i < n && !enough; ++i) {
      line = buffer[i] == '\n' ? 0 : line + 1;
      enough = line > kRecordLineLimit + 3;
    }
    if (enough) break;
  }
  close(fd);
  if (!parse_record(text, rules, out, error)) {
    message = record_message(path, error);
    return false;
  }
  return true;
}

std::string replay_mismatch(const char* file, std::uint32_t end_ms,
                            std::uint64_t recorded, std::uint64_t got) {
  const RecordLine want = end_line(end_ms, recorded);
  const RecordLine seen = end_line(end_ms, got);
  return "tumbrix: " + quote(file) +
         ": the replay does not end as recorded: '" +
         std::string(seen.text, seen.size - 1) + "', recorded '" +
         std::string(want.text, want.size - 1) + "'";
}

// ---- The game's record file -------------------------------------------------

namespace {

const char* file_name = nullptr;
RecordFileOut record_out;
volatile sig_atomic_t recording_started = 0;
bool header_skipped = false;
Record to_replay;
bool replay_asked = false;

void to_file(const RecordLine& line) {
  // The first line went out when the file was readied.
  if (!header_skipped) {
    header_skipped = true;
    return;
  }
  if (record_out.failed) return;
  if (write_fully(record_out.fd, line.text, line.size)) return;
  record_out.failed = true;
  std::fprintf(stderr, "%s\n",
               failure(file_name, "cannot write the record", errno).c_str());
}

// Completes the record with the end line kept ready, and ends the program
// as the signal would have. Async-signal-safe.
void end_on_signal(int sig) {
  if (recording_started) {
    const RecordLine& end = recording_end_line();
    if (!record_out.failed && record_out.fd >= 0 &&
        !write_fully(record_out.fd, end.text, end.size))
      record_out.failed = true;
    end_record_file(record_out);
  } else {
    drop_record_file(record_out);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void on_signal(int sig) {
  if (recording_started && recording_defer_signal(sig)) return;
  end_on_signal(sig);
}

void at_exit() {
  if (complete_record_file() == 0) return;
  std::fflush(nullptr);
  _exit(1);
}

}  // namespace

int complete_record_file() {
  if (!recording_started) {
    drop_record_file(record_out);
    return 0;
  }
  // A signal from here on waits for the program's end (finish_recording).
  finish_recording();
  const bool failed_before = record_out.failed;
  const bool done = end_record_file(record_out);
  recording_started = 0;
  if (done && !failed_before) return 0;
  if (!failed_before)
    std::fprintf(stderr, "%s\n",
                 failure(file_name, "cannot write the record", errno).c_str());
  return 1;
}

namespace {

// The status a replay or a check ends with: 0 when it ended as recorded;
// else 1, having printed one line with both end lines.
int verdict(bool matches, std::uint64_t got) {
  if (matches) return 0;
  std::fprintf(
      stderr, "%s\n",
      replay_mismatch(file_name, to_replay.end_ms, to_replay.end_digest, got)
          .c_str());
  return 1;
}

void replay_ended(bool matches, std::uint64_t got) {
  std::exit(verdict(matches, got));
}

}  // namespace

int open_record_file(const SessionOptions& options, const TableRules& rules) {
  if (options.record != nullptr) {
    file_name = options.record;
    recording_started = 0;
    header_skipped = false;
    std::string message;
    if (!begin_record_file(file_name, record_out, message)) {
      std::fprintf(stderr, "%s\n", message.c_str());
      return 2;
    }
    static bool at_exit_set = false;
    if (!at_exit_set) std::atexit(at_exit);
    at_exit_set = true;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
    // A reader that goes away, or a file that may grow no more, is a write
    // that fails, not the game's end.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    return -1;
  }
  if (options.replay == nullptr && options.check == nullptr) return -1;
  file_name = options.replay != nullptr ? options.replay : options.check;
  std::string message;
  if (!read_record_file(file_name, rules, to_replay, message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 2;
  }
  if (options.check != nullptr) {
    std::uint64_t got = 0;
    const bool matches = check_record(to_replay, got);
    return verdict(matches, got);
  }
  replay_asked = true;
  return -1;
}

void start_record_file() {
  const int origin = clock_reading();
  if (record_out.fd >= 0) {
    set_deferred_signal_handler(end_on_signal);
    start_recording(origin, to_file);
    recording_started = 1;
  } else if (replay_asked) {
    take_player_input(false);
    start_replay(to_replay, origin, replay_ended);
    // The replay holds its own copy: only the end stays here.
    to_replay.inputs = std::vector<RecordInput>();
    show_replay_in_title(file_name);
  }
}
