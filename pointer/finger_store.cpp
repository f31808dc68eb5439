/*
 * Keeps a glove's finger map as text entries in that glove's group of the feel store.
 * StoredFingersOf reads entry by entry and collects a problem per key; FingersOf turns the result
 * into the map to use, or the default map when something is wrong. SaveFingers goes the other way:
 * inside EditFeelStore it reads the stored map, lays the change over it, checks the result and
 * only then calls SetFingers. The value of a FingerKey is the index of both the key names and the
 * problems, so the three must keep one order.
 */
#include "pointer/finger_store.h"

#include <wx/fileconf.h>

#include <vector>

#include "pointer/feel_store.h"
#include "pointer/feel_store_config.h"

namespace {

const char* const kKeys[kFingerKeys] = {"fingers",        "finger1",        "finger2",
                                        "finger3",        "finger4",        "finger5",
                                        "scroll_slowest", "scroll_fastest", "scroll_reverse"};
const char kMap[] = "map";
const char kClassic[] = "classic";
const char kOn[] = "on";
const char kOff[] = "off";

// The finger entries follow kFingers, which is 0: finger index 0 gives 1, kFinger1, and index 4
// gives 5, kFinger5.
FingerKey FingerKeyOf(int finger) { return static_cast<FingerKey>(1 + finger); }

std::string Utf8(const wxString& text) { return std::string(text.utf8_str().data()); }

// Uses a decimal point in any locale, which is the form that Speed reads back with ToCDouble.
std::string Number(double number) { return Utf8(wxString::FromCDouble(number)); }

// Reads the entries of one group; what cannot be read keeps its default and says why.
class GroupReader {
 public:
  GroupReader(wxFileConfig& file, std::int32_t id, std::vector<std::string>* problems)
      : file_(file),
        where_("glove " + std::to_string(id) + " in " + FeelStore::FileName()),
        problems_(problems) {}

  // False when the entry is absent, which is no problem: the callers then leave the default alone.
  bool Text(FingerKey key, wxString& text) { return file_.Read(kKeys[Index(key)], &text); }

  void Problem(FingerKey key, const wxString& text, const std::string& what) {
    if (problems_)
      (*problems_)[Index(key)] =
          where_ + ": " + kKeys[Index(key)] + " '" + Utf8(text) + "' is " + what;
  }

  // The match is exact, so `On` is reported where on or off is expected, and `value` keeps what it
  // had.
  void Switch(FingerKey key, const char* yes, const char* no, bool& value) {
    wxString text;
    if (!Text(key, text)) return;
    if (text == yes || text == no)
      value = text == yes;
    else
      Problem(key, text, std::string("neither ") + yes + " nor " + no);
  }

  void Speed(FingerKey key, double& value) {
    wxString text;
    if (!Text(key, text)) return;
    if (!text.ToCDouble(&value)) Problem(key, text, "not a number");
  }

 private:
  static int Index(FingerKey key) { return static_cast<int>(key); }

  wxFileConfig& file_;
  std::string where_;
  std::vector<std::string>* problems_;
};

}  // namespace

const char* FingerKeyName(FingerKey key) { return kKeys[static_cast<int>(key)]; }

FingerMap FeelStore::StoredFingersOf(std::int32_t id, std::vector<std::string>* problems) const {
  // Sized before the early return below, so a caller can index every key even for a glove without
  // a group.
  if (problems) problems->assign(kFingerKeys, std::string());
  FingerMap map;
  wxFileConfig& file = config_->file();
  const wxString group = "/" + std::to_string(id);
  if (!file.HasGroup(group)) return map;
  // The path is state of the file object, which outlives this call; it is put back at the end so
  // that later relative reads and writes do not land in this glove's group.
  const wxString old = file.GetPath();
  file.SetPath(group);
  GroupReader reader(file, id, problems);
  reader.Switch(FingerKey::kFingers, kMap, kClassic, map.on);
  for (int f = 0; f < kMappedFingers; ++f) {
    wxString text;
    if (!reader.Text(FingerKeyOf(f), text)) continue;
    FingerAction action = FingerAction::kNone;
    if (ParseFingerAction(Utf8(text), action))
      map.actions[f] = action;
    else
      reader.Problem(FingerKeyOf(f), text, "not one of " + FingerActionNames());
  }
  reader.Speed(FingerKey::kScrollSlowest, map.scrollSlowest);
  reader.Speed(FingerKey::kScrollFastest, map.scrollFastest);
  reader.Switch(FingerKey::kScrollReverse, kOn, kOff, map.scrollReverse);
  file.SetPath(old);
  return map;
}

