// SPDX-License-Identifier: MIT
#include "view.h"

#include <algorithm>

TableView::TableView(int width, int height, int pixels)
    : _width(std::max(width, 1)),
      _height(std::max(height, 1)),
      _side(std::min(_width, _height)),
      _left((_width - _side) / 2),
      _bottom((_height - _side) / 2),
      _pixels(pixels) {}

point2 TableView::to_table(int x, int y) const {
  // GLUT's y counts down from the window's top; the square's top edge lies
  // _height - _bottom - _side pixels below it.
  const int top = _height - _bottom - _side;
  const float pixels = static_cast<float>(_pixels);
  const float side = static_cast<float>(_side);
  const float tx = static_cast<float>(x - _left) * pixels / side;
  const float ty = static_cast<float>(top + _side - y) * pixels / side;
  return point2(tx, ty);
}
