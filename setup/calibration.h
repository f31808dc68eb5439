// The calibration of a glove's five finger ranges, through the glove record's own calibrating
// mode: each packet goes through the record, and once its history holds ten real samples the
// ranges start at the average of that moment on both ends and widen from there.
//
// Threading: one thread at a time (the live sampler's worker while it streams).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "glove/data_glove.h"
#include "glove/project.h"

namespace platform {
class Messages;
}

namespace setup {

// The average of one finger's raw samples that the record's flexion is computed from.
float FingerAverage(const DataGlove& glove, int finger);

class FingerCalibration {
 public:
  // A range narrower than this, in raw units, is a sensor that did not move (or a broken one).
  static constexpr int kMinimumSpan = 50;

  // Starts from the stored glove: its ranges are the old ones, its history a new one.
  explicit FingerCalibration(const DataGlove& stored);

  // One payload of the stream: through the record, then PacketProcessed.
  void Feed(const std::uint8_t* payload);
  // To be called after each payload that the record (glove()) processed.
  void PacketProcessed();
  // True once the history holds enough real samples for the ranges to mean anything.
  bool started() const { return samples_ >= glove_.window; }
  // The record that the packets go through.
  DataGlove& glove() { return glove_; }
  const DataGlove& glove() const { return glove_; }

  struct Finger {
    std::int32_t oldMin, oldMax;
    std::int32_t newMin, newMax;  // what is saved: the old range for a finger that is kept
    bool kept;                    // its range came out narrower than kMinimumSpan
    std::int32_t span;            // how far it moved, in raw units (newMax - newMin as swept)
    std::string reason;           // kept: why, in words for the user; empty otherwise
  };
  // The outcome per finger; only meaningful once started().
  std::vector<Finger> Result() const;

 private:
  DataGlove glove_;
  std::int32_t oldMin_[DataGlove::kFingers];
  std::int32_t oldMax_[DataGlove::kFingers];
  int samples_ = 0;
};

// Why the project file may not be saved over as it was loaded (it is there but was not read
// whole: a save would lose the gloves that could not be read); empty when a save is safe.
std::string SaveRefusal(const Project::FileState& state);

// Why a locked edit of the project file did not save, in one sentence for the user; empty when
// it saved, when the change was declined, and when the store's messages have said it already (a
// file that could not be written).
std::string EditRefusal(const LockedEdit& edit);

// True when `a` and `b` are one glove: the same id, label, port and hand.
bool SameGlove(const DataGlove& a, const DataGlove& b);

// Saves the ranges of `fingers` into the glove that the calibration `began` with, in the project
// file as it is now (a change made since the calibration began is kept), under the file's lock
// through the store's atomic save. False, with one sentence in `error`, when the file cannot be
// read whole, the glove is gone or is another one now (its id given to a new glove), or the save
// fails (the store also tells `messages`).
bool SaveCalibration(const DataGlove& began, const std::vector<FingerCalibration::Finger>& fingers,
                     platform::Messages& messages, std::string& error);

}  // namespace setup
