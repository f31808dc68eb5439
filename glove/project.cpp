/*
 * Turns the project file's bytes into glove records and back, and keeps the list in memory in step
 * with the file. Loading and editing both clear the list, parse the bytes and judge damage by
 * serializing the result again; an edit does so under the file's lock, applies the caller's change
 * and hands back the bytes to write. A failed write is undone in memory by parsing the bytes first
 * read. The selection is a plain pointer to an owned record, so Clear and RemoveGlove reset it
 * when they destroy that record.
 */
#include "glove/project.h"

#include <wx/debug.h>
#include <wx/intl.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <set>

#include "platform/file.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "platform/trace.h"

namespace {

// Reads little-endian fields from the bytes of a project file, never past their end.
class FileReader {
 public:
  explicit FileReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

  // The position moves only after a bounds check, so it never passes the size and this subtraction
  // cannot wrap.
  std::size_t Left() const { return bytes_.size() - pos_; }

  bool ReadInt32(std::int32_t& value) {
    if (Left() < 4) return false;
    const std::uint8_t* p = bytes_.data() + pos_;
    // Each byte is widened to unsigned before its shift; as a signed int, a top byte of 0x80 or
    // more would not fit after moving up 24 bits.
    const std::uint32_t raw =
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    value = static_cast<std::int32_t>(raw);
    pos_ += 4;
    return true;
  }

  // The label and its zero byte: `length` + 1 bytes, of which the label is the part before the
  // first zero byte. False, reading nothing, when the bytes do not hold them.
  bool ReadLabel(std::int32_t length, std::string& label) {
    if (length < 0) return false;
    // One is added after widening, because the largest 32-bit length plus one would overflow as a
    // signed integer.
    const std::size_t count = static_cast<std::size_t>(length) + 1;
    if (count > Left()) return false;
    const std::uint8_t* start = bytes_.data() + pos_;
    const void* zero = std::memchr(start, 0, count);
    // Without a zero byte the label takes all `count` bytes: length 2 followed by "abc" gives
    // "abc", which is written back with length 3 and so counts as damage.
    const std::size_t size =
        zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - start) : count;
    label.assign(reinterpret_cast<const char*>(start), size);
    pos_ += count;
    return true;
  }

 private:
  // Held by reference, so the vector must outlive the reader and stay unmodified while it is read.
  const std::vector<std::uint8_t>& bytes_;
  std::size_t pos_ = 0;
};

void AppendInt32(std::vector<std::uint8_t>& file, std::int32_t value) {
  const std::uint32_t raw = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8)
    file.push_back(static_cast<std::uint8_t>(raw >> shift));
}

// One entry of the file, or false when the bytes end (or the label length is impossible)
// before the entry is whole.
bool ReadEntry(FileReader& reader, DataGlove& glove) {
  // The fields go into locals first, so an entry that ends early leaves `glove` untouched.
  std::int32_t id, comport, type, length;
  if (!reader.ReadInt32(id) || !reader.ReadInt32(comport) || !reader.ReadInt32(type) ||
      !reader.ReadInt32(length))
    return false;
  std::string label;
  if (!reader.ReadLabel(length, label)) return false;
  std::int32_t fmin[DataGlove::kFingers], fmax[DataGlove::kFingers];
  for (int f = 0; f < DataGlove::kFingers; ++f) {
    if (!reader.ReadInt32(fmin[f]) || !reader.ReadInt32(fmax[f])) return false;
  }
  // Reset comes before the stored ranges are copied in, since it sets them to 0 and 1024.
  glove.Reset();
  glove.id = id;
  glove.comport = comport;
  glove.type = type;
  glove.label = std::move(label);
  for (int f = 0; f < DataGlove::kFingers; ++f) {
    glove.fmin[f] = fmin[f];
    glove.fmax[f] = fmax[f];
  }
  return true;
}

// The two records hold the same entry of the project file.
bool SameEntry(const DataGlove& a, const DataGlove& b) {
  return a.id == b.id && a.comport == b.comport && a.type == b.type && a.label == b.label &&
         std::equal(std::begin(a.fmin), std::end(a.fmin), std::begin(b.fmin)) &&
         std::equal(std::begin(a.fmax), std::end(a.fmax), std::begin(b.fmax));
}

}  // namespace

// Moving a record out leaves a null pointer in `before`, which the inner loop skips. Two identical
// entries therefore take back two different old records, in order, and no record gets two owners.
void DataGloves::KeepUnchanged(DataGloves& before) {
  for (std::unique_ptr<DataGlove>& now : items_)
    for (std::unique_ptr<DataGlove>& old : before.items_)
      if (old && SameEntry(*old, *now)) {
        now = std::move(old);
        break;
      }
}

