/*
 * Keeps the feel of every glove in one ini config held in memory, with a group for each id.
 * LoadBytes parses a file's bytes into that config, Read turns a group back into a Feel, and Set
 * and Remove change the config without touching the disk. Writing goes through EditFileLocked,
 * whose callback first parses the bytes the file holds at that moment and declines when they are
 * damaged. Save then writes the text of its own store, while EditFeelStore, and SaveFeel and
 * ForgetFeel through it, change the store just parsed, so entries written by others in between
 * survive.
 */
#include "pointer/feel_store.h"

#include <wx/fileconf.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cstdlib>

#include "glove/locked_edit.h"
#include "platform/folders.h"
#include "pointer/feel_store_config.h"
#include "pointer/whole_ini.h"

namespace {

// These words are both written by Set and matched by Read. Changing one would make the groups
// already on disk name a way that Read does not know, and their gloves would move classic with a
// problem.
const char kWay[] = "way";
const char kClassic[] = "classic";
const char kFitted[] = "fitted";
const char kPosition[] = "position";

// The key of each value in a glove's group, in the order of FeelValue.
const char* const kKeys[kFeelValues] = {"dead_zone",  "reach_left", "reach_right", "reach_up",
                                        "reach_down", "slowest",    "fastest",     "curve",
                                        "centre_x",   "centre_y"};
// The keys of the position way's steadying, in the order of SteadyValue.
const char* const kSteadyKeys[kSteadyValues] = {"min_cutoff", "beta", "still", "click_hold"};

const char* WayName(Feel::Way way) {
  switch (way) {
    case Feel::Way::kFitted:
      return kFitted;
    case Feel::Way::kPosition:
      return kPosition;
    case Feel::Way::kClassic:
      break;
  }
  return kClassic;
}

// Whether a group written for `feel` needs the steadying's keys: a glove of another way whose
// steadying was never changed is written as before they existed.
bool WritesSteadying(const Feel& feel) {
  const Feel defaults;
  if (feel.position()) return true;
  for (int v = 0; v < kSteadyValues; ++v) {
    const SteadyValue value = static_cast<SteadyValue>(v);
    if (SteadyValueOf(feel, value) != SteadyValueOf(defaults, value)) return true;
  }
  return false;
}

// The leading slash makes the path absolute, so the group is found whatever the config's current
// path is: id 3 gives "/3", the group "[3]".
wxString GroupOf(std::int32_t id) { return "/" + std::to_string(id); }

// Goes through the C locale, as ToCDouble does in Read, so 0.05 is written with a point and reads
// back the same under a user locale that has a decimal comma.
std::string Number(double number) {
  wxString text = wxString::FromCDouble(number);
  return text.utf8_str().data();
}

std::string FileText(const std::string& file, std::int32_t id) {
  return "glove " + std::to_string(id) + " in " + file;
}

// An id as a group names it: digits with an optional sign, and nothing else.
bool ParseId(const wxString& name, std::int32_t& id) {
  long value = 0;
  if (name.empty() || !name.ToCLong(&value) || value < INT32_MIN || value > INT32_MAX) return false;
  // Only the plain spelling passes. "007" parses as 7 but prints as "7", so it is no id:
  // GroupOf(7) would look for "/7" and never find that group.
  if (wxString::Format("%ld", value) != name) return false;
  id = static_cast<std::int32_t>(value);
  return true;
}

}  // namespace

FeelStore::FeelStore() : config_(std::make_unique<Config>()) {}
FeelStore::~FeelStore() = default;

std::string FeelStore::FileName() { return platform::ConfigPath("feel.ini"); }

platform::ReadResult FeelStore::Load(std::string* error) {
  config_ = std::make_unique<Config>();
  readError_.clear();
  damaged_ = false;
  std::vector<std::uint8_t> bytes;
  read_ = platform::ReadFileBytes(FileName(), bytes, &readError_);
  // LoadBytes can turn a whole read into kFailed when the text does not parse, so the error and
  // the result are taken from the members after it.
  if (read_ == platform::ReadResult::kWhole) LoadBytes(bytes);
  if (error) *error = readError_;
  return read_;
}

