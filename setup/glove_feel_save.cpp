/*
 * Wraps the feel and finger stores' saves with a check that the glove is still the one the caller
 * began with. Both functions pass a callback that first reads the project file through GloveGone
 * and then asks the caller's own check; the first non-empty text is the reason to refuse.
 */
#include "setup/glove_feel_save.h"

#include "glove/project.h"
#include "platform/file.h"
#include "setup/calibration.h"

namespace setup {

namespace {

// Why the project file no longer holds `began`; empty while it does.
std::string GloveGone(const DataGlove& began) {
  const std::string id = std::to_string(began.id);
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (platform::ReadFileBytes(Project::FileName(), bytes, &error) == platform::ReadResult::kFailed)
    return error + ", so glove " + id + " cannot be looked for there; its feel was not saved";
  DataGloves gloves;
  Project::Parse(bytes, gloves);
  for (std::size_t i = 0; i < gloves.size(); ++i) {
    const DataGlove& glove = gloves[i];
    // The id alone finds the entry and SameGlove then decides, so an id that was given to another
    // glove is told apart from one that was removed.
    if (glove.id != began.id) continue;
    if (SameGlove(glove, began)) return std::string();
    return "glove " + id +
           " was replaced meanwhile by another glove (its label, port or hand changed); its "
           "feel was not saved";
  }
  return "glove " + id + " was removed meanwhile; its feel was not saved";
}

}  // namespace

bool SaveGloveFeel(const DataGlove& began, const FeelChange& change, std::string& error,
                   const FeelCheck& check, Feel* saved) {
  return SaveFeel(
      began.id, change, error,
      [&](const Feel& result) {
        std::string why = GloveGone(began);
        // A glove that is gone is reported without asking `check`, which may be empty by default
        // and must not be called then.
        if (why.empty() && check) why = check(result);
        return why;
      },
      saved);
}

bool SaveGloveFingers(const DataGlove& began, const FingerChange& change, std::string& error,
                      const FingerCheck& check, FingerMap* saved) {
  return SaveFingers(
      began.id, change, error,
      [&](const FingerMap& result) {
        std::string why = GloveGone(began);
        if (why.empty() && check) why = check(result);
        return why;
      },
      saved);
}

}  // namespace setup
