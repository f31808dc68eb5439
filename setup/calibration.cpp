#include "setup/calibration.h"

#include <algorithm>
#include <limits>

namespace setup {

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
    Finger finger{oldMin_[f], oldMax_[f], glove_.fmin[f], glove_.fmax[f], false, 0, {}};
    const long long span = static_cast<long long>(finger.newMax) - finger.newMin;
    finger.span = static_cast<std::int32_t>(
        std::max<long long>(std::min<long long>(span, std::numeric_limits<std::int32_t>::max()),
                            std::numeric_limits<std::int32_t>::min()));
    if (span < kMinimumSpan) {
      finger.kept = true;
      finger.reason = "it moved over " + std::to_string(finger.span) +
                      " raw units only, fewer than " + std::to_string(kMinimumSpan) +
                      " (a sensor that did not move, or a broken one)";
      finger.newMin = finger.oldMin;
      finger.newMax = finger.oldMax;
    }
    fingers.push_back(finger);
  }
  return fingers;
}

std::string SaveRefusal(const Project::FileState& state) {
  if (state.read != platform::ReadResult::kFailed) return std::string();
  return state.error +
         "; the project file was not read whole, so it is not saved over: the gloves that "
         "could not be read would be lost";
}

std::string EditRefusal(const LockedEdit& edit) {
  switch (edit.outcome) {
    case LockedEdit::kBusy:
      return edit.error +
             "; another program is changing the project file, so it was left as "
             "it was: try again";
    case LockedEdit::kUnreadable:
      return SaveRefusal({platform::ReadResult::kFailed, edit.error});
    case LockedEdit::kNoLock:
    case LockedEdit::kReadOnly:
      return edit.error;
    case LockedEdit::kSaved:
    case LockedEdit::kDeclined:
    case LockedEdit::kNotWritten:
      break;
  }
  return std::string();
}

bool SameGlove(const DataGlove& a, const DataGlove& b) {
  return a.id == b.id && a.label == b.label && a.comport == b.comport && a.type == b.type;
}

bool SaveCalibration(const DataGlove& began, const std::vector<FingerCalibration::Finger>& fingers,
                     platform::Messages& messages, std::string& error) {
  // The file as it is now, under its lock: another change since the start is kept, and a file
  // that has become unreadable is not saved over.
  Project current(messages);
  const std::string id = std::to_string(began.id);
  error.clear();
  const LockedEdit edit = current.Edit([&](Project& fresh) {
    DataGlove* target = fresh.GetGlove(began.id);
    if (!target) {
      error = "glove " + id + " was removed meanwhile; the ranges were not saved";
      return false;
    }
    // Its id may have gone to another glove since: the ranges are that glove's no more.
    if (!SameGlove(*target, began)) {
      error = "glove " + id +
              " was replaced meanwhile by another glove (its label, port or hand changed); the "
              "ranges were not saved";
      return false;
    }
    for (std::size_t f = 0; f < fingers.size() && f < DataGlove::kFingers; ++f) {
      target->fmin[f] = fingers[f].newMin;
      target->fmax[f] = fingers[f].newMax;
    }
    return true;
  });
  if (edit.saved()) return true;
  if (error.empty()) error = EditRefusal(edit);
  if (error.empty()) error = "the ranges could not be saved in " + Project::FileName();
  return false;
}

}  // namespace setup
