// The pointing test with a scripted, noisy hand, through the program's own glove record, pointer
// rules and pointing task: the hand sees the cursor late, as a person does, tilts towards the
// lit target, trembles (a few degrees at 4-6 Hz and at 8-12 Hz) and bends the left button's
// finger over a fifth of a second while the wrist moves a few degrees. Prints throughput, error
// rate, movement time and overshoots for each feel of the table (each is any Feel), with the
// tremor and without it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "glove/data_glove.h"
#include "pointer/feel.h"
#include "pointer/pointer_rules.h"
#include "setup/pointing_cursor.h"
#include "setup/pointing_result.h"
#include "setup/pointing_task.h"
#include "tools/sim/glove_packet.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kPacketSeconds = 0.01;  // the glove's 100 packets a second
constexpr int kWidth = 1280, kHeight = 1024;

struct Hand {
  const char* name;
  double tremorSlow;   // degrees at 4-6 Hz
  double tremorFast;   // degrees at 8-12 Hz
  double wristAtBend;  // degrees the wrist moves while the finger bends
};

struct Outcome {
  setup::PointingResult result;
  double restDrift = 0;
};

// The position way backwards: the tilt of one axis that puts the pointer at `fraction` of the
// desktop (0 the left or top edge, 1 the right or bottom one).
double TiltFor(const Feel& feel, double fraction, bool across) {
  const double from = std::clamp(2 * fraction - 1, -1.0, 1.0);
  const double reach = across ? (from < 0 ? feel.reachLeft : feel.reachRight)
                              : (from < 0 ? feel.reachUp : feel.reachDown);
  const double degrees = from == 0 ? 0 : feel.deadZone + std::fabs(from) * (reach - feel.deadZone);
  // A positive angle[0] goes left, a positive angle[1] down.
  if (across) return feel.centreX + (from < 0 ? degrees : -degrees);
  return feel.centreY + (from < 0 ? -degrees : degrees);
}

