/*
 * Shows and changes how a glove moves the pointer: by the fitted motion, the position way or the
 * classic rules. ShowFeel reads the store and prints the values, while SetFeel gathers the options
 * given into a FeelChange and leaves merging and saving to setup::SaveGloveFeel. The range check
 * is passed along as a callback, so it judges the merged result and not the options alone. Its
 * message also decides between exit status 2 for a value out of range and 1 for other failures.
 */
#include "tools/zervo-project/feel_command.h"

#include <cstdio>

#include "glove/label_text.h"
#include "pointer/feel_store.h"
#include "setup/glove_feel_save.h"
#include "tools/zervo-project/terminal_text.h"

namespace {

void Fail(const std::string& text) { std::fprintf(stderr, "zervo-project: %s\n", text.c_str()); }

std::string Number(double number) {
  char text[32];
  // %g drops trailing zeros and keeps six significant digits: 30.0 prints as "30" and 0.25 as
  // "0.25".
  std::snprintf(text, sizeof text, "%g", number);
  return text;
}

void PrintValues(const Feel& feel) {
  for (int v = 0; v < kFeelValues; ++v) {
    const FeelValue value = static_cast<FeelValue>(v);
    // The centre is two values but one row: Y is skipped here and printed together with X below.
    if (value == FeelValue::kCentreY) continue;
    if (value == FeelValue::kCentreX) {
      std::printf("  %-12s %s,%s degrees\n", "centre", Number(feel.centreX).c_str(),
                  Number(feel.centreY).c_str());
      continue;
    }
    const std::string unit = FeelValueUnit(value);
    // The joined unit is a temporary that lives until the end of this statement, so its c_str() is
    // valid during the call.
    std::printf("  %-12s %s%s\n", FeelValueName(value), Number(FeelValueOf(feel, value)).c_str(),
                unit.empty() ? "" : (" " + unit).c_str());
  }
}

// The steadying of the position way, after its other values.
void PrintSteadying(const Feel& feel) {
  for (int v = 0; v < kSteadyValues; ++v) {
    const SteadyValue value = static_cast<SteadyValue>(v);
    std::printf("  %-12s %s %s\n", SteadyValueName(value),
                Number(SteadyValueOf(feel, value)).c_str(), SteadyValueUnit(value));
  }
}

const char* WayText(const Feel& feel) {
  if (feel.position()) return "position way (the pointer where the hand points)";
  return feel.fitted() ? "fitted motion" : "classic rules";
}

// The first value out of range in `result`; one the user gave is named by the option that gave
// it ("--reach 5 is out of range: ...").
std::string Refusal(const Feel& result, const FeelRequest& request) {
  // Stops at the first problem, going through the main values before the steadying ones; an empty
  // result means that everything is in range.
  for (int v = 0; v < kFeelValues; ++v) {
    const FeelValue value = static_cast<FeelValue>(v);
    const std::string problem = FeelValueProblem(result, value);
    if (problem.empty()) continue;
    const std::string& option = request.options[v];
    // No option recorded means that the value came from the store, so the message keeps the
    // value's own name.
    if (option.empty()) return problem;
    // The centre's message is kept whole after the option, so that it still says which of the two
    // coordinates is wrong.
    if (value == FeelValue::kCentreX || value == FeelValue::kCentreY)
      return option + ": " + problem;
    // Swaps the leading value name for the option. This relies on the problem text beginning with
    // exactly that name: "reach 5 is out of range" loses its first 5 characters and gets "--reach"
    // in front.
    return option + problem.substr(std::string(FeelValueName(value)).size());
  }
  for (int v = 0; v < kSteadyValues; ++v) {
    const SteadyValue value = static_cast<SteadyValue>(v);
    const std::string problem = SteadyValueProblem(result, value);
    if (problem.empty()) continue;
    const std::string& option = request.steadyOptions[v];
    if (option.empty()) return problem;
    return option + problem.substr(std::string(SteadyValueName(value)).size());
  }
  return std::string();
}

std::string Named(const DataGlove& glove) {
  return "Glove " + std::to_string(glove.id) + " \"" + TerminalLabel(glove.label) + "\"";
}

}  // namespace

