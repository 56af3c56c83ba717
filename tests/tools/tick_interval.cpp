// SPDX-License-Identifier: MIT
// How the motion comes out when the idle callback does not come back to
// back: plays the same random drags through the real callbacks with the
// clock moving on a fixed interval between idle calls, as a display that
// syncs swaps to its refresh would make it, and prints a table. The game
// ticks every millisecond however late the idle callback comes, so every
// interval must give the 1 ms figures, and every shot must end there to the
// bit; the last column counts the shots that do.
//
//   tick_interval [--shots N] [--seed S] [--list-pinned] [INTERVAL_MS ...]
//
// Defaults: 3000 shots, seed 1, intervals 1, 6.94, 16.67 and 33.33 ms (back
// to back, 144, 60 and 30 Hz). Each shot starts from the world of program
// start; the clock reads floor(k * interval) at idle call k. Every tick the
// game runs is watched (tick_watch). Columns, in table units (one unit is
// 2.5 pixels):
//   - wall: how far short of the wall a fast cue ball (at least 0.2 units
//     per millisecond) turns, that is the gap between its rim and the wall
//     at the last good position it is sent back to; taken at the first tick
//     of a run of wall ticks only, so a ball held at a wall for many ticks
//     counts once;
//   - contact: the gap between the two rims where a contact sends them back;
//   - through: shots in which the cue ball passes within the two radii of
//     the object ball's centre between two ticks with no contact found (the
//     relative motion of the two centres, taken as straight between ticks);
//   - pinned: shots in which a ball with a velocity stands still for 50
//     ticks (50 ms) or more: held at a wall. (A bounce or a contact holds a
//     ball for one tick; a crowded corner, a few.)
//   - the shots that end with both balls' state, stamps included, as with
//     an idle call every millisecond.
// --list-pinned prints each pinned shot's drag and where the balls rest.

#include <GL/glut.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fake_glut.h"
#include "tool_args.h"
#include "world.h"

namespace {

// Both balls' whole state.
struct Balls {
  BallState cue, object;
  bool operator==(const Balls& o) const {
    return std::memcmp(this, &o, sizeof o) == 0;
  }
};

// What the shots of one interval measured.
struct Figures {
  std::vector<double> wall, contact;
  long through = 0, pinned = 0, as_every_ms = 0;
};

// How long a ball has stood still while it had a velocity.
struct Stillness {
  int ticks = 0;
  bool pinned = false;

  // Takes one tick, in which the ball went from `from` to where it is.
  void Take(const Ball& b, const point2& from) {
    const point2 to = b.pos();
    if (b.active() && to.x() == from.x() && to.y() == from.y()) {
      if (++ticks >= 50) pinned = true;
    } else {
      ticks = 0;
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
double SegmentDistance(const vec2& a, const vec2& b) {
  const double ax = a.x(), ay = a.y();
  const double dx = b.x() - ax, dy = b.y() - ay;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? -(ax * dx + ay * dy) / len2 : 0;
  t = std::min(1.0, std::max(0.0, t));
  return std::hypot(ax + t * dx, ay + t * dy);
}

// The gap between the rim of a ball centred at p and the nearest wall.
double WallGap(const point2& p) {
  const std::pair<point2, point2> wall = bb.closest_line(p);
  return distance(p, wall.first, wall.second) - ball.radius();
}

// What the watched ticks of the shot in play see.
struct ShotWatch {
  Figures* figures = nullptr;
  bool through = false, at_wall = false;
  Stillness still[2];
  point2 from[2];   // where each tick found the balls
  float speed = 0;  // the cue ball's speed as the tick found it

  void Start(Figures& f) {
    *this = ShotWatch();
    figures = &f;
    Found();
  }
  // Notes the world as the next tick finds it.
  void Found() {
    from[0] = ball.pos();
    from[1] = ball2.pos();
    speed = ball.vec().length();
  }
};
ShotWatch shot;

void Watch(const TickEvents& what) {
  Figures& f = *shot.figures;
  shot.still[0].Take(ball, shot.from[0]);
  shot.still[1].Take(ball2, shot.from[1]);
  const double radii = ball.radius() + ball2.radius();
  const bool wall = !what.contact && what.crossed[0] != 0;
  if (what.contact) {
    f.contact.push_back((ball.pos() - ball2.pos()).length() - radii);
  } else if (wall) {
    if (shot.speed >= 0.2f && !shot.at_wall)
      f.wall.push_back(WallGap(ball.pos()));
  } else if (!shot.through) {
    // No contact at the ends of the step: did they pass within the radii?
    shot.through = SegmentDistance(shot.from[0] - shot.from[1],
                                   what.stepped[0] - what.stepped[1]) < radii;
  }
  shot.at_wall = wall;
  shot.Found();
}

// A random drag of the window, of nonzero length.
struct Drag {
  int press_x, press_y, release_x, release_y;
};
Drag RandomDrag(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> x(0, window_width), y(0, window_height);
  Drag d;
  do {
    d.press_x = x(rng), d.press_y = y(rng);
    d.release_x = x(rng), d.release_y = y(rng);
  } while (d.press_x == d.release_x && d.press_y == d.release_y);
  return d;
}

// Plays the drag with an idle call every `interval` ms, as GLUT calls it
// (only while registered), until both balls rest; returns how they end.
Balls PlayShot(const Drag& d, double interval, bool list_pinned, Figures& f) {
  reset_world();
  mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, d.press_x, d.press_y);
  mouse(GLUT_LEFT_BUTTON, GLUT_UP, d.release_x, d.release_y);
  shot.Start(f);
  tick_watch = &Watch;
  for (long k = 1; fake_glut::callbacks().idle != nullptr && k < 10000000;
       ++k) {
    fake_glut::set_time(static_cast<std::uint32_t>(
        std::floor(static_cast<double>(k) * interval)));
    fake_glut::callbacks().idle();
  }
  tick_watch = nullptr;
  if (shot.through) ++f.through;
  if (shot.still[0].pinned || shot.still[1].pinned) {
    ++f.pinned;
    if (list_pinned)
      std::printf(
          "pinned %s: drag (%d, %d) to (%d, %d); rest (%.1f, %.1f) and "
          "(%.1f, %.1f)\n",
          shot.still[0].pinned ? "cue ball" : "object ball", d.press_x,
          d.press_y, d.release_x, d.release_y, ball.pos().x(), ball.pos().y(),
          ball2.pos().x(), ball2.pos().y());
  }
  return Balls{peek(ball), peek(ball2)};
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
      "| interval between idle calls | a fast cue ball turns this far before "
      "the wall: median / 90th percentile / worst | balls stop this far apart "
      "at a contact: median / 90th / worst | shots that slide through a "
      "glancing contact | shots with a ball pinned for 50 ms or more | shots "
      "that end to the bit as with an idle call every millisecond |\n"
      "|---|---|---|---|---|---|\n",
      shots, seed);
  std::vector<Drag> drags;
  std::vector<Balls> every_ms;
  std::mt19937_64 rng(seed);
  Figures unused;
  for (long s = 0; s < shots; ++s) {
    drags.push_back(RandomDrag(rng));
    every_ms.push_back(PlayShot(drags.back(), 1, false, unused));
  }
  for (double interval : intervals) {
    Figures f;
    for (long s = 0; s < shots; ++s)
      f.as_every_ms +=
          PlayShot(drags[s], interval, list_pinned, f) == every_ms[s];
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
    std::printf("| %s | %s | %s | %ld | %ld | %ld |\n", label,
                row(f.wall).c_str(), row(f.contact).c_str(), f.through,
                f.pinned, f.as_every_ms);
  }
  return 0;
}
