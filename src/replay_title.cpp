// SPDX-License-Identifier: MIT
#include "replay_title.h"

#include <GL/glut.h>

#include <cstdio>
#include <cstring>

#include "quote.h"
#include "session.h"

namespace {

// Only the pointer is kept, and each timer call reads the name through it again, so the caller's
// characters must stay in place until the updates end.
const char* shown_name = "";
std::string shown;

// Tenths of a second, as "3.2".
std::string seconds(std::uint32_t ms) {
  // The largest count, 4294967295 ms, prints as "4294967.2", so 16 bytes hold any time with its
  // final null.
  char text[16];
  std::snprintf(text, sizeof text, "%lu.%lu",
                static_cast<unsigned long>(ms / 1000u),
                static_cast<unsigned long>(ms / 100u % 10u));
  return text;
}

void update(int /*value*/) {
  // Returning before the timer is armed ends the chain of updates.
  if (!replaying()) return;
  const std::uint32_t at = replay_time_ms();
  const std::uint32_t length = replay_length_ms();
  std::string title = replay_title(shown_name, at, length);
  if (title != shown) {
    shown.swap(title);
    glutSetWindowTitle(shown.c_str());
  }
  if (at >= length) return;
  // The replay's milliseconds to the next tenth, in the clock's at its
  // speed, rounded up.
  unsigned wait = 100;
  if (!replay_paused()) {
    const unsigned left = 100u - at % 100u;
    const unsigned quarters = static_cast<unsigned>(replay_speed());
    // At 3240 ms, 60 ms are left to the next tenth: 8 quarters wait (240 + 7) / 8 = 30 ms, 1
    // quarter waits 240.
    wait = (left * 4u + quarters - 1u) / quarters;
  }
  glutTimerFunc(wait, update, 0);
}

}  // namespace

std::string replay_title(const char* name, std::uint32_t at_ms,
                         std::uint32_t length_ms) {
  const char* slash = std::strrchr(name, '/');
  const std::string title =
      "Tumbrix: replay of " +
      quote(std::string(slash != nullptr ? slash + 1 : name), 80);
  return title + ", " + seconds(at_ms) + " of " + seconds(length_ms) + " s";
}

void show_replay_in_title(const char* name) {
  shown_name = name;
  shown.clear();
  update(0);
}