void DataGloves::RemoveAt(std::size_t uiIndex) {
  // wxCHECK_RET would hand the condition over in quotes (wx 3.2 stringifies it twice).
  if (!(uiIndex < size())) {
    wxFAIL_COND_MSG(uiIndex < size(), "bad index in DataGloves::RemoveAt()");
    return;
  }
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(uiIndex));
}

std::string Project::FileName() { return platform::ConfigPath("zervo.ini"); }

std::string Project::DamagedCopyName() { return FileName() + ".damaged"; }

std::string Project::DamagedText(std::size_t gloves) {
  return FileName() + " is damaged; only the " + std::to_string(gloves) +
         (gloves == 1 ? " glove" : " gloves") +
         " before the damage were read, and a change saves only those (the whole file is kept "
         "as " +
         DamagedCopyName() + " first)";
}

namespace {

// Keeps `bytes`, a damaged project file, in its copy's place; an earlier copy of the same
// bytes is as good, one of other bytes is not written over.
bool KeepDamagedCopy(const std::vector<std::uint8_t>& bytes, std::string& error) {
  const std::string copy = Project::DamagedCopyName();
  std::vector<std::uint8_t> earlier;
  const platform::ReadResult there = platform::ReadFileBytes(copy, earlier, &error);
  if (there == platform::ReadResult::kWhole && earlier == bytes) return true;
  // A copy that exists but could not be read whole also stops the save, since its bytes may differ
  // from these.
  if (there != platform::ReadResult::kMissing) {
    error = Project::FileName() + " is damaged, and the copy of it that a save keeps first " +
            "cannot go to " + copy + ": an earlier copy is there. Nothing was saved: move " + copy +
            " away and try again";
    return false;
  }
  if (!platform::ReplaceFileBytes(copy, bytes, &error)) return false;
  platform::Trace("project: the damaged file was kept as %s", copy.c_str());
  return true;
}

}  // namespace

Project::FileState Project::Load() {
  FileState state;
  std::vector<std::uint8_t> bytes;
  state.read = platform::ReadFileBytes(FileName(), bytes, &state.error);
  if (state.read == platform::ReadResult::kMissing) return state;
  // Not opened at all: nothing was read, so nothing changes.
  if (state.read == platform::ReadResult::kFailed && bytes.empty()) return state;
  // The old records are set aside before Clear, so that KeepUnchanged can take back the matching
  // ones. The selection is null afterwards even if its record was kept.
  DataGloves before = std::move(gloves);
  Clear();
  Parse(bytes, gloves);
  // After a read that failed part way the flag stays false; `read` and `error` tell of that case.
  state.damaged = state.read == platform::ReadResult::kWhole && Damaged(bytes, gloves);
  gloves.KeepUnchanged(before);
  platform::Trace("project: %zu gloves loaded", gloves.size());
  return state;
}

bool Project::Save() {
  std::string error;
  const platform::ReplaceResult result =
      platform::ReplaceFileWhole(FileName(), Serialize(gloves), &error);
  if (result == platform::ReplaceResult::kReplaced) return true;
  platform::Trace("project not saved: %s", error.c_str());
  messages_.Show(
      result == platform::ReplaceResult::kReadOnly
          ? wxString::FromUTF8(error)
          : wxGetTranslation("Cannot save the project, check for enough space on the disk"));
  return false;
}

// The selection is remembered by id because reading afresh destroys the old records, along with
// their samples. Pointers and references to gloves taken before this call must not be used once
// the file has been read.
LockedEdit Project::Edit(const std::function<bool(Project&)>& change) {
  const std::int32_t selected = current ? current->id : 0;
  const bool hadSelection = current != nullptr;
  std::vector<std::uint8_t> fresh;
  std::string copyError;
  auto readAfresh = [&](const std::vector<std::uint8_t>& bytes) {
    Clear();
    Parse(bytes, gloves);
    if (hadSelection) current = GetGlove(selected);
  };
  LockedEdit edit = EditFileLocked(FileName(), [&](std::vector<std::uint8_t>& bytes) {
    // Kept apart because `bytes` is overwritten with the new file, while undoing a failed write
    // needs the old one.
    fresh = bytes;
    readAfresh(bytes);
    // Judged before the change runs, since afterwards the gloves may differ from the bytes for
    // that reason alone.
    const bool damaged = Damaged(bytes, gloves);
    // Gloves are not read again after a declined edit, so a change that returns false must leave
    // them as it found them.
    if (!change(*this)) return false;
    if (damaged && !KeepDamagedCopy(bytes, copyError)) return false;
    bytes = Serialize(gloves);
    return true;
  });
  // A failed copy ends the edit as declined; the text in `copyError` tells it from a change that
  // declined, and the outcome is corrected here.
  if (!copyError.empty()) {
    edit.outcome = LockedEdit::kNotWritten;
    edit.error = copyError;
  }
  // The file is as it was read: so are the gloves.
  if (edit.outcome == LockedEdit::kNotWritten || edit.outcome == LockedEdit::kReadOnly)
    readAfresh(fresh);
  if (edit.outcome == LockedEdit::kNotWritten) {
    platform::Trace("project not saved: %s", edit.error.c_str());
    messages_.Show(copyError.empty() ? wxGetTranslation("Cannot save the project, check for "
                                                        "enough space on the disk")
                                     : wxString::FromUTF8(copyError));
  }
  return edit;
}

