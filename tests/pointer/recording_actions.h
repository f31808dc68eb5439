// Pointer actions that write down every operation the rules call, in order.
#pragma once

#include <string>
#include <vector>

#include "pointer/pointer_actions.h"

namespace pointer_test {

// Nothing here moves a real pointer: each override appends one string to a shared list and returns
// a fixed result.
class RecordingActions : public PointerActions {
 public:
  int MoveCursorBy(int dx, int dy) override {
    // MoveCursorBy(3, -2) is stored as "Move(3,-2)", with no space after the comma; expected
    // strings must match that exactly.
    calls.push_back("Move(" + std::to_string(dx) + "," + std::to_string(dy) + ")");
    return 1;
  }
  int LeftDown() override { return Record("LeftDown"); }
  int LeftUp() override { return Record("LeftUp"); }
  int RightDown() override { return Record("RightDown"); }
  int RightUp() override { return Record("RightUp"); }
  int MiddleDown() override { return Record("MiddleDown"); }
  int MiddleUp() override { return Record("MiddleUp"); }
  int Scroll(int up, int right) override {
    // The vertical amount comes first, so Scroll(0, 1) is one to the right.
    calls.push_back("Scroll(" + std::to_string(up) + "," + std::to_string(right) + ")");
    return 0;
  }

  // Nothing in this class empties the list, so entries add up until its user clears it.
  std::vector<std::string> calls;

 private:
  int Record(const char* name) {
    calls.push_back(name);
    return 0;
  }
};

}  // namespace pointer_test
