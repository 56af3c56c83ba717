// SPDX-License-Identifier: MIT
// What the scenarios share (scenarios.h).
#include "scenarios.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "check.h"

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

bool IsMargin(unsigned c) { return c == 0x202020; }

}  // namespace

bool Start(Game& g, const char* scenario, const std::vector<std::string>& env,
           const std::vector<std::string>& args,
           const std::string& stderr_path) {
  // g is filled in even when no window opened, so Kill below still has a process to end and a
  // failed start leaves none running into the next scenario.
  g = Launch(env, args, stderr_path);
  if (g.win) return true;
  Check(false, std::string("the game starts for ") + scenario);
  Kill(g);
  return false;
}

void ScreenPlace(Window w, int& x, int& y) {
  Window child;
  // Stays at (-1, -1) if the request fails and Xlib writes nothing back.
  x = y = -1;
  XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
}

// after is joined straight onto the check's text, so it must bring its own leading space or
// punctuation.
void CheckQuit(Game& g, const std::string& after) {
  Check(Quit(g), "q ends the game with status 0" + after);
}

std::vector<std::string> JudgeFirstFrame(const Image& img) {
  const Square sq(img.width, img.height);
  // The ball's radius in pixels: its share of the table's width, times the square's side.
  const double r = kRadius / kTableSize * sq.side;
  const double cx = sq.X(kCueStart), cy = sq.Y(kCueStart);
  const double ox = sq.X(0), oy = sq.Y(0);
  long wrong_margin = 0, wrong_table = 0;
  // The bounds start inside out, so the first white pixel sets all four. With no white pixel in a
  // 500-pixel window, across below is -1 - 500 + 1 = -500, and the roundness check fails.
  int min_x = img.width, max_x = -1, min_y = img.height, max_y = -1;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const unsigned c = img.at(x, y);
      if (!sq.Inside(x, y)) {
        wrong_margin += !IsMargin(c);
        continue;
      }
      // Adding 0.5 measures from the pixel's centre, not its corner.
      const double dw = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      const double dr = std::hypot(x + 0.5 - ox, y + 0.5 - oy);
      // Pixels within two of a ball's edge are exempt, as the edge may cover them partly; further
      // out everything in the square must be green.
      if (dw > r + 2 && dr > r + 2) wrong_table += !IsTable(c);
      if (IsWhite(c)) {
        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        min_y = std::min(min_y, y), max_y = std::max(max_y, y);
      }
    }
  std::vector<std::string> failed;
  if (wrong_margin)
    failed.push_back(
        Fmt("the margin is #202020 (%g wrong pixels)", wrong_margin));
  if (wrong_table)
    failed.push_back(Fmt("the table is green (%g wrong pixels)", wrong_table));
  const Blob white = Centroid(img, IsWhite), red = Centroid(img, IsRed);
  if (std::hypot(white.x - cx, white.y - cy) > 1 ||
      std::hypot(red.x - ox, red.y - oy) > 1)
    failed.push_back(
        Fmt("the balls start at (%.1f, %.1f) and (%.1f, %.1f), "
            "not (%.1f, %.1f) and (%.1f, %.1f)",
            white.x, white.y, red.x, red.y, cx, cy, ox, oy));
  const int across = max_x - min_x + 1, up = max_y - min_y + 1;
  // The area may be off by 4 pi r, a ring two pixels wide along the circumference. For r = 20 that
  // is 1257 pixels, give or take 251.
  if (std::abs(across - up) > 1 || std::abs(across - 2 * r) > 2 ||
      std::abs(white.n - M_PI * r * r) > 4 * M_PI * r)
    failed.push_back(
        Fmt("the cue ball is round: %g by %g pixels, %g of them "
            "(a disc of radius %.1f)",
            across, up, white.n, r));
  return failed;
}

