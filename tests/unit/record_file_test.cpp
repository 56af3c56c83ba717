// SPDX-License-Identifier: MIT
// The desktop's record files: a player's file replaced only by a complete
// record, devices written in place, writes that fail said, records read
// whole at any size up to the bound and refused at once beyond it.

#include "record_file.h"

#include <GL/glut.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fake_glut.h"
#include "record.h"
#include "session.h"
#include "world_test.h"

namespace {

// A folder of the test's own under TMPDIR, removed with what it holds.
class Folder {
 public:
  Folder() {
    const char* tmp = std::getenv("TMPDIR");
    path_ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
            "/record-file-XXXXXX";
    if (mkdtemp(&path_[0]) == nullptr) ADD_FAILURE() << "no folder";
  }
  ~Folder() {
    for (const std::string& name : Names())
      unlink((path_ + "/" + name).c_str());
    rmdir(path_.c_str());
  }
  std::string operator/(const std::string& name) const {
    return path_ + "/" + name;
  }
  // The names it holds, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(path_.c_str())) {
      while (const dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
          names.push_back(e->d_name);
      closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

// A character device like the system's /dev/NAME, for a record to be
// written to. Run as root, a node of the test's own in dir, so that a fault
// that replaces a device instead of writing to it replaces that node, not
// the system's; else the system's, which a user cannot replace.
std::string Device(const Folder& dir, const char* name) {
  const std::string system = std::string("/dev/") + name;
  struct stat st;
  if (geteuid() != 0 || stat(system.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
    return system;
  const std::string own = dir / name;
  if (mknod(own.c_str(), S_IFCHR | 0666, st.st_rdev) != 0) return system;
  const int fd = open(own.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    unlink(own.c_str());  // a folder that holds no working devices
    return system;
  }
  close(fd);
  return own;
}

std::string Read(const std::string& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
      text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

void Write(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
  ASSERT_EQ(std::fclose(f), 0);
}

bool WriteLine(RecordFileOut& out, const std::string& line) {
  return write_fully(out.fd, line.data(), line.size());
}

// A write that loops instead of failing ends the test process at once.
class Deadline {
 public:
  Deadline() { alarm(10); }
  ~Deadline() { alarm(0); }
};

// Bytes of a pattern that shows any byte lost, repeated or out of place.
std::string Pattern(std::size_t n, std::size_t from = 0) {
  std::string text(n, '\0');
  for (std::size_t i = 0; i < n; ++i)
    text[i] = static_cast<char>('a' + (from + i) * 7 % 26);
  return text;
}

TEST(RecordFile, ReplacesTheFileOnlyWithTheCompleteRecord) {
  Folder dir;
  const std::string file = dir / "keep.rec";
  Write(file, "the player's own\n");
  chmod(file.c_str(), 0640);
  RecordFileOut out;
  std::string message;
  ASSERT_TRUE(begin_record_file(file.c_str(), out, message)) << message;
  EXPECT_FALSE(out.in_place);
  EXPECT_EQ(out.partial.compare(0, file.size() + 1, file + "."), 0)
      << out.partial << ": beside the file, named after it";
  EXPECT_EQ(Read(file), "the player's own\n") << "untouched while recording";
  EXPECT_EQ(Read(out.partial), "tumbrix-record 1\n");
  ASSERT_TRUE(WriteLine(out, "cue ...\n"));
  EXPECT_EQ(Read(file), "the player's own\n");
  const int fd = out.fd;
  ASSERT_TRUE(end_record_file(out));
  EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the record's file is closed";
  EXPECT_EQ(Read(file), "tumbrix-record 1\ncue ...\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.rec"});
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its mode";
  EXPECT_TRUE(end_record_file(out)) << "once done, nothing more";
  EXPECT_EQ(Read(file), "tumbrix-record 1\ncue ...\n");
}

TEST(RecordFile, ARecordNeverStartedOrNotWrittenLeavesTheFileAsItWas) {
  Folder dir;
  const std::string file = dir / "keep.rec";
  Write(file, "the player's own\n");
  RecordFileOut out;
  std::string message;
  ASSERT_TRUE(begin_record_file(file.c_str(), out, message)) << message;
  const int fd = out.fd;
  drop_record_file(out);
  EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the record's file is closed";
  EXPECT_EQ(Read(file), "the player's own\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.rec"});

  ASSERT_TRUE(begin_record_file(file.c_str(), out, message)) << message;
  out.failed = true;  // as after a write that failed
  errno = 0;
  EXPECT_FALSE(end_record_file(out));
  EXPECT_EQ(Read(file), "the player's own\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.rec"});

  // A new file appears only once complete, with the mode the process's
  // mask gives, which stays as it was.
  const std::string fresh = dir / "new.rec";
  const mode_t mask = umask(027);
  ASSERT_TRUE(begin_record_file(fresh.c_str(), out, message)) << message;
  EXPECT_EQ(umask(mask), 027u);
  EXPECT_NE(access(fresh.c_str(), F_OK), 0);
  ASSERT_TRUE(end_record_file(out));
  EXPECT_EQ(Read(fresh), "tumbrix-record 1\n");
  struct stat st;
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // A record that cannot take the file's place says why, and goes.
  const std::string taken = dir / "taken.rec";
  ASSERT_TRUE(begin_record_file(taken.c_str(), out, message)) << message;
  ASSERT_EQ(mkdir(taken.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((taken + "/x").c_str(), 0700), 0);
  errno = 0;
  EXPECT_FALSE(end_record_file(out));
  EXPECT_TRUE(errno == EISDIR || errno == ENOTEMPTY) << std::strerror(errno);
  rmdir((taken + "/x").c_str());
  rmdir(taken.c_str());
}

TEST(RecordFile, ALinkedFileIsReplacedAndTheLinkKept) {
  Folder dir;
  Write(dir / "real.rec", "old\n");
  ASSERT_EQ(symlink("real.rec", (dir / "link.rec").c_str()), 0);
  RecordFileOut out;
  std::string message;
  ASSERT_TRUE(begin_record_file((dir / "link.rec").c_str(), out, message));
  ASSERT_TRUE(end_record_file(out));
  struct stat st;
  ASSERT_EQ(lstat((dir / "link.rec").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Read(dir / "real.rec"), "tumbrix-record 1\n");
}

TEST(RecordFile, ADeviceIsWrittenInPlaceAndNeverReplaced) {
  Folder devices;
  const std::string null = Device(devices, "null");
  RecordFileOut out;
  std::string message;
  ASSERT_TRUE(begin_record_file(null.c_str(), out, message)) << message;
  EXPECT_TRUE(out.in_place);
  EXPECT_TRUE(out.partial.empty());
  EXPECT_TRUE(WriteLine(out, "end 0 0000000000000000\n"));
  const int fd = out.fd;
  EXPECT_TRUE(end_record_file(out));
  EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the device is closed";
  struct stat st;
  ASSERT_EQ(stat(null.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << null << " is still a device";

  // A named pipe with nobody reading is refused, not waited for.
  Folder dir;
  const std::string pipe = dir / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(begin_record_file(pipe.c_str(), out, message));
  EXPECT_EQ(message, "tumbrix: " + pipe +
                         ": cannot write it: No such device or address");
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(begin_record_file(pipe.c_str(), out, message)) << message;
  EXPECT_TRUE(out.in_place);
  char got[64] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 17);
  EXPECT_STREQ(got, "tumbrix-record 1\n");
  // Its writes wait for a reader that lags rather than fail.
  const std::string lines = Pattern(1 << 20);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    usleep(50000);
    _exit(write_fully(out.fd, lines.data(), lines.size()) ? 0 : 1);
  }
  std::string piped;
  char buffer[4096];
  while (piped.size() < lines.size()) {
    const ssize_t n = read(reader, buffer, sizeof buffer);
    if (n > 0) piped.append(buffer, static_cast<std::size_t>(n));
    usleep(n > 0 ? 100 : 1000);
  }
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0) << "a write into the pipe failed";
  EXPECT_TRUE(piped == lines);
  EXPECT_TRUE(end_record_file(out));
  close(reader);
  ASSERT_EQ(lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(RecordFile, WhatCannotTakeARecordIsRefusedWithOneLine) {
  Folder dir, devices;
  Write(dir / "keep.rec", "mine\n");
  const std::string full = Device(devices, "full");
  struct Case {
    std::string path, message;
  };
  const Case cases[] = {
      {full, "tumbrix: " + full + ": cannot write it: No space left on device"},
      {dir / "none/x.rec", "tumbrix: " + (dir / "none/x.rec") +
                               ": cannot write it: No such file or directory"},
      {dir / "",
       "tumbrix: " + (dir / "") + ": cannot write it: Is a directory"},
      {dir / "keep.rec/x", "tumbrix: " + (dir / "keep.rec/x") +
                               ": cannot write it: Not a directory"},
  };
  for (const Case& c : cases) {
    RecordFileOut out;
    std::string message;
    EXPECT_FALSE(begin_record_file(c.path.c_str(), out, message)) << c.path;
    EXPECT_EQ(message, c.message);
    EXPECT_LT(out.fd, 0);
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.rec"});
  EXPECT_EQ(Read(dir / "keep.rec"), "mine\n");
}

TEST(RecordFile, AWriteThatCannotGoOnFailsAtOnce) {
  const Deadline deadline;
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  errno = 0;
  EXPECT_FALSE(write_fully(full, "0 motion 1 2\n", 13));
  EXPECT_EQ(errno, ENOSPC);
  // An interruption left over from before is no reason to write again.
  errno = EINTR;
  EXPECT_FALSE(write_fully(full, "0 motion 1 2\n", 13));
  close(full);
  Folder dir;
  const std::string file = dir / "f";
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  errno = EINTR;
  EXPECT_TRUE(write_fully(fd, "abc", 3));
  close(fd);
  EXPECT_EQ(Read(file), "abc");
}

TEST(RecordFile, AFileThatMayGrowNoMoreTakesWhatFitsThenFails) {
  // (bytes there before, bytes to write): the file may hold 100.
  const std::pair<std::size_t, std::size_t> cases[] = {
      {0, 150}, {0, 101}, {99, 51}, {100, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " + " << c.second);
    Folder dir;
    const std::string file = dir / "small";
    Write(file, Pattern(c.first));
    const int fd = open(file.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    struct rlimit was;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    struct rlimit small = was;
    small.rlim_cur = 100;
    void (*before)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string text = Pattern(c.second, c.first);
    errno = 0;
    const bool wrote = write_fully(fd, text.data(), text.size());
    const int error = errno;
    setrlimit(RLIMIT_FSIZE, &was);
    signal(SIGXFSZ, before);
    close(fd);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(Read(file), Pattern(100));
  }
}

void Interrupted(int) {}

TEST(RecordFile, APipeGetsEveryByteInOrderThroughInterruptions) {
  const Deadline deadline;
  // A signal every half millisecond interrupts the writes into a pipe that
  // a slow reader empties: some are cut short, some come back with none
  // written; every byte goes, once and in order.
  struct sigaction action, before;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = Interrupted;  // no SA_RESTART
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGALRM, &action, &before), 0);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string big = Pattern(4 << 20);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ends[1]);
    std::string got;
    char buffer[4096];
    ssize_t n;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0) {
      got.append(buffer, static_cast<std::size_t>(n));
      if (got.size() % (256 << 10) < sizeof buffer) usleep(2000);
    }
    _exit(got == big ? 0 : 1);
  }
  close(ends[0]);
  struct itimerval every = {{0, 500}, {0, 500}}, off = {};
  setitimer(ITIMER_REAL, &every, nullptr);
  const bool wrote = write_fully(ends[1], big.data(), big.size());
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &before, nullptr);
  close(ends[1]);
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_TRUE(wrote);
  EXPECT_EQ(status, 0) << "the reader got other bytes";
}

// A record of exactly size bytes that parses: the opening table, input
// lines padded with spaces, most as long as a line may be, and an end.
std::string RecordOfSize(std::size_t size) {
  const std::string head =
      "tumbrix-record 1\n"
      "cue at -0x1.9p+5 -0x1.9p+5 good -0x1.9p+5 -0x1.9p+5 v 0x0p+0 0x0p+0 a "
      "0x0p+0 0x0p+0 stamps 0 0\n"
      "object at 0x0p+0 0x0p+0 good 0x0p+0 0x0p+0 v 0x0p+0 0x0p+0 a 0x0p+0 "
      "0x0p+0 stamps 0 0\n";
  const std::string end = "end 0 0e57f6102876fd85\n";
  const std::string input = "0 motion 1 2";  // 13 bytes with its newline
  std::string text = head;
  std::size_t left = size - head.size() - end.size();
  while (left > 0) {
    // Lines of 13 bytes to the longest a record may have, 256 and its
    // newline, which cross the reads' boundaries; one of 13 keeps the last
    // one long enough.
    const std::size_t most = kRecordLineLimit + 1;
    std::size_t line = left <= most ? left : left - 13 >= most ? most : 13;
    text += input + std::string(line - 13, ' ') + "\n";
    left -= line;
  }
  return text + end;
}

// Reads the record at path; its message, or "plays" once parsed.
std::string Verdict(const std::string& path, Record& record) {
  std::string message;
  return read_record_file(path.c_str(), table_rules, record, message) ? "plays"
                                                                      : message;
}

TEST(RecordFileRead, ReadsARecordWholeAtEverySizeAroundItsBuffers) {
  Folder dir;
  const std::string file = dir / "r.rec";
  for (std::size_t size : {300u, 4095u, 4096u, 4097u, 65535u, 65536u, 65537u,
                           131071u, 131072u, 131073u, 200000u}) {
    SCOPED_TRACE(size);
    const std::string text = RecordOfSize(size);
    ASSERT_EQ(text.size(), size);
    Write(file, text);
    Record record;
    ASSERT_EQ(Verdict(file, record), "plays");
    EXPECT_EQ(record.inputs.size(), static_cast<std::size_t>(std::count(
                                        text.begin(), text.end(), '\n')) -
                                        4);
    // The same through a pipe, which gives it in pieces.
    const std::string pipe = dir / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int fd = open(pipe.c_str(), O_WRONLY);
      _exit(fd >= 0 && write_fully(fd, text.data(), text.size()) ? 0 : 1);
    }
    Record piped;
    EXPECT_EQ(Verdict(pipe, piped), "plays");
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(piped.inputs.size(), record.inputs.size());
    unlink(pipe.c_str());
  }
}

TEST(RecordFileRead, RefusesWhatNoRecordHoldsAtOnce) {
  const Deadline deadline;
  Folder dir;
  const std::string huge = dir / "huge.rec", bound = dir / "bound.rec";
  for (const auto& f : {std::make_pair(huge, kRecordSizeLimit + 1),
                        std::make_pair(bound, kRecordSizeLimit)}) {
    const int fd = open(f.first.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(f.second)), 0);  // sparse
    close(fd);
  }
  struct Case {
    std::string path, verdict;
  };
  const Case cases[] = {
      // Refused by its size alone, unread.
      {huge, "tumbrix: " + huge +
                 ": larger than any record (268435457 bytes, at most "
                 "268435456)"},
      // Read until its first line is too long.
      {bound, "tumbrix: " + bound +
                  ": line 1: longer than any record line (more than 256 "
                  "bytes)"},
      {"/dev/zero",
       "tumbrix: /dev/zero: line 1: longer than any record line (more than "
       "256 bytes)"},
      {"/dev/null", "tumbrix: /dev/null: line 1: empty: not a record"},
      {dir / "none.rec", "tumbrix: " + (dir / "none.rec") +
                             ": cannot read it: No such file or directory"},
      {dir / "", "tumbrix: " + (dir / "") + ": cannot read it: Is a directory"},
  };
  for (const Case& c : cases) {
    Record record;
    EXPECT_EQ(Verdict(c.path, record), c.verdict);
  }
}

