/*
 * Keeps a pixel position that each placing or move clamps to the area, and counts left presses
 * until they are taken.
 */
#include "setup/pointing_cursor.h"

#include <algorithm>
#include <cmath>

namespace setup {

void PointingCursor::Place(PointingPoint at, int width, int height) {
  // At least one pixel each way, as std::clamp needs an upper bound that is not below 0.
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  x_ = std::clamp(static_cast<long long>(at.x), 0LL, static_cast<long long>(width_ - 1));
  y_ = std::clamp(static_cast<long long>(at.y), 0LL, static_cast<long long>(height_ - 1));
  presses_ = 0;
}

int PointingCursor::MoveCursorBy(int dx, int dy) {
  x_ = std::clamp(x_ + dx, 0LL, static_cast<long long>(width_ - 1));
  y_ = std::clamp(y_ + dy, 0LL, static_cast<long long>(height_ - 1));
  return 1;
}

int PointingCursor::MoveCursorTo(double across, double down) {
  const auto pixel = [](double fraction, int size) {
    // Scaling by size - 1 makes 1.0 the last pixel: in a width of 101, 0.5 gives 50 and 1.0 gives
    // 100.
    return std::clamp(std::llround(fraction * (size - 1)), 0LL, static_cast<long long>(size - 1));
  };
  x_ = pixel(across, width_);
  y_ = pixel(down, height_);
  return 1;
}

int PointingCursor::LeftDown() {
  ++presses_;
  return 0;
}

int PointingCursor::TakePresses() {
  const int presses = presses_;
  presses_ = 0;
  return presses;
}

}  // namespace setup
