// SPDX-License-Identifier: MIT
#include "frame_pacing.h"

#include <algorithm>
#include <cmath>

#include "clock.h"

// Below one refresh a second (which no display has) the period is a
// second's, so that it stays within the counter.
FramePacer::FramePacer(double hz)
    : _period_us(hz > 0 ? static_cast<std::uint32_t>(
                              std::lround(1e6 / std::max(hz, 1.0)))
                        : 0) {}

std::int64_t FramePacer::until_due_us(int ms) const {
  // The due millisecond's signed distance from ms, across the clock's wrap.
  const std::int32_t ahead = clock_offset(ms, _due_ms);
  return static_cast<std::int64_t>(ahead) * 1000 + _due_us;
}

bool FramePacer::early(int ms) const {
  // The due moment lies at most a period after the last frame taken; a
  // reading that finds it farther ahead has come round the clock's wrap
  // after a long rest, and a frame is due.
  if (!_started) return false;
  const std::int64_t ahead = until_due_us(ms);
  return ahead > 0 && ahead <= static_cast<std::int64_t>(_period_us);
}

bool FramePacer::take(int ms) {
  if (!_wanted || early(ms)) return false;
  _wanted = false;
  if (_period_us == 0) return true;
  // The first frame, a whole period or more behind, or come round the
  // clock's wrap: a fresh schedule.
  const std::int64_t ahead = until_due_us(ms);
  if (!_started || ahead > 0 ||
      -ahead >= static_cast<std::int64_t>(_period_us)) {
    _due_ms = ms;
    _due_us = 0;
  }
  _started = true;
  const std::uint32_t us = _due_us + _period_us;
  _due_ms = clock_after(_due_ms, us / 1000);
  _due_us = us % 1000;
  return true;
}

int FramePacer::wait(int ms) const {
  if (!early(ms)) return 1;
  return static_cast<int>((until_due_us(ms) + 999) / 1000);
}