TEST(RecordFileRead, TheMismatchLineNamesBothEndsWhole) {
  EXPECT_EQ(replay_mismatch("game.rec", 123456, 0x0123456789abcdefull,
                            0xfedcba9876543210ull),
            "tumbrix: game.rec: the replay does not end as recorded: 'end "
            "123456 fedcba9876543210', recorded 'end 123456 0123456789abcdef'");
  EXPECT_EQ(replay_mismatch("a\nb\x1b.rec", 0, 1, 2),
            "tumbrix: a\\x0ab\\x1b.rec: the replay does not end as recorded: "
            "'end 0 0000000000000002', recorded 'end 0 0000000000000001'");
}

class EdgeCaseRecords : public WorldTest {};

bool edge_ended = false, edge_matched = false;
void EdgeEnded(bool matches, std::uint64_t) {
  edge_ended = true;
  edge_matched = matches;
}

// The edge-case records of tests/records/edge, each with the verdict every
// reader of records gives (the page's checks read the same table).
TEST_F(EdgeCaseRecords, EachHasTheVerdictItsTableGives) {
  const std::string folder = TUMBRIX_TEST_RECORDS "/edge/";
  const std::string table = Read(folder + "verdicts.txt");
  ASSERT_FALSE(table.empty()) << folder;

  for (std::size_t at = 0; at < table.size();) {
    const std::size_t eol = table.find('\n', at);
    const std::string line = table.substr(at, eol - at);
    at = eol == std::string::npos ? table.size() : eol + 1;
    if (line.empty() || line[0] == '#') continue;
    const std::size_t colon = line.find(": ");
    const std::string name = line.substr(0, colon);
    const std::string want = line.substr(colon + 2);
    SCOPED_TRACE(name);

    Record record;
    const std::string got = Verdict(folder + name, record);
    EXPECT_EQ(got, want == "plays" ? want
                                   : "tumbrix: " + folder + name + ": " + want);
    if (got != "plays") continue;
    reset_world();
    fake_glut::set_time(1000);
    edge_ended = false;
    start_replay(record, fake_glut::time(), EdgeEnded);
    for (int round = 0; round < 100 && !edge_ended; ++round) {
      fake_glut::advance(1);
      fake_glut::run_due_timers();
      if (fake_glut::callbacks().idle != nullptr) fake_glut::callbacks().idle();
    }
    EXPECT_TRUE(edge_ended && edge_matched) << "it replays as recorded";
  }
}

