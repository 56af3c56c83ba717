// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_TESTS_WINDOW_SIZES_H
#define TUMBRIX_TESTS_WINDOW_SIZES_H

// Windows of many sizes and the table's square in each, for the view's
// tests and the window's.

/// A window's width and height, and the square's left and bottom margins
/// and side in it.
struct Size {
  int width, height;
  int left, bottom, side;
};
// The largest square, centred; the odd pixel goes to the right or the top.
inline const Size kSizes[] = {
    {500, 500, 0, 0, 500}, {1000, 500, 250, 0, 500}, {500, 1000, 0, 250, 500},
    {800, 800, 0, 0, 800}, {317, 611, 0, 147, 317},  {501, 500, 0, 0, 500},
    {500, 503, 0, 1, 500}, {1, 1, 0, 0, 1},
};

#endif  // TUMBRIX_TESTS_WINDOW_SIZES_H
