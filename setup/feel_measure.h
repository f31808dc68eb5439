// Measuring a glove's feel from its live stream: the hand held as it rests for two seconds
// gives the centre (the average tilt); then the furthest the hand tilts left, right, up and down
// from that centre gives each direction's reach. The result is the stored feel with the
// measured centre and reaches, in the fitted way; the other values stay as they were.
//
// Threading: one thread at a time (a front end feeds the samples it polls from a LiveSampler).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pointer/feel.h"
#include "pointer/feel_store.h"

namespace setup {

class FeelMeasure {
 public:
  static constexpr double kRestSeconds = 2.0;

  enum class Step {
    kWaiting,  // the glove's averaging window is not yet full of real samples
    kRest,     // hold the hand as it rests: the centre is being taken
    kReach,    // tilt as far as is comfortable each way: the reaches are being taken
  };

  explicit FeelMeasure(const Feel& stored);

  // One state of the stream: the glove's tilt angles, the packets received and the seconds
  // since the stream began (as a LiveSample has them). Only a sample with more packets than
  // the one before counts.
  void Feed(double angle0, double angle1, std::uint64_t packets, double seconds);

  Step step() const { return step_; }
  // kRest: the seconds still to hold; 0 otherwise.
  double restLeft() const;
  // The centre taken (once the rest is over; until then the average so far).
  double centreX() const;
  double centreY() const;
  // The furthest tilt from the centre seen in each direction, degrees (0 before any).
  double seenLeft() const { return left_; }
  double seenRight() const { return right_; }
  double seenUp() const { return up_; }
  double seenDown() const { return down_; }

  // True once the rest is over, so that a result means something.
  bool Complete() const { return step_ == Step::kReach; }

  struct Outcome {
    Feel feel;                       // the stored feel, fitted, with what was measured
    FeelChange change;               // what a save sets: the way, the centre, the reaches taken
    std::vector<std::string> notes;  // a direction kept or held to its range, in words
    std::string problem;             // why nothing can be saved; empty when it can
  };
  // What a save would store. A direction seen less than the dead zone + 2 keeps its stored
  // reach; one seen beyond 90 degrees is held at 90. A centre outside -60 to 60 is a problem.
  Outcome Result() const;

 private:
  Feel stored_;
  Step step_ = Step::kWaiting;
  std::uint64_t packets_ = 0;
  double restUntil_ = 0;
  double lastSeconds_ = 0;
  double sumX_ = 0, sumY_ = 0;
  std::uint64_t restSamples_ = 0;
  double left_ = 0, right_ = 0, up_ = 0, down_ = 0;
};

}  // namespace setup