// The descriptor this process holds open on a file whose path begins with
// prefix, or -1.
int FdOpenOn(const std::string& prefix) {
  for (int fd = 3; fd < 1024; ++fd) {
    char link[PATH_MAX];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(proc.c_str(), link, sizeof link - 1);
    if (n > 0 && std::string(link, static_cast<std::size_t>(n))
                         .compare(0, prefix.size(), prefix) == 0)
      return fd;
  }
  return -1;
}

// The game's own record file, as main drives it: readied before the
// display, started before the main loop, completed at exit.
class GameRecordFile : public WorldTest {
 protected:
  // Readies the record of a game for game.rec, which holds the player's
  // own text.
  void Open() {
    Write(file, kOwn);
    options.record = file.c_str();
    ASSERT_EQ(open_record_file(options, table_rules), -1);
  }
  void Play() {
    const auto& cb = fake_glut::callbacks();
    fake_glut::advance(40);
    cb.mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 125, 375);
    fake_glut::advance(30);
    cb.motion(90, 380);
    fake_glut::advance(30);
    cb.mouse(GLUT_LEFT_BUTTON, GLUT_UP, 60, 380);
    for (int i = 0; i < 50 && cb.idle != nullptr; ++i) {
      fake_glut::advance(7);
      cb.idle();
    }
  }
  Folder dir;
  const std::string file = dir / "game.rec";
  const std::string kOwn = "the player's own\n";
  SessionOptions options;
};

