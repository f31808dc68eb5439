/*
 * Shows a glove's finger map, or turns the words of the command line into a FingerChange and has
 * setup::SaveGloveFingers store it. Both entry points look the glove up first and end with status
 * 1 when there is none. When setting, bad finger pairs are refused before the save is tried, while
 * the scroll speeds are judged inside it, by a callback that sees the resulting map. Refusals
 * return 2, other failures 1.
 */
#include "tools/zervo-project/fingers_command.h"

#include <cstdio>
#include <cstdlib>

#include "glove/label_text.h"
#include "pointer/feel_store.h"
#include "pointer/finger_store.h"
#include "setup/glove_feel_save.h"
#include "tools/zervo-project/terminal_text.h"

namespace {

void Fail(const std::string& text) { std::fprintf(stderr, "zervo-project: %s\n", text.c_str()); }

int Refuse(const std::string& text) {
  std::fprintf(stderr,
               "zervo-project: %s; nothing was changed\nTry 'zervo-project fingers --help'.\n",
               text.c_str());
  return 2;
}

std::string Named(const DataGlove& glove) {
  return "Glove " + std::to_string(glove.id) + " \"" + TerminalLabel(glove.label) + "\"";
}

void PrintMap(const FingerMap& map, std::int32_t type) {
  FingerMap shown = map;
  shown.on = true;  // what the map gives, also while it is kept for later
  for (int f = 0; f < kMappedFingers; ++f)
    std::printf("  finger %d   %s\n", f + 1, FingerActionName(FingerActionOf(shown, type, f)));
  std::printf("  %s\n", ScrollText(map).c_str());
}

// "--finger N ACTION" pairs into the change; the refusal, or empty.
std::string ReadFingerPairs(const std::vector<std::string>& pairs, FingerChange& change) {
  if (pairs.size() % 2 != 0)
    return "--finger " + pairs.back() + " needs an action: give --finger N ACTION";
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    const std::string& number = pairs[i];
    char* end = nullptr;
    const long finger = std::strtol(number.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "2x" leaves `end` at the x and is
    // refused. A number too large for long comes back as the largest long and fails the upper
    // bound.
    if (number.empty() || *end != '\0' || finger < 1 || finger > kMappedFingers)
      return "--finger " + number + " is not a finger: give 1 to 5";
    FingerAction action = FingerAction::kNone;
    if (!ParseFingerAction(pairs[i + 1], action))
      return "--finger " + number + " " + pairs[i + 1] + " is not an action: give " +
             FingerActionNames();
    // Fingers count from 1 for the user and from 0 here: "--finger 2 drag" sets actions[1]. A
    // finger given twice keeps its last action.
    change.actions[finger - 1] = action;
  }
  return std::string();
}

// The scroll speed out of range in `result`, named by the option that gave it.
std::string SpeedRefusal(const FingerMap& result, const FingersRequest& request) {
  std::string problem = ScrollSpeedProblem(result);
  if (problem.empty()) return problem;
  const bool slowest = problem.rfind("scroll slowest", 0) == 0;
  // The option is named only when the request gave that speed: "scroll slowest ..." then becomes
  // "--scroll-slowest ...", the space at index 6 turned into a hyphen. Otherwise the text stays as
  // it is.
  if (slowest ? request.scrollSlowest : request.scrollFastest)
    return "--" + problem.replace(6, 1, "-");
  return problem;
}

// The glove of that id, or null after saying there is none.
const DataGlove* GloveOf(const Project& project, std::int32_t id) {
  const DataGlove* glove = project.GetGlove(id);
  if (!glove) Fail("no glove with id " + std::to_string(id));
  return glove;
}

}  // namespace

bool FingersRequest::any() const {
  // The optionals count as soon as they hold something, so "--scroll-reverse off" is a change too.
  return !fingers.empty() || scrollSlowest || scrollFastest || scrollReverse || classic || map;
}

int ShowFingers(const Project& project, std::int32_t id) {
  const DataGlove* glove = GloveOf(project, id);
  if (!glove) return 1;
  FeelStore store;
  store.Load();
  std::string problem;
  const FingerMap used = store.FingersOf(id, &problem);
  const FingerMap stored = store.StoredFingersOf(id);
  if (used.on) {
    std::printf("%s uses its finger map:\n", Named(*glove).c_str());
  } else {
    std::printf("%s uses the classic fingers (%s).\n", Named(*glove).c_str(),
                FingerActionsText(FingerMap(), glove->type).c_str());
    std::printf("Its finger map, for zervo-project fingers %d --map:\n", static_cast<int>(id));
  }
  PrintMap(stored, glove->type);
  if (!problem.empty()) Fail("warning: " + problem + "; so it uses the classic fingers");
  return 0;
}

int SetFingers(const Project& project, std::int32_t id, const FingersRequest& request) {
  const DataGlove* glove = GloveOf(project, id);
  if (!glove) return 1;
  FingerChange change;
  const std::string refusal = ReadFingerPairs(request.fingers, change);
  if (!refusal.empty()) return Refuse(refusal);
  change.scrollSlowest = request.scrollSlowest;
  change.scrollFastest = request.scrollFastest;
  change.scrollReverse = request.scrollReverse;
  // A finger given is meant to act: the map is used, unless the classic fingers are asked for.
  if (request.map || !request.fingers.empty()) change.on = true;
  // Tested last, so it wins: "--finger 1 left --classic" stores the action but leaves the map off.
  if (request.classic) change.on = false;
  std::string problem;
  const FingerCheck inRange = [&](const FingerMap& result) {
    // Kept outside the callback so that a range refusal (status 2) can be told from a failed save
    // (status 1) below.
    problem = SpeedRefusal(result, request);
    return problem;
  };
  std::string error;
  FingerMap map;
  if (!setup::SaveGloveFingers(*glove, change, error, inRange, &map)) {
    if (!problem.empty()) return Refuse(problem);
    Fail(error);
    return 1;
  }
  std::printf("%s now uses %s:\n", Named(*glove).c_str(),
              map.on ? "its finger map" : "the classic fingers, the map kept for later");
  PrintMap(map, glove->type);
  std::printf("Saved in %s\n", FeelStore::FileName().c_str());
  return 0;
}
