// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_COLOR_H
#define TUMBRIX_COLOR_H

// An opaque RGBA colour, stored as the four floats that glColor4fv takes.
class color {
 public:
  /// Returns the colour (r, g, b) with alpha 1.
  color(float r, float g, float b) : _v{r, g, b, 1.0f} {}

  /// Returns the four components red, green, blue, alpha, in that order.
  const float* get() const { return _v; }

 private:
  float _v[4];
};

#endif  // TUMBRIX_COLOR_H
