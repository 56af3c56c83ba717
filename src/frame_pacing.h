// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_FRAME_PACING_H
#define TUMBRIX_FRAME_PACING_H

// Frames no faster than the display shows them. A frame asked for is drawn
// at once when one is due, else as soon as one is: frames are due one
// refresh period apart on the game's clock, on a schedule that keeps its
// phase while the frames keep up with it and starts afresh from the frame
// drawn when they fall a whole period behind. So in any span of the clock
// at most one frame more than the display's refreshes in that span is
// drawn, whether or not the display holds swaps to its refresh.

#include <cstdint>

class FramePacer {
 public:
  /// A pacer for a display of hz refreshes a second; 0 or less: every frame
  /// asked for is due at once (the platform paces them).
  explicit FramePacer(double hz);

  /// Asks for a frame.
  void want() { _wanted = true; }
  /// Whether a frame is asked for and not yet taken.
  bool wanted() const { return _wanted; }

  /// At the clock reading ms (milliseconds, wrapping as an int): when a
  /// frame is asked for and one is due, takes it, books the next one a
  /// period on, and returns true; else returns false.
  bool take(int ms);

  /// The whole milliseconds from the reading ms until the next frame is due,
  /// rounded up, and at least 1: how long to sleep before asking again.
  int wait(int ms) const;

 private:
  // The microseconds from the reading ms to the next frame's due moment.
  std::int64_t until_due_us(int ms) const;
  // Whether ms lies before the next frame's due moment.
  bool early(int ms) const;

  // The period and the next frame's due moment, in microseconds; the due
  // moment counts from the clock's millisecond _due_ms, which wraps as the
  // clock does.
  std::uint32_t _period_us;
  int _due_ms = 0;            // a reading of the clock
  std::uint32_t _due_us = 0;  // below 1000
  bool _started = false;
  bool _wanted = false;
};

#endif  // TUMBRIX_FRAME_PACING_H