DataGlove& Project::AddGlove(const std::string& label, std::int32_t comport, std::int32_t type) {
  auto glove = std::make_unique<DataGlove>();
  glove->id = NextId();
  glove->label = label;
  glove->comport = comport;
  glove->type = type;
  glove->Reset();
  // The reference stays valid when the list grows, as only the owning pointers move, not the
  // records.
  DataGlove& added = *glove;
  gloves.Add(std::move(glove));
  return added;
}

bool Project::RemoveGlove(std::int32_t id) {
  for (std::size_t i = 0; i < gloves.size(); ++i) {
    if (gloves[i].id != id) continue;
    // Compared by address, not id, so removing the first of two gloves with equal ids keeps a
    // selection of the second.
    if (current == &gloves[i]) current = nullptr;
    gloves.RemoveAt(i);
    return true;
  }
  return false;
}

DataGlove* Project::GetGlove(std::int32_t id) {
  return const_cast<DataGlove*>(static_cast<const Project&>(*this).GetGlove(id));
}

const DataGlove* Project::GetGlove(std::int32_t id) const {
  for (std::size_t i = 0; i < gloves.size(); ++i) {
    if (gloves[i].id == id) return &gloves[i];
  }
  return nullptr;
}

// Ids 3, 7 and 5 move `next` to 4, then 8, where it stays. Negative ids and zero never raise it.
// With ids 1, 2 and 2147483647 the result is 3.
std::int32_t Project::NextId() const {
  std::int32_t next = 1;
  for (std::size_t i = 0; i < gloves.size(); ++i) {
    const std::int32_t id = gloves[i].id;
    if (id < next) continue;
    if (id == std::numeric_limits<std::int32_t>::max()) {
      // No identifier above the largest one: the smallest free one from 1 up keeps them unique.
      std::set<std::int32_t> used;
      for (std::size_t j = 0; j < gloves.size(); ++j) used.insert(gloves[j].id);
      next = 1;
      while (used.count(next)) ++next;
      return next;
    }
    next = id + 1;
  }
  return next;
}

void Project::StopAll() {
  for (std::size_t i = 0; i < gloves.size(); ++i) gloves[i].sampling = false;
}

void Project::Clear() {
  current = nullptr;
  gloves.Clear();
}

// An entry takes 57 bytes plus its label: four 4-byte fields, the zero byte and ten 4-byte limits.
// One glove with a 5-byte label makes a file of 4 + 57 + 5 = 66 bytes.
std::vector<std::uint8_t> Project::Serialize(const DataGloves& gloves) {
  std::vector<std::uint8_t> file;
  AppendInt32(file, static_cast<std::int32_t>(gloves.size()));
  for (std::size_t i = 0; i < gloves.size(); ++i) {
    const DataGlove& glove = gloves[i];
    AppendInt32(file, glove.id);
    AppendInt32(file, glove.comport);
    AppendInt32(file, glove.type);
    WriteString(file, glove.label);
    for (int f = 0; f < DataGlove::kFingers; ++f) {
      AppendInt32(file, glove.fmin[f]);
      AppendInt32(file, glove.fmax[f]);
    }
  }
  return file;
}

void Project::WriteString(std::vector<std::uint8_t>& file, const std::string& text) {
  AppendInt32(file, static_cast<std::int32_t>(text.size()));
  file.insert(file.end(), text.begin(), text.end());
  file.push_back(0);
}

// Any difference after writing the gloves back counts. A count of 3 followed by two whole entries
// is written back with a count of 2, and bytes left after the last entry are missing from the
// rewritten file.
bool Project::Damaged(const std::vector<std::uint8_t>& bytes, const DataGloves& gloves) {
  // An empty file holds nothing to lose.
  return !bytes.empty() && Serialize(gloves) != bytes;
}

// Appends to `gloves`, so a caller that wants only the file's entries clears it first. The count
// is just a loop limit and reserves no memory: a huge one stops at the first incomplete entry, and
// a negative one reads none.
void Project::Parse(const std::vector<std::uint8_t>& bytes, DataGloves& gloves) {
  FileReader reader(bytes);
  std::int32_t numglove = 0;
  if (!reader.ReadInt32(numglove)) return;
  for (std::int32_t i = 0; i < numglove; ++i) {
    auto glove = std::make_unique<DataGlove>();
    if (!ReadEntry(reader, *glove)) {
      platform::Trace("project: file ends inside entry %d of %d", static_cast<int>(i),
                      static_cast<int>(numglove));
      return;
    }
    gloves.Add(std::move(glove));
  }
}
