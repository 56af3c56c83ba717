// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_COMMON_H
#define TUMBRIX_COMMON_H

// The circle constant as the ball outlines use it: five decimals, a little
// smaller than pi, so a full turn of vertices stops just short of its start.
const double PI = 3.14159;

#endif  // TUMBRIX_COMMON_H
