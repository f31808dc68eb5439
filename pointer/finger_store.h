// A glove's finger map in the feel store: beside its motion values in the glove's group of
// "feel.ini", as
//
//   fingers=map            (or classic: the classic fingers, the map kept for later)
//   finger1=left ... finger5=none
//   scroll_slowest=1
//   scroll_fastest=20
//   scroll_reverse=off     (or on)
//
// written under the same lock, through the same whole-file read, as the motion values.
//
// Threading: any thread; the functions read or write the file within the call.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "pointer/finger_map.h"

// The entries of a map in a glove's group, in the order they are written.
enum class FingerKey {
  kFingers,
  kFinger1,
  kFinger2,
  kFinger3,
  kFinger4,
  kFinger5,
  kScrollSlowest,
  kScrollFastest,
  kScrollReverse,
};
constexpr int kFingerKeys = 9;
// "fingers", "finger1", ..., "scroll_reverse".
const char* FingerKeyName(FingerKey key);

// What a writer gives; the rest stays as stored.
struct FingerChange {
  std::optional<bool> on;
  std::optional<FingerAction> actions[kMappedFingers];
  std::optional<double> scrollSlowest;
  std::optional<double> scrollFastest;
  std::optional<bool> scrollReverse;

  // Whether the change gives the entry of `key`.
  bool Gives(FingerKey key) const;
  FingerMap AppliedTo(FingerMap map) const;
};

// Asked under the lock with the map as it would be saved: why not to save it, or empty.
using FingerCheck = std::function<std::string(const FingerMap& result)>;

// Read-change-save of the glove's map on the file as it is now (see EditFeelStore): the map read
// afresh there gets only what `change` gives. Refused, with one sentence in `error`, when an
// entry that the change does not replace cannot be read, when the scroll speeds would be out of
// range, or when `check` answers why not. `saved`: the map as saved (or as it would have been).
bool SaveFingers(std::int32_t id, const FingerChange& change, std::string& error,
                 const FingerCheck& check = {}, FingerMap* saved = nullptr);
// What a run uses: the file read now, and the glove's map in it (see FeelStore::FingersOf).
FingerMap ReadFingers(std::int32_t id, std::string* problem = nullptr);
