// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_VIEW_H
#define TUMBRIX_VIEW_H

// How a window of any size shows the table: the largest square that fits,
// centred, with the rest of the window a margin around it. Input and physics
// stay in the table's own pixel space, a square of pixels to its side that
// the world gives (game.h's window_width); the view only changes how big
// the table is drawn and where.

#include "geom2.h"

/// The table's square in a window of width by height pixels.
class TableView {
 public:
  /// The square in a window of width by height pixels, for a table of
  /// pixels by pixels in its own pixel space: its side is the
  /// smaller of the two; the larger leaves a margin on both sides, the lower
  /// or left one (width - side) / 2 or (height - side) / 2 pixels, rounded
  /// down, so an odd pixel left over goes to the right or the top. A window
  /// without pixels (a side of 0 or less) is taken as 1 by 1.
  TableView(int width, int height, int pixels);

  /// The square's lower-left corner in GL's window coordinates (from the
  /// window's lower-left corner), and its side, in window pixels.
  int left() const { return _left; }
  int bottom() const { return _bottom; }
  int side() const { return _side; }
  /// Whether the square is the whole window: no margin to draw.
  bool fills_window() const { return _side == _width && _side == _height; }

  /// A pointer position as GLUT gives it (window pixels from the window's
  /// top-left corner) in the table's pixel space: x from the table's left
  /// edge, y up from its bottom edge, pixels to the table's side. Each
  /// coordinate in single precision: the offset from the square's edge in
  /// whole window pixels, times pixels, divided by the side;
  /// the product is exact (offsets below 2^24 / 500 pixels), so the division
  /// is the one rounding. In a 500 by 500 window that is (x, 500 - y).
  point2 to_table(int x, int y) const;

 private:
  int _width, _height;
  int _side, _left, _bottom;
  int _pixels;
};

#endif  // TUMBRIX_VIEW_H