void FeelStore::LoadBytes(const std::vector<std::uint8_t>& bytes) {
  read_ = platform::ReadResult::kWhole;
  readError_.clear();
  damaged_ = false;
  WholeIni whole = ReadWholeIni(bytes);
  config_ = std::make_unique<Config>();
  // The config is taken over before the damage is looked at. FeelOf and Save go by read_, not by
  // what the config holds.
  config_->ini = std::move(whole.config);
  if (whole.damage.empty()) return;
  // Read in part, it would be saved back in part: the other gloves' values would be lost.
  read_ = platform::ReadResult::kFailed;
  // Sets a file that was read but does not parse apart from one whose bytes could not be read.
  // LoadWhole tests this flag, and Save picks its sentence by it.
  damaged_ = true;
  readError_ = FileName() + " cannot be read (" + whole.damage + ")";
}

Feel FeelStore::StoredFeelOf(std::int32_t id, std::string* problem) const {
  return Read(id, problem, nullptr);
}

// Starts from the defaults and overlays each key that is there and readable, so a missing group or
// key simply leaves its default. Only the first trouble is kept. Although const, it moves the
// config's current path and puts it back at the end, so two threads must not read one store at
// once.
Feel FeelStore::Read(std::int32_t id, std::string* problem, bool* wayUnread) const {
  if (wayUnread) *wayUnread = false;
  Feel feel;
  std::string trouble;
  const std::string where = FileText(FileName(), id);
  wxFileConfig& file = config_->file();
  const wxString group = GroupOf(id);
  if (file.HasGroup(group)) {
    const wxString old = file.GetPath();
    file.SetPath(group);
    wxString way;
    if (file.Read(kWay, &way)) {
      if (way == kFitted) {
        feel.way = Feel::Way::kFitted;
      } else if (way == kPosition) {
        feel.way = Feel::Way::kPosition;
      } else if (way != kClassic) {
        // The feel itself stays classic here, which looks the same as a group that says classic.
        // This flag lets FeelOf tell them apart and report the problem.
        if (wayUnread) *wayUnread = true;
        trouble = where + ": way '" + std::string(way.utf8_str().data()) +
                  "' is neither classic, fitted nor position";
      }
    }
    const auto readNumber = [&](const char* key, double& number) {
      wxString text;
      // A key that is not there is no trouble: false only keeps the caller from setting the value.
      if (!file.Read(key, &text)) return false;
      if (text.ToCDouble(&number)) return true;
      if (trouble.empty())
        trouble =
            where + ": " + key + " '" + std::string(text.utf8_str().data()) + "' is not a number";
      return false;
    };
    for (int v = 0; v < kFeelValues; ++v) {
      double number = 0;
      if (readNumber(kKeys[v], number)) SetFeelValue(feel, static_cast<FeelValue>(v), number);
    }
    for (int v = 0; v < kSteadyValues; ++v) {
      double number = 0;
      if (readNumber(kSteadyKeys[v], number))
        SetSteadyValue(feel, static_cast<SteadyValue>(v), number);
    }
    file.SetPath(old);
  }
  if (trouble.empty()) {
    // Ranges are checked once all values are in, because some depend on others: with a dead zone
    // of 20, a left reach of 21 is refused since it must be at least 22. An entry that could not
    // be read takes precedence over a range problem.
    const std::string range = FeelProblem(feel);
    if (!range.empty()) trouble = where + ": " + range;
  }
  if (problem) *problem = trouble;
  return feel;
}

Feel FeelStore::FeelOf(std::int32_t id, std::string* problem) const {
  if (problem) problem->clear();
  if (read_ == platform::ReadResult::kFailed) {
    if (problem) *problem = readError_;
    return Feel();
  }
  std::string trouble;
  bool wayUnread = false;
  Feel feel = Read(id, &trouble, &wayUnread);
  // A group that says classic moves classic whatever its values; one that says fitted, or a
  // way that cannot be read, says why it moves classic when anything is out of order.
  if (feel.classic() && !wayUnread) return Feel();
  if (!trouble.empty()) {
    if (problem) *problem = trouble;
    return Feel();
  }
  return feel;
}

