// The store of all configured gloves and their project file "zervo.ini".
//
// Threading: only the GUI thread (or a tool's main thread) loads, edits or saves a project. A
// sampling worker reads `current` and its glove; neither changes while a run is active.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "glove/data_glove.h"
#include "glove/locked_edit.h"
#include "platform/file.h"

namespace platform {
class Messages;
}

// Owning ordered array of glove records: appending hands a record over, removing or clearing
// destroys it. Order is insertion order, the order of the file and of the list.
class DataGloves {
 public:
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  DataGlove& operator[](std::size_t i) { return *items_[i]; }
  const DataGlove& operator[](std::size_t i) const { return *items_[i]; }
  void Add(std::unique_ptr<DataGlove> glove) { items_.push_back(std::move(glove)); }
  // Reports "bad index in DataGloves::RemoveAt()" and removes nothing for an index past the end.
  void RemoveAt(std::size_t uiIndex);
  void Clear() { items_.clear(); }
  // Puts back, in place of each record, a record of `before` whose entry in the project file is
  // the same (identity, label and ranges), with the samples it holds; `before` keeps the rest.
  void KeepUnchanged(DataGloves& before);

 private:
  std::vector<std::unique_ptr<DataGlove>> items_;
};

class Project {
 public:
  // A failed save is reported to `messages`.
  explicit Project(platform::Messages& messages) : messages_(messages) {}

  // The project file: "zervo.ini" in the config folder.
  static std::string FileName();
  // What a user is told of a damaged project file (see FileState) of which `gloves` were read:
  // what is lost to a save and where the whole file is kept first.
  static std::string DamagedText(std::size_t gloves);
  // Where a damaged project file is kept before the first save over it: beside it, its name
  // with ".damaged" added.
  static std::string DamagedCopyName();

  // How Load found the project file.
  struct FileState {
    platform::ReadResult read = platform::ReadResult::kMissing;
    std::string error;  // the file and the system's reason, when it was not read whole
    // Read whole, but its bytes hold less than a file of the gloves read (cut short, or bytes
    // that no entry is): the gloves after the damage are lost to a save.
    bool damaged = false;
  };

  // Replaces the gloves with those of the project file; a missing file, or one that cannot be
  // opened, changes nothing. A glove whose entry is unchanged keeps its record, and with it the
  // samples of its last run (a run started next goes on from their averages). A short or damaged
  // file, or one whose reading failed part way, keeps the entries before the damage. The window
  // needs no answer; a tool that saves must not save over a file that was there but not read whole,
  // since that drops the gloves it could not read.
  FileState Load();
  // Writes all gloves to the project file, replacing it whole or not at all. False, after the
  // message, when it could not be written.
  bool Save();
  // One change to the project file as other programs may have left it, through EditFileLocked:
  // under the file's lock the gloves are read afresh from it (the selection kept by id where
  // that glove is still there), `change` is made to them (false: nothing is saved) and the file
  // is saved. Afterwards the gloves are the file's, with the change when it was saved; when the
  // file could not be read whole they are left as they were. A file that could not be written
  // is told to the messages as by Save. Before a save over a file that is damaged (see
  // FileState), its bytes are copied to DamagedCopyName(); a copy that cannot be made, or an
  // earlier copy of other bytes in its place, saves nothing (kNotWritten, with the reason).
  LockedEdit Edit(const std::function<bool(Project&)>& change);
  // Creates a glove with the next identifier and appends it; returns it.
  DataGlove& AddGlove(const std::string& label, std::int32_t comport, std::int32_t type);
  // Removes the first glove with that identifier; false if there is none.
  bool RemoveGlove(std::int32_t id);
  // The first glove with that identifier, or null.
  DataGlove* GetGlove(std::int32_t id);
  const DataGlove* GetGlove(std::int32_t id) const;
  // One more than the largest identifier, at least 1.
  std::int32_t NextId() const;
  void StopAll();
  void Clear();

  // The bytes of the project file for the gloves (what Save writes).
  static std::vector<std::uint8_t> Serialize(const DataGloves& gloves);
  // Appends a label: its length (4 bytes), its bytes and one zero byte.
  static void WriteString(std::vector<std::uint8_t>& file, const std::string& text);
  // Reads the entries of a project file's bytes into `gloves`, stopping at the first field
  // that the bytes do not hold whole.
  static void Parse(const std::vector<std::uint8_t>& bytes, DataGloves& gloves);
  // Whether `bytes` hold more than the file of `gloves`, the gloves parsed from them.
  static bool Damaged(const std::vector<std::uint8_t>& bytes, const DataGloves& gloves);

  DataGlove* current = nullptr;  // chosen in the list; not owned
  DataGloves gloves;

 private:
  platform::Messages& messages_;
};