FingerMap FeelStore::FingersOf(std::int32_t id, std::string* problem) const {
  if (problem) problem->clear();
  // Tested before any entry is looked up: after a failed read, missing entries would pass for a
  // glove that has no map.
  if (read_ == platform::ReadResult::kFailed) {
    if (problem) *problem = readError_;
    return FingerMap();
  }
  std::vector<std::string> problems;
  const FingerMap map = StoredFingersOf(id, &problems);
  // A map that is off keeps the classic fingers whatever its entries say; one whose switch
  // cannot be read says why.
  if (!map.on && problems[0].empty()) return FingerMap();
  std::string trouble;
  for (const std::string& text : problems)
    if (trouble.empty()) trouble = text;
  // The range is judged only when every entry was read; otherwise the message could speak of a
  // default speed instead of the file's own.
  if (trouble.empty()) {
    const std::string range = ScrollSpeedProblem(map);
    if (!range.empty())
      trouble = "glove " + std::to_string(id) + " in " + FileName() + ": " + range;
  }
  if (trouble.empty()) return map;
  if (problem) *problem = trouble;
  return FingerMap();
}

void FeelStore::SetFingers(std::int32_t id, const FingerMap& map) {
  wxFileConfig& file = config_->file();
  const wxString old = file.GetPath();
  file.SetPath("/" + std::to_string(id));
  file.Write(kKeys[0], wxString(map.on ? kMap : kClassic));
  for (int f = 0; f < kMappedFingers; ++f) {
    const char* key = kKeys[static_cast<int>(FingerKeyOf(f))];
    // A finger without an action loses its entry, so an old action does not come back at the next
    // read; `false` keeps the group even if that empties it.
    if (map.actions[f])
      file.Write(key, wxString(FingerActionName(*map.actions[f])));
    else
      file.DeleteEntry(key, false);
  }
  file.Write(FingerKeyName(FingerKey::kScrollSlowest), wxString(Number(map.scrollSlowest)));
  file.Write(FingerKeyName(FingerKey::kScrollFastest), wxString(Number(map.scrollFastest)));
  file.Write(FingerKeyName(FingerKey::kScrollReverse), wxString(map.scrollReverse ? kOn : kOff));
  file.SetPath(old);
}

bool FingerChange::Gives(FingerKey key) const {
  switch (key) {
    case FingerKey::kFingers:
      return on.has_value();
    case FingerKey::kScrollSlowest:
      return scrollSlowest.has_value();
    case FingerKey::kScrollFastest:
      return scrollFastest.has_value();
    case FingerKey::kScrollReverse:
      return scrollReverse.has_value();
    // The keys left are kFinger1 to kFinger5, values 1 to 5, so subtracting 1 gives the finger
    // index 0 to 4.
    default:
      return actions[static_cast<int>(key) - 1].has_value();
  }
}

// Works on its own copy. An action not given keeps the stored one, so a change can replace a
// finger's action but not take it back to "not given".
FingerMap FingerChange::AppliedTo(FingerMap map) const {
  if (on) map.on = *on;
  for (int f = 0; f < kMappedFingers; ++f)
    if (actions[f]) map.actions[f] = actions[f];
  if (scrollSlowest) map.scrollSlowest = *scrollSlowest;
  if (scrollFastest) map.scrollFastest = *scrollFastest;
  if (scrollReverse) map.scrollReverse = *scrollReverse;
  return map;
}

bool SaveFingers(std::int32_t id, const FingerChange& change, std::string& error,
                 const FingerCheck& check, FingerMap* saved) {
  return EditFeelStore(
      [&](FeelStore& store) {
        std::vector<std::string> problems;
        const FingerMap map = change.AppliedTo(store.StoredFingersOf(id, &problems));
        if (saved) *saved = map;
        // An entry that cannot be read would be written over with its default: lost.
        for (int k = 0; k < kFingerKeys && error.empty(); ++k)
          if (!problems[k].empty() && !change.Gives(static_cast<FingerKey>(k)))
            error = problems[k] + "; fix the file, or give the value anew";
        // `check` is asked only when no unreadable entry has stopped the save, and the scroll
        // range is judged last, so the first refusal is the one reported.
        if (error.empty() && check) error = check(map);
        if (error.empty()) error = ScrollSpeedProblem(map);
        if (!error.empty()) return false;
        store.SetFingers(id, map);
        return true;
      },
      error);
}

FingerMap ReadFingers(std::int32_t id, std::string* problem) {
  FeelStore store;
  store.Load();
  return store.FingersOf(id, problem);
}
