#include "tools/zervo-project/calibration.h"

#include <limits>

float FingerAverage(const DataGlove& glove, int finger) {
  // As the record sums them: in history order, rounded to a float after each addition.
  float sum = 0;
  for (int s = 0; s < glove.window; ++s)
    sum = static_cast<float>(sum + glove.fingerHistory[s * DataGlove::kFingers + finger]);
  return static_cast<float>(sum / glove.window);
}

FingerCalibration::FingerCalibration(const DataGlove& stored) : glove_(stored) {
  glove_.Reset();
  for (int f = 0; f < DataGlove::kFingers; ++f) {
    glove_.fmin[f] = oldMin_[f] = stored.fmin[f];
    glove_.fmax[f] = oldMax_[f] = stored.fmax[f];
  }
}

void FingerCalibration::Feed(const std::uint8_t* payload) {
  glove_.ProcessPacket(payload);
  PacketProcessed();
}

void FingerCalibration::PacketProcessed() {
  if (++samples_ != glove_.window) return;
  // The history is full of real samples: the ranges start as that average on both ends (the
  // calibrating mode lowers fmin and raises fmax to it) and widen with every later packet.
  for (int f = 0; f < DataGlove::kFingers; ++f) {
    glove_.fmin[f] = std::numeric_limits<std::int32_t>::max();
    glove_.fmax[f] = std::numeric_limits<std::int32_t>::min();
  }
  glove_.calibrating = true;
  glove_.Update();
}

std::vector<FingerCalibration::Finger> FingerCalibration::Result() const {
  std::vector<Finger> fingers;
  for (int f = 0; f < DataGlove::kFingers; ++f) {
    Finger finger{oldMin_[f], oldMax_[f], glove_.fmin[f], glove_.fmax[f], false};
    if (static_cast<long long>(finger.newMax) - finger.newMin < kMinimumSpan) {
      finger.kept = true;
      finger.newMin = finger.oldMin;
      finger.newMax = finger.oldMax;
    }
    fingers.push_back(finger);
  }
  return fingers;
}
