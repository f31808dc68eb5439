// The cursor of a pointing test: the pointer rules' operations on a point of its own inside an
// area, instead of the desktop's pointer. A move is held at the area's edges; a left press is
// a selection, counted until taken; the right button does nothing here.
//
// Threading: one thread at a time (the thread that applies the rules).
#pragma once

#include "pointer/pointer_actions.h"
#include "setup/pointing_task.h"

namespace setup {

class PointingCursor : public PointerActions {
 public:
  // The area is 0 ... width - 1 by 0 ... height - 1; the cursor starts at `at` (held inside).
  void Place(PointingPoint at, int width, int height);

  int MoveCursorBy(int dx, int dy) override;
  // The area stands for the whole desktop: (0, 0) its top left pixel, (1, 1) its bottom right.
  int MoveCursorTo(double across, double down) override;
  int LeftDown() override;
  int LeftUp() override { return 0; }
  int RightDown() override { return 0; }
  int RightUp() override { return 0; }

  PointingPoint at() const { return {static_cast<double>(x_), static_cast<double>(y_)}; }
  // The presses since the last call.
  int TakePresses();

 private:
  long long x_ = 0, y_ = 0;
  int width_ = 1, height_ = 1;
  int presses_ = 0;
};

}  // namespace setup