// Tests whether a value was given, not what it is, so an explicit 0 counts as a change.
bool FeelRequest::any() const {
  if (fitted || classic || position) return true;
  for (const std::optional<double>& value : values)
    if (value) return true;
  for (const std::optional<double>& value : steady)
    if (value) return true;
  return false;
}

int ShowFeel(const Project& project, std::int32_t id) {
  const DataGlove* glove = project.GetGlove(id);
  if (!glove) {
    Fail("no glove with id " + std::to_string(id));
    return 1;
  }
  FeelStore store;
  store.Load();
  std::string problem;
  const Feel feel = store.FeelOf(id, &problem);
  std::string stored;
  // `feel` is what the glove moves by now and `values` is what the store holds for it. They can
  // differ: when FeelOf reports a problem the glove moves by the classic rules, yet the stored
  // values are still printed, so the user can see what to correct.
  const Feel values = store.StoredFeelOf(id, &stored);
  if (feel.fitted()) {
    std::printf("%s moves by the fitted motion:\n", Named(*glove).c_str());
  } else if (feel.position()) {
    std::printf("%s moves by the position way (the pointer where the hand points):\n",
                Named(*glove).c_str());
  } else {
    std::printf(
        "%s moves by the classic rules (a step of a ninth of the tilt on each packet "
        "beyond 30 degrees).\n",
        Named(*glove).c_str());
    std::printf("Its fitted values, for zervo-project feel %d --fitted:\n", static_cast<int>(id));
  }
  PrintValues(values);
  if (feel.position()) PrintSteadying(values);
  // Only a warning: the values were shown, so the status stays 0.
  if (!problem.empty()) Fail("warning: " + problem + "; so it moves by the classic rules");
  return 0;
}

int SetFeel(const Project& project, std::int32_t id, const FeelRequest& request) {
  const DataGlove* glove = project.GetGlove(id);
  if (!glove) {
    Fail("no glove with id " + std::to_string(id));
    return 1;
  }
  FeelStore store;
  std::string error;
  // A store that cannot be read ends the command before any save is tried.
  if (store.Load(&error) == platform::ReadResult::kFailed) {
    Fail((store.damaged() ? DamagedFeelRefusal(error) : error) + "; nothing was changed");
    return 1;
  }
  // What is given replaces the stored values as they are under the lock; the rest stays.
  FeelChange change;
  // Options not given stay unset in the change, which is how the save tells them from values to
  // replace.
  for (int v = 0; v < kFeelValues; ++v)
    if (request.values[v]) change.values[v] = *request.values[v];
  for (int v = 0; v < kSteadyValues; ++v)
    if (request.steady[v]) change.steady[v] = *request.steady[v];
  // If more than one way is set in the request, the last test that holds wins: position over
  // classic, classic over fitted.
  if (request.fitted) change.way = Feel::Way::kFitted;
  if (request.classic) change.way = Feel::Way::kClassic;
  if (request.position) change.way = Feel::Way::kPosition;
  // Only the values given are refused with a usage error; a stored one that is out of range
  // (a hand-edited file) is named the same way.
  std::string problem;
  // Besides returning the refusal, the check leaves it in `problem`, which is how the code after
  // the save tells a value out of range from any other failure.
  const FeelCheck inRange = [&](const Feel& result) {
    // A plain switch to the classic rules skips the check, so a glove whose stored values are out
    // of range can still be moved back to them. With a value given, the check runs for the classic
    // rules too.
    problem = !result.classic() || change.anyValue() ? Refusal(result, request) : std::string();
    return problem;
  };
  Feel feel;
  if (!setup::SaveGloveFeel(*glove, change, error, inRange, &feel)) {
    if (!problem.empty()) {
      std::fprintf(stderr,
                   "zervo-project: %s; nothing was changed\nTry 'zervo-project feel --help'.\n",
                   problem.c_str());
      return 2;
    }
    Fail(error);
    return 1;
  }
  std::printf("%s now moves by the %s.\n", Named(*glove).c_str(), WayText(feel));
  // Prints the feel handed back by the save, so values that were not given on the command line are
  // listed as well.
  PrintValues(feel);
  if (feel.position()) PrintSteadying(feel);
  std::printf("Saved in %s\n", FeelStore::FileName().c_str());
  return 0;
}