TEST_F(GameRecordFile, IsCompletedInPlaceOfTheFileAtExitSayingNothing) {
  testing::internal::CaptureStderr();
  Open();
  fake_glut::set_time(500);
  start_record_file();
  Play();
  EXPECT_EQ(Read(file), kOwn) << "untouched while it plays";
  EXPECT_EQ(complete_record_file(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  const std::string text = Read(file);
  Record record;
  RecordError error;
  EXPECT_TRUE(parse_record(text, table_rules, record, error))
      << error.line << ": " << error.what << "\n"
      << text;
  EXPECT_EQ(record.inputs.size(), 3u) << text;
  EXPECT_EQ(text.compare(0, 17, "tumbrix-record 1\n"), 0) << text;
  EXPECT_EQ(text.find("tumbrix-record", 1), std::string::npos)
      << "one first line: " << text;
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"game.rec"});
  EXPECT_EQ(complete_record_file(), 0) << "once done, nothing more";
  EXPECT_EQ(Read(file), text);
}

TEST_F(GameRecordFile, AWriteThatFailsIsSaidOnceAndEndsWithStatusOne) {
  Open();
  // The disk fills up under the record: its file is /dev/full from now on.
  char real[PATH_MAX];
  ASSERT_NE(realpath(file.c_str(), real), nullptr);
  const int fd = FdOpenOn(std::string(real) + ".");
  ASSERT_GE(fd, 0);
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_EQ(dup2(full, fd), fd);
  close(full);
  testing::internal::CaptureStderr();
  fake_glut::set_time(500);
  start_record_file();
  const std::string at_once = testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  Play();
  const int status = complete_record_file();
  const std::string later = testing::internal::GetCapturedStderr();
  EXPECT_EQ(at_once,
            "tumbrix: " + file +
                ": cannot write the record: No space left on device\n");
  EXPECT_EQ(later, "") << "said once";
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Read(file), kOwn);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"game.rec"});
}

TEST_F(GameRecordFile, ReadiedButNeverStartedLeavesNothing) {
  Open();
  EXPECT_EQ(dir.Names().size(), 2u) << "the record readied beside the file";
  EXPECT_EQ(complete_record_file(), 0);
  EXPECT_EQ(Read(file), kOwn);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"game.rec"});
}

}  // namespace
