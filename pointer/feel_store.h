// The store of each glove's feel: "feel.ini" in the project file's folder, one group per glove
// id ("[3]"), read and written through the toolkit's wxFileConfig. The project file is never
// touched. A save replaces the file whole or not at all, and never goes over a file that was
// there but could not be read. An entry that cannot be read, or whose values are out of range,
// makes that glove classic; its problem says why.
//
// Threading: one thread at a time per store object; the free functions read or write the file
// within the call (a run reads its glove's feel when it starts).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "pointer/feel.h"
#include "pointer/finger_map.h"

class FeelStore {
 public:
  FeelStore();
  ~FeelStore();
  FeelStore(const FeelStore&) = delete;
  FeelStore& operator=(const FeelStore&) = delete;

  // "feel.ini" beside the project file.
  static std::string FileName();

  // Reads the file; a missing file is an empty store. kFailed (with the path and the system's
  // reason in `error`) leaves the store empty and refuses every Save; so does a file that does
  // not parse whole (see pointer/whole_ini.h), which is damaged().
  platform::ReadResult Load(std::string* error = nullptr);
  // The same from the bytes of a file (a whole read).
  void LoadBytes(const std::vector<std::uint8_t>& bytes);
  platform::ReadResult read() const { return read_; }
  const std::string& readError() const { return readError_; }
  // kFailed since the file was read but does not parse whole.
  bool damaged() const { return damaged_; }

  // The glove's feel as a run uses it: classic when it has no group, and classic with the
  // reason in `problem` when its group cannot be read or holds a value out of range.
  Feel FeelOf(std::int32_t id, std::string* problem = nullptr) const;
  // The values as stored, even when the glove moves classic (a group that switched back keeps
  // its values); the defaults for what is not stored. `problem` as for FeelOf.
  Feel StoredFeelOf(std::int32_t id, std::string* problem = nullptr) const;
  bool Has(std::int32_t id) const;
  // The ids of the groups in the file, smallest first (groups whose names are no ids are kept in
  // the file but not listed).
  std::vector<std::int32_t> Ids() const;

  // Writes all of `feel` into the glove's group; its other entries (its fingers) and the other
  // groups stay as they are.
  void Set(std::int32_t id, const Feel& feel);

  // The glove's finger map as a run uses it: off (the classic fingers) when it has none, and off
  // with the reason in `problem` when an entry of a map that is on cannot be read or is out of
  // range. See pointer/finger_store.cpp.
  FingerMap FingersOf(std::int32_t id, std::string* problem = nullptr) const;
  // The map as stored, on or off, with the defaults for what is not stored or cannot be read;
  // `problems` (if given) gets one sentence per such entry, by FingerKey.
  FingerMap StoredFingersOf(std::int32_t id, std::vector<std::string>* problems = nullptr) const;
  // Writes the map's entries into the glove's group (a finger the map does not give loses its
  // entry); the rest of the group stays.
  void SetFingers(std::int32_t id, const FingerMap& map);
  // Drops the glove's group; false when it had none.
  bool Remove(std::int32_t id);
  // Writes the store to FileName(), replacing it whole, under the file's lock (see
  // glove/locked_edit.h). False, with one sentence in `error`, when the file was there but
  // unreadable at Load or is now, another writer held it too long, or the write failed.
  bool Save(std::string& error);

  // The text Save would write.
  std::string Text() const;

 private:
  struct Config;
  // StoredFeelOf; `wayUnread` tells a way that is none of the three.
  Feel Read(std::int32_t id, std::string* problem, bool* wayUnread) const;

  std::unique_ptr<Config> config_;
  platform::ReadResult read_ = platform::ReadResult::kMissing;
  std::string readError_;
  bool damaged_ = false;
};

// What a writer gives: the way and the values it sets; the rest stays as stored.
struct FeelChange {
  std::optional<Feel::Way> way;
  std::optional<double> values[kFeelValues];    // by FeelValue
  std::optional<double> steady[kSteadyValues];  // by SteadyValue

  // Every value and the way of `feel`.
  static FeelChange All(const Feel& feel);
  void Set(FeelValue value, double number) { values[static_cast<int>(value)] = number; }
  void Set(SteadyValue value, double number) { steady[static_cast<int>(value)] = number; }
  bool anyValue() const;
  Feel AppliedTo(Feel feel) const;
};

// Asked under the lock with the glove's feel as it would be saved: why not to save it, or empty.
using FeelCheck = std::function<std::string(const Feel& result)>;

// Read-change-save of the file as it is now, under the file's lock: `change` gets the store read
// afresh there and answers whether to save it (false, with `error` set or not, saves nothing).
// False, with one sentence in `error`, when the file cannot be read whole, `change` declines
// with a reason, or the save fails.
bool EditFeelStore(const std::function<bool(FeelStore& store)>& change, std::string& error);

// Read-change-save of one glove's group on the file as it is now, under the file's lock: the
// group read afresh there gets only what `change` gives (a value set meanwhile by another
// program, for this glove or another, is kept). False, with one sentence in `error`, when the
// file cannot be read whole, `check` answers why not, or the save fails. `saved`: the glove's
// feel as saved (or as it would have been).
bool SaveFeel(std::int32_t id, const FeelChange& change, std::string& error,
              const FeelCheck& check = {}, Feel* saved = nullptr);
// The same for all of `feel`: the way and every value.
inline bool SaveFeel(std::int32_t id, const Feel& feel, std::string& error) {
  return SaveFeel(id, FeelChange::All(feel), error);
}
// The sentence a writer ends with on a file that does not parse whole.
std::string DamagedFeelRefusal(const std::string& readError);
// Drops the glove's group from the file; true also when it had none (nothing is written then).
bool ForgetFeel(std::int32_t id, std::string& error);
// What a run uses: the file read now, and the glove's feel in it (see FeelStore::FeelOf).
Feel ReadFeel(std::int32_t id, std::string* problem = nullptr);
