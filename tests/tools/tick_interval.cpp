// SPDX-License-Identifier: MIT
// How far off the motion comes when ticks do not run back to back: plays the
// same random drags through the real callbacks with the clock moving on a
// fixed interval between ticks, as a display that syncs swaps to its refresh
// would make it, and prints a table.
//
//   tick_interval [--shots N] [--seed S] [--list-pinned] [INTERVAL_MS ...]
//
// Defaults: 3000 shots, seed 1, intervals 1, 6.94, 16.67 and 33.33 ms (back
// to back, 144, 60 and 30 Hz). Each shot starts from the world of program
// start; the clock reads floor(k * interval) at tick k. Columns, in table units
// (one unit is 2.5 pixels):
//   - wall: how far short of the wall a fast cue ball (at least 0.2 units
//     per millisecond) turns, that is the gap between its rim and the wall
//     at the last good position it is sent back to; taken at the first tick
//     of a run of wall ticks only, so a ball held at a wall for many ticks
//     counts once;
//   - contact: the gap between the two rims where a contact sends them back;
//   - through: shots in which the cue ball passes within 20 of the object
//     ball's centre between two ticks with no contact found (the relative
//     motion of the two centres, taken as straight between ticks);
//   - pinned: shots in which a ball with a velocity stands still for 50 ms
//     or more and ten ticks in a row or more: held at a wall. (A bounce or a
//     contact holds a ball for one tick; a crowded corner, a few.)
// --list-pinned prints each pinned shot's drag and where the balls rest.

#include <GL/glut.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fake_glut.h"
#include "tool_args.h"
#include "world.h"

namespace {

// What the shots of one interval measured.
struct Figures {
  std::vector<double> wall, contact;
  long through = 0, pinned = 0;
};

// How long a ball has stood still while it had a velocity.
struct Stillness {
  int ticks = 0;
  double ms = 0;
  bool pinned = false;

  // Takes one tick of span_ms in which the ball went from `from` to `to`.
  void Take(const Ball& b, const point2& from, double span_ms) {
    const point2 to = b.pos();
    if (b.active() && to.x() == from.x() && to.y() == from.y()) {
      ++ticks;
      ms += span_ms;
      if (ticks >= 10 && ms >= 50) pinned = true;
    } else {
      ticks = 0;
      ms = 0;
    }
  }
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1));
  return v[i];
}

// Distance from the origin to the segment from a to b.
double SegmentDistance(double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? -(ax * dx + ay * dy) / len2 : 0;
  t = std::min(1.0, std::max(0.0, t));
  return std::hypot(ax + t * dx, ay + t * dy);
}

// The gap between a ball's rim at p and the nearest wall.
double WallGap(const point2& p) {
  const double x = p.x(), y = p.y();
  return std::min(std::min(90 - x, x + 90), std::min(90 - y, y + 90));
}

void PlayShot(std::mt19937_64& rng, double interval, bool list_pinned,
              Figures& f) {
  std::uniform_int_distribution<int> pixel(0, 500);
  reset_world();
  int press_x, press_y, release_x, release_y;
  do {
    press_x = pixel(rng), press_y = pixel(rng);
    release_x = pixel(rng), release_y = pixel(rng);
  } while (press_x == release_x && press_y == release_y);
  mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, press_x, press_y);
  mouse(GLUT_LEFT_BUTTON, GLUT_UP, release_x, release_y);

  bool through = false, at_wall = false;
  Stillness still[2];
  std::uint32_t clock = 0;
  for (long k = 1; (ball.active() || ball2.active()) && k < 1000000; ++k) {
    const std::uint32_t now = static_cast<std::uint32_t>(
        std::floor(static_cast<double>(k) * interval));
    const double span = now - clock;
    clock = now;
    fake_glut::set_time(now);
    // The tick's motion steps, taken on copies to see where they lead.
    Ball cue = ball, object = ball2;
    const point2 cue_from = cue.pos(), object_from = object.pos();
    const float speed = cue.vec().length();
    cue.update();
    object.update();
    const bool contact =
        !((cue.pos() - object.pos()).length() > cue.radius() + object.radius());
    idle();
    still[0].Take(ball, cue_from, span);
    still[1].Take(ball2, object_from, span);
    const bool wall = !contact && !bb.in(cue.pos(), cue.radius());
    if (contact) {
      f.contact.push_back((ball.pos() - ball2.pos()).length() - 20.0);
    } else if (wall) {
      if (speed >= 0.2f && !at_wall) f.wall.push_back(WallGap(ball.pos()));
    } else if (!through) {
      // No contact at the ends of the step: did they pass within 20?
      through = SegmentDistance(cue_from.x() - object_from.x(),
                                cue_from.y() - object_from.y(),
                                cue.pos().x() - object.pos().x(),
                                cue.pos().y() - object.pos().y()) < 20.0;
    }
    at_wall = wall;
  }
  if (through) ++f.through;
  if (still[0].pinned || still[1].pinned) {
    ++f.pinned;
    if (list_pinned)
      std::printf(
          "pinned %s: drag (%d, %d) to (%d, %d); rest (%.1f, %.1f) and "
          "(%.1f, %.1f)\n",
          still[0].pinned ? "cue ball" : "object ball", press_x, press_y,
          release_x, release_y, ball.pos().x(), ball.pos().y(), ball2.pos().x(),
          ball2.pos().y());
  }
}

}  // namespace

int run_main_loop(int argc, char** argv) {
  initial_world();
  long shots = 3000;
  unsigned long seed = 1;
  bool list_pinned = false;
  std::vector<double> intervals;
  const char* usage =
      "usage: tick_interval [--shots N] [--seed S] [--list-pinned] "
      "[INTERVAL_MS ...]\n";
  ToolArgs args("tick_interval", usage, argc, argv);
  while (args.next()) {
    if (args.is("--shots"))
      shots = args.value(1L, 100000000L);
    else if (args.is("--seed"))
      seed = args.value(0UL, std::numeric_limits<unsigned long>::max());
    else if (args.is("--list-pinned"))
      list_pinned = true;
    else if (args.is_option())
      args.unknown();
    else
      intervals.push_back(args.number(0.001, 1000));
  }
  if (intervals.empty()) intervals = {1, 6.94, 16.67, 33.33};

  std::printf(
      "%ld random drags, seed %lu; table units (one unit is 2.5 px)\n\n"
      "| tick interval | a fast cue ball turns this far before the wall: "
      "median / 90th percentile / worst | balls stop this far apart at a "
      "contact: median / 90th / worst | shots that slide through a glancing "
      "contact | shots with a ball pinned for 50 ms or more |\n"
      "|---|---|---|---|---|\n",
      shots, seed);
  for (double interval : intervals) {
    std::mt19937_64 rng(seed);
    Figures f;
    for (long s = 0; s < shots; ++s) PlayShot(rng, interval, list_pinned, f);
    auto row = [](const std::vector<double>& v) {
      char text[64];
      std::snprintf(text, sizeof text, "%.1f / %.1f / %.1f", Percentile(v, 0.5),
                    Percentile(v, 0.9), Percentile(v, 1.0));
      return std::string(text);
    };
    char label[40];
    if (interval <= 1)
      std::snprintf(label, sizeof label, "%g ms (back to back)", interval);
    else
      std::snprintf(label, sizeof label, "%g ms (%.0f Hz)", interval,
                    1000 / interval);
    std::printf("| %s | %s | %s | %ld | %ld |\n", label, row(f.wall).c_str(),
                row(f.contact).c_str(), f.through, f.pinned);
  }
  return 0;
}
