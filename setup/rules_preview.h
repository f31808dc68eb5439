// What the pointer rules would do now with a glove's values, without touching the pointer: the
// program's own PointerRules, applied after every packet as a run applies them, on a sink that
// only notes the step and the buttons. So the picture cannot disagree with a run.
//
// Threading: one thread at a time (the thread that feeds the glove's packets).
#pragma once

#include "pointer/pointer_actions.h"
#include "pointer/pointer_rules.h"

class DataGlove;

class RulesPreview {
 public:
  RulesPreview() { rules_.Start(); }
  RulesPreview(const RulesPreview&) = delete;
  RulesPreview& operator=(const RulesPreview&) = delete;

  // Both buttons released, as at the start of a run.
  void Start() { rules_.Start(); }
  // One pass of the rules on the glove's values of this moment.
  void Apply(const DataGlove& glove) { rules_.Apply(glove); }

  int dx() const { return sink_.dx; }
  int dy() const { return sink_.dy; }
  bool leftHeld() const { return rules_.leftPressed(); }
  bool rightHeld() const { return rules_.rightPressed(); }

 private:
  // Notes the last step; presses and releases are seen in the rules' latches.
  struct Sink : PointerActions {
    int MoveCursorBy(int x, int y) override {
      dx = x;
      dy = y;
      return 1;
    }
    int LeftDown() override { return 0; }
    int LeftUp() override { return 0; }
    int RightDown() override { return 0; }
    int RightUp() override { return 0; }
    int dx = 0, dy = 0;
  };

  Sink sink_;
  PointerRules rules_{sink_};
};