bool FeelStore::Has(std::int32_t id) const { return config_->file().HasGroup(GroupOf(id)); }

std::vector<std::int32_t> FeelStore::Ids() const {
  std::vector<std::int32_t> ids;
  wxFileConfig& file = config_->file();
  const wxString old = file.GetPath();
  // The enumeration lists the groups below the current path, so it has to start at the root.
  file.SetPath("/");
  wxString name;
  long cookie = 0;
  for (bool more = file.GetFirstGroup(name, cookie); more; more = file.GetNextGroup(name, cookie)) {
    std::int32_t id = 0;
    if (ParseId(name, id)) ids.push_back(id);
  }
  file.SetPath(old);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Changes the config in memory only. The fitted values are written for a classic glove too, which
// is how a glove that switches back later finds them again.
void FeelStore::Set(std::int32_t id, const Feel& feel) {
  wxFileConfig& file = config_->file();
  const wxString old = file.GetPath();
  // Every value is written anew; the glove's other entries (its fingers) stay.
  file.SetPath(GroupOf(id));
  file.Write(kWay, wxString(WayName(feel.way)));
  for (int v = 0; v < kFeelValues; ++v)
    file.Write(kKeys[v], wxString(Number(FeelValueOf(feel, static_cast<FeelValue>(v)))));
  if (WritesSteadying(feel))
    for (int v = 0; v < kSteadyValues; ++v)
      file.Write(kSteadyKeys[v],
                 wxString(Number(SteadyValueOf(feel, static_cast<SteadyValue>(v)))));
  file.SetPath(old);
}

bool FeelStore::Remove(std::int32_t id) { return config_->file().DeleteGroup(GroupOf(id)); }

std::string FeelStore::Text() const {
  // Saved to memory rather than to a file, so that the bytes reach the disk only through the
  // locked edit.
  wxMemoryOutputStream out;
  config_->file().Save(out, wxConvUTF8);
  std::string text(out.GetSize(), '\0');
  if (!text.empty()) out.CopyTo(&text[0], text.size());
  return text;
}

FeelChange FeelChange::All(const Feel& feel) {
  FeelChange change;
  change.way = feel.way;
  for (int v = 0; v < kFeelValues; ++v)
    change.values[v] = FeelValueOf(feel, static_cast<FeelValue>(v));
  for (int v = 0; v < kSteadyValues; ++v)
    change.steady[v] = SteadyValueOf(feel, static_cast<SteadyValue>(v));
  return change;
}

// What counts is that a number was given, not what it is: a beta of 0 gives true, while a change
// of the way alone gives false.
bool FeelChange::anyValue() const {
  for (const std::optional<double>& value : values)
    if (value) return true;
  for (const std::optional<double>& value : steady)
    if (value) return true;
  return false;
}

// Works on its own copy. With only the curve given as 3, a stored fitted feel keeps its way, dead
// zone and all its other values.
Feel FeelChange::AppliedTo(Feel feel) const {
  for (int v = 0; v < kFeelValues; ++v)
    if (values[v]) SetFeelValue(feel, static_cast<FeelValue>(v), *values[v]);
  for (int v = 0; v < kSteadyValues; ++v)
    if (steady[v]) SetSteadyValue(feel, static_cast<SteadyValue>(v), *steady[v]);
  if (way) feel.way = *way;
  return feel;
}

std::string DamagedFeelRefusal(const std::string& readError) {
  return readError +
         "; it is not saved over, so that the feel of the other gloves is kept: fix the file or "
         "remove it";
}

namespace {

// One sentence for an edit that did not save.
bool Saved(const LockedEdit& edit, std::string& error) {
  switch (edit.outcome) {
    case LockedEdit::kSaved:
      return true;
    case LockedEdit::kDeclined:
      // Declining without a reason means there was nothing to save, which is a success. This
      // relies on the callers clearing `error` before the edit.
      return error.empty();
    case LockedEdit::kUnreadable:
      error = edit.error + "; it is not saved over, so that the feel of the other gloves is kept";
      return false;
    case LockedEdit::kBusy:
      error = edit.error + "; nothing was changed";
      return false;
    case LockedEdit::kNoLock:
    case LockedEdit::kReadOnly:
      error = edit.error;
      return false;
    case LockedEdit::kNotWritten:
      error = edit.error + "; " + FeelStore::FileName() + " was left as it was";
      return false;
  }
  return false;
}

void Replace(std::vector<std::uint8_t>& bytes, const std::string& text) {
  bytes.assign(text.begin(), text.end());
}

// The file's bytes read into `store`; false, with the refusal in `error`, when they do not
// parse whole.
bool LoadWhole(FeelStore& store, const std::vector<std::uint8_t>& bytes, std::string& error) {
  store.LoadBytes(bytes);
  if (!store.damaged()) return true;
  error = DamagedFeelRefusal(store.readError());
  return false;
}

}  // namespace

bool FeelStore::Save(std::string& error) {
  error.clear();
  if (read_ == platform::ReadResult::kFailed) {
    error = damaged_ ? DamagedFeelRefusal(readError_)
                     : readError_ +
                           "; it is not saved over, so that the feel of the other gloves is kept";
    return false;
  }
  // Taken from this store as it stands, before the lock is held.
  const std::string text = Text();
  return Saved(EditFileLocked(FileName(),
                              [&](std::vector<std::uint8_t>& bytes) {
                                // Parsed only to find out whether the file has become damaged
                                // since Load; its entries are not merged into the text.
                                FeelStore now;
                                if (!LoadWhole(now, bytes, error)) return false;
                                Replace(bytes, text);
                                return true;
                              }),
               error);
}

bool EditFeelStore(const std::function<bool(FeelStore& store)>& change, std::string& error) {
  error.clear();
  return Saved(EditFileLocked(FeelStore::FileName(),
                              [&](std::vector<std::uint8_t>& bytes) {
                                FeelStore store;
                                if (!LoadWhole(store, bytes, error)) return false;
                                // A reason for declining must be put into the same string that was
                                // passed as `error`, since that is the one Saved looks at.
                                if (!change(store)) return false;
                                Replace(bytes, store.Text());
                                return true;
                              }),
               error);
}

bool SaveFeel(std::int32_t id, const FeelChange& change, std::string& error, const FeelCheck& check,
              Feel* saved) {
  return EditFeelStore(
      [&](FeelStore& store) {
        // Starts from the stored values, not from FeelOf, which would give the defaults for a
        // classic glove: switching it to fitted by the way alone would then wipe its fitted
        // values.
        const Feel feel = change.AppliedTo(store.StoredFeelOf(id));
        // Filled before the check, so the caller sees the refused feel as well.
        if (saved) *saved = feel;
        if (check) error = check(feel);
        if (!error.empty()) return false;
        store.Set(id, feel);
        return true;
      },
      error);
}

bool ForgetFeel(std::int32_t id, std::string& error) {
  error.clear();
  // No file, no group: nothing to lock or write.
  std::vector<std::uint8_t> now;
  if (platform::ReadFileBytes(FeelStore::FileName(), now) == platform::ReadResult::kMissing)
    return true;
  // When the file has no such group, Remove returns false, the edit is declined with no reason and
  // the result is still true.
  return EditFeelStore([&](FeelStore& store) { return store.Remove(id); }, error);
}

Feel ReadFeel(std::int32_t id, std::string* problem) {
  FeelStore store;
  // The result can be dropped here: the store remembers a failed read, and FeelOf reports it in
  // `problem`.
  store.Load();
  return store.FeelOf(id, problem);
}