Frame ReadFrame(const std::string& path) {
  Frame frame;
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return frame;
  char line[128];
  while (std::fgets(line, sizeof line, f)) {
    Disc d;
    double x, y;
    if (std::sscanf(line, "frame %ld", &frame.number) == 1) continue;
    // The display writes colours with nine significant digits, enough to restore a float exactly,
    // so Disc::Is can compare with ==.
    if (std::sscanf(line, "disc %f %f %f %f", &d.rgba[0], &d.rgba[1],
                    &d.rgba[2], &d.rgba[3]) == 4)
      frame.discs.push_back(d);
    else if (std::sscanf(line, "V %lf %lf", &x, &y) == 2 &&
             !frame.discs.empty()) {
      // Vertices belong to the disc opened last; "end" lines match no pattern and are skipped.
      frame.discs.back().xs.push_back(x);
      frame.discs.back().ys.push_back(y);
    }
  }
  std::fclose(f);
  return frame;
}

SyncLog ReadSyncLog(const std::string& path) {
  SyncLog log;
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return log;
  char what[32], which[32];
  long value = 0;
  char line[128];
  while (std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "interval %31s %ld", which, &value) == 2)
      log.intervals.push_back(std::string(which) + " " + std::to_string(value));
    else if (std::sscanf(line, "%31s %ld", what, &value) == 2 &&
             std::strcmp(what, "swap") == 0)
      log.swaps.push_back(value);
  }
  std::fclose(f);
  return log;
}

// log and frame are built from dir, so the struct must keep declaring dir first: members are
// initialised in declaration order.
DisplayFiles::DisplayFiles()
    : dir(TempDir("tumbrix-display")),
      log(dir + "/log"),
      frame(dir + "/frame") {}

DisplayFiles::~DisplayFiles() {
  // The files go first, since rmdir only removes an empty folder.
  std::remove(log.c_str());
  std::remove(frame.c_str());
  if (!dir.empty()) rmdir(dir.c_str());
}

std::vector<std::string> DisplayFiles::Env(const char* lib, bool waits) const {
  return {std::string("LD_PRELOAD=") + lib, "SYNCED_DISPLAY_HZ=60",
          std::string("SYNCED_DISPLAY_WAITS=") + (waits ? "1" : "0"),
          "SYNCED_DISPLAY_LOG=" + log, "SYNCED_DISPLAY_FRAME=" + frame};
}

double SteadySeconds() {
  // Same clock and epoch as the logged swaps, so a swap's microseconds divided by 1e6 compare
  // directly with this.
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

double CpuSeconds(pid_t pid) {
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return -1;
  char text[1024];
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = '\0';
  // The fields after the command's closing parenthesis, from the state
  // (field 3); utime and stime are fields 14 and 15.
  const char* p = std::strrchr(text, ')');
  unsigned long utime = 0, stime = 0;
  // p + 2 skips the parenthesis and the space after it. Searching for the last parenthesis matters
  // because the command's name may contain some itself.
  if (!p ||
      std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                  &utime, &stime) != 2)
    return -1;
  // Clock ticks to seconds: at 100 ticks a second, 250 ticks give 2.5.
  return static_cast<double>(utime + stime) /
         static_cast<double>(sysconf(_SC_CLK_TCK));
}

Load::Load(bool on) {
  const long cores = on ? sysconf(_SC_NPROCESSORS_ONLN) : 0;
  for (long i = 0; i < cores; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      // volatile keeps the compiler from dropping the loop. The child never leaves it, so it never
      // runs the parent's code.
      volatile unsigned long spin = 0;
      for (;;) spin = spin + 1;
    }
    // A failed fork must not be stored: kill with -1 would signal every process it may reach.
    if (pid > 0) pids_.push_back(pid);
  }
}

Load::~Load() {
  // All are killed before any is waited for, so the load ends at once; the waits then reap them.
  for (pid_t pid : pids_) kill(pid, SIGKILL);
  for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
}

std::vector<double> TraceRest(const char* trace, const std::string& drag) {
  // The shell splits drag into words, which lets one string carry further options.
  const std::string command = std::string(trace) + " --drag " + drag;
  FILE* p = popen(command.c_str(), "r");
  std::vector<double> rest;
  if (!p) return rest;
  char line[256];
  double v[4];
  while (std::fgets(line, sizeof line, p))
    if (std::sscanf(line, "as floats: %lf %lf %lf %lf", &v[0], &v[1], &v[2],
                    &v[3]) == 4)
      rest.assign(v, v + 4);
  // A failing exit status discards even endings already read.
  if (pclose(p) != 0) rest.clear();
  return rest;
}

}  // namespace e2e