// One whole test of the default blocks with `feel`, by `hand`.
Outcome RunTest(const Feel& feel, const Hand& hand) {
  DataGlove glove;
  glove.type = 0;  // right hand: fingers 0 and 1 press the left button
  for (int f = 0; f < DataGlove::kFingers; ++f) {
    glove.fmin[f] = 0;
    glove.fmax[f] = 1023;
  }
  setup::PointingCursor cursor;
  PointerRules rules(cursor);
  rules.SetFeel(feel);
  rules.Start();
  const setup::PointingPoint centre{kWidth / 2.0, kHeight / 2.0};
  cursor.Place(centre, kWidth, kHeight);
  setup::PointingTask task(centre, setup::DefaultPointingConditions());

  // What the hand knows of its feel: the tilt that starts a move and the most it gives.
  const bool fitted = feel.fitted() || feel.position();
  const double deadZone = fitted ? feel.deadZone : PointerRules::kDeadZone;
  const double most = fitted ? feel.reachLeft - feel.deadZone : 40;
  const double restX = fitted ? feel.centreX : 0, restY = fitted ? feel.centreY : 0;

  double handX = restX, handY = restY;  // the position way's tilt, without the tremor
  double aimX = 0, aimY = 0;            // what the hand has learnt to add to the target, px
  bool corrected = false;               // a correction made since the cursor last moved
  constexpr double kSeeLate = 0.12;     // seconds between the screen and the hand's reaction
  std::deque<setup::PointingPoint> seen;
  double bendFrom = -1;  // when the finger began to bend; -1 while it is open
  double trialStart = 0;
  int lastTrials = 0;
  const double bend = 0.2, hold = 0.05, open = 0.1;
  for (double t = 0; !task.done() && t < 600; t += kPacketSeconds) {
    seen.push_back(cursor.at());
    if (seen.size() > static_cast<std::size_t>(kSeeLate / kPacketSeconds)) seen.pop_front();
    // The hand sees where the cursor was, and how it went, and reckons where it is now.
    const std::size_t late = seen.size() - 1, half = late / 2;
    setup::PointingPoint looked = seen.front();
    if (half > 0) {
      const double k = static_cast<double>(late) / half;
      looked.x += (seen[half].x - seen[0].x) * k;
      looked.y += (seen[half].y - seen[0].y) * k;
    }
    double tiltX = restX, tiltY = restY, finger = 0;
    if (feel.position()) {
      // Where the hand points is where the cursor goes: the hand turns towards the tilt that
      // names the lit target (as it has learnt it, corrected by what it saw), a tenth of a
      // second behind, and holds it while it selects.
      tiltX = handX;
      tiltY = handY;
    }
    if (static_cast<int>(task.trials().size()) != lastTrials) {
      lastTrials = static_cast<int>(task.trials().size());
      trialStart = t;
    }
    if (bendFrom >= 0) {
      const double into = t - bendFrom;
      if (into < bend) {
        finger = 100 * into / bend;
        tiltY += hand.wristAtBend * into / bend;
      } else if (into < bend + hold) {
        finger = 100;
        tiltY += hand.wristAtBend;
      } else if (into < bend + hold + open) {
        finger = 100 * (1 - (into - bend - hold) / open);
        tiltY += hand.wristAtBend * (1 - (into - bend - hold) / open);
      } else {
        bendFrom = -1;
      }
    } else if (!task.resting()) {
      const setup::PointingPoint target = task.litCentre();
      const double width = task.conditions()[task.block()].width;
      const double ex = target.x - looked.x, ey = target.y - looked.y;
      // On the target, and the cursor has come to rest there, as far as the hand can see.
      const double going =
          half > 0 ? std::hypot(seen[half].x - seen[0].x, seen[half].y - seen[0].y) : 0;
      const bool near = std::hypot(ex, ey) <= width / 4;
      const bool there = near && going < 1;
      const bool tooLong = t - trialStart > 10;  // the hand gives up and selects
      if (there || tooLong) {
        bendFrom = t;
      } else if (feel.position()) {
        // At rest beside the target: one corrective move by what it missed, then the next
        // once the cursor has moved and come to rest again.
        if (going >= 1) {
          corrected = false;
        } else if (!near && !corrected) {
          aimX += ex;
          aimY += ey;
          corrected = true;
        }
        const double toward = 1 - std::exp(-kPacketSeconds / 0.1);
        const setup::PointingPoint aim{target.x + aimX, target.y + aimY};
        handX += (TiltFor(feel, aim.x / (kWidth - 1), true) - handX) * toward;
        handY += (TiltFor(feel, aim.y / (kHeight - 1), false) - handY) * toward;
        tiltX = handX;
        tiltY = handY;
      } else if (!near) {
        const auto tilt = [&](double e) {
          if (std::fabs(e) < width / 8) return 0.0;
          return deadZone + 1 + std::min(std::fabs(e) * 0.15, most);
        };
        // A positive angle[0] moves left, a positive angle[1] down.
        tiltX += ex > 0 ? -tilt(ex) : tilt(ex);
        tiltY += ey > 0 ? tilt(ey) : -tilt(ey);
      }
    }
    tiltX += hand.tremorSlow * std::sin(2 * kPi * 4.7 * t) +
             hand.tremorFast * std::sin(2 * kPi * 9.3 * t + 1);
    tiltY += hand.tremorSlow * std::sin(2 * kPi * 5.6 * t + 2) +
             hand.tremorFast * std::sin(2 * kPi * 11.1 * t + 0.5);

    sim::RawSample sample;
    sim::SetTilt(sample, tiltX, tiltY);
    sample.fingers = {sim::BendToRaw(finger), sim::BendToRaw(finger), 0, 0, 0};
    const sim::Payload payload = sim::EncodePayload(sample);
    glove.ProcessPacket(payload.data());
    rules.Apply(glove, true, kPacketSeconds);
    const bool pressed = cursor.TakePresses() > 0;
    task.Move(cursor.at(), t);
    if (pressed) task.Select(cursor.at(), t);
  }
  Outcome outcome;
  outcome.result = setup::SummarisePointing(task.conditions(), task.trials());
  outcome.restDrift = task.restDrift();
  return outcome;
}

}  // namespace

int main() {
  Feel classic;
  Feel fitted;
  fitted.way = Feel::Way::kFitted;
  Feel position;
  position.way = Feel::Way::kPosition;
  Feel bare = position;
  bare.minCutoff = bare.beta = bare.still = bare.clickHold = 0;
  Feel smoothOnly = position;
  smoothOnly.still = smoothOnly.clickHold = 0;
  const struct {
    const char* name;
    Feel feel;
  } feels[] = {{"classic", classic},
               {"fitted (defaults)", fitted},
               {"position (defaults)", position},
               {"position, no steadying", bare},
               {"position, smoothing only", smoothOnly}};
  const Hand hands[] = {
      {"steady", 0, 0, 0},
      {"tremor 3 deg at 5 Hz + 1.5 deg at 10 Hz, wrist 4 deg at the bend", 3, 1.5, 4},
      {"tremor 5 deg at 5 Hz + 3 deg at 10 Hz, wrist 8 deg at the bend", 5, 3, 8},
  };
  std::printf("Pointing test, 6 blocks of 13 (widths 16/32/64 px, circles 256/512 px)\n");
  // A hand that cannot start a block (its selections miss the first target until ten minutes of
  // the test have passed) leaves the test with fewer than 78 trials: "trials" says how far it came.
  std::printf("%-20s %-66s %8s %7s %7s %6s %7s %6s\n", "way", "hand", "bits/s", "errors", "MT s",
              "over", "drift", "trials");
  for (const auto& f : feels)
    for (const Hand& hand : hands) {
      const Outcome o = RunTest(f.feel, hand);
      const setup::PointingSummary& s = o.result.overall;
      std::printf("%-20s %-66s %8.2f %6.1f%% %7.2f %6d %7.1f %6d\n", f.name, hand.name,
                  s.throughput, s.errorRate * 100, s.movementSeconds, s.overshoots, o.restDrift,
                  s.trials);
    }
  return 0;
}
