/*
 * Runs the three commands that stream a glove and turns the way the stream ended into messages and
 * an exit status. Each looks up the stored glove, sets up an interrupt guard and a sampler, and
 * passes the sampler to StreamWithView, which waits for the port, loops in Stream and returns an
 * End. The sampler is stopped by then, and results are read afterwards. Calibrating and measuring
 * save only after a key or the time limit; an interrupt, a silent glove or a port that failed to
 * open returns 1 before the save.
 */
#include "tools/zervo-project/stream_commands.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>

#include "link/serial_link.h"
#include "pointer/feel_store.h"
#include "setup/calibration.h"
#include "setup/feel_measure.h"
#include "setup/glove_feel_save.h"
#include "setup/glove_recording.h"
#include "setup/live_sampler.h"
#include "tools/zervo-project/commands.h"
#include "tools/zervo-project/interrupt_guard.h"
#include "tools/zervo-project/live_view.h"
#include "tools/zervo-project/stderr_messages.h"
#include "tools/zervo-project/terminal_text.h"

namespace {

// A run's own limit: a glove that sends nothing for this long is taken as gone.
constexpr double kSilentSeconds = SerialLink::kReadTotalMs / 1000.0;

void Fail(const std::string& text) { std::fprintf(stderr, "zervo-project: %s\n", text.c_str()); }

std::string Title(const DataGlove& glove, const char* what) {
  return std::string(what) + " glove " + std::to_string(glove.id) + " \"" +
         TerminalLabel(glove.label) + "\" on COM" + std::to_string(glove.comport);
}

enum class End { kKey, kTime, kInterrupted, kSilent, kFailed };

// Waits for the worker to have opened the port (or failed to); `sample` is the newest sample.
bool Opened(const setup::LiveSampler& sampler, setup::LiveSample& sample) {
  for (;;) {
    sampler.Poll(sample);
    if (sample.state != setup::LiveSample::kOpening)
      return sample.state != setup::LiveSample::kFailed;
    // False therefore has two meanings, which the caller tells apart by `sample.state`: kFailed
    // when the port did not open, still kOpening when the user interrupted the wait.
    if (InterruptGuard::Interrupted()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Called with each new sample while the stream is shown.
using SampleSeen = std::function<void(const setup::LiveSample&, LiveView&)>;

// Shows the sampler's stream until a key, the time limit, a signal or a silent glove.
End Stream(setup::LiveSampler& sampler, LiveView& view, double seconds, setup::LiveSample& sample,
           const SampleSeen& seen) {
  KeyInput keys;
  for (;;) {
    // Looked at before the keys, so that an interrupt arriving together with Enter cancels instead
    // of saving.
    if (InterruptGuard::Interrupted()) return End::kInterrupted;
    if (keys.EndPressed()) return End::kKey;
    if (sampler.Poll(sample) && seen) seen(sample, view);
    if (sample.state == setup::LiveSample::kSilent) return End::kSilent;
    // The limit is compared with the sample's own time, not with a clock in this loop; 0 or less
    // means no limit.
    if (seconds > 0 && sample.seconds >= seconds) return End::kTime;
    view.Show(sample.glove, sample.seconds, sample.packets, sample.started);
    // Keeps the loop to at most about 200 rounds a second, and a key or signal waits about that
    // long to be noticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The 4 seconds are plain text here, while the limit applied is kSilentSeconds; a change to
// SerialLink::kReadTotalMs has to be repeated in this wording.
const char kSilentText[] =
    "the glove sent nothing for 4 seconds: is it switched on, and is its port the right one "
    "(zervo-project check)?";

std::string Range(std::int32_t low, std::int32_t high) {
  return std::to_string(low) + "-" + std::to_string(high);
}

// The project's glove of that id; null, with the message said, when there is none.
const DataGlove* StoredGlove(const Project& project, std::int32_t id) {
  const DataGlove* glove = project.GetGlove(id);
  if (!glove) Fail("no glove with id " + std::to_string(id));
  return glove;
}

// Streams `stored` through `sampler` with the live view until the stream ends; the final
// state is shown once more. kFailed when the port did not open (said on standard error).
End StreamWithView(setup::LiveSampler& sampler, const DataGlove& stored,
                   const setup::LiveSampler::Options& options, const std::string& title,
                   const std::string& hint, double seconds, const std::string& failSuffix,
                   const SampleSeen& seen = SampleSeen()) {
  sampler.Start(stored, options);
  setup::LiveSample sample;
  if (!Opened(sampler, sample)) {
    sampler.Stop();
    // Only a failed port is reported here, so callers return on kFailed without a message of their
    // own. For an interrupt the caller adds what was left unchanged.
    if (sample.state == setup::LiveSample::kFailed) {
      Fail(sample.error + failSuffix);
      return End::kFailed;
    }
    return End::kInterrupted;
  }
  End end;
  {
    // The view lives in this block so that it is destroyed before the caller prints its results or
    // errors.
    LiveView view(title, hint);
    end = Stream(sampler, view, seconds, sample, seen);
    // Stopped before the last poll, so that the sample shown at the end is the one the stream
    // finished with.
    sampler.Stop();
    sampler.Poll(sample);
    // After an interrupt the closing redraw is left out, as standard output may be a closed pipe.
    if (!InterruptGuard::Interrupted())
      view.Show(sample.glove, sample.seconds, sample.packets, sample.started, true);
  }
  return end;
}

}  // namespace

int CalibrateGlove(const Project& project, const Project::FileState& state, std::int32_t id,
                   double seconds) {
  // Checked before streaming, so that nobody calibrates a glove only to learn that the result
  // cannot be saved.
  if (!SafeToSave(state)) return 1;
  const DataGlove* stored = StoredGlove(project, id);
  if (!stored) return 1;
  InterruptGuard guard;
  setup::LiveSampler sampler;
  setup::LiveSampler::Options options;
  options.calibrate = true;
  options.silentSeconds = kSilentSeconds;
  const End end = StreamWithView(
      sampler, *stored, options, Title(*stored, "Calibrating"),
      "Open the hand flat, then make a fist; do it a few times. Enter or q ends and saves, "
      "Ctrl-C cancels.",
      seconds, "; nothing was changed");
  if (end == End::kFailed) return 1;
  if (end == End::kInterrupted) {
    Fail(InterruptGuard::What() + ": the ranges were not changed");
    return 1;
  }
  if (end == End::kSilent) {
    Fail(std::string(kSilentText) + "; the ranges were not changed");
    return 1;
  }
  const setup::LiveSample sample = sampler.Latest();
  // A key or the time limit can end the stream before the glove has sent enough packets; there are
  // no ranges worth saving then.
  if (!sample.started) {
    Fail("the glove sent too few packets (" + std::to_string(sample.packets) +
         ") to calibrate; the ranges were not changed");
    return 1;
  }

  const std::vector<setup::FingerCalibration::Finger> fingers = sampler.CalibrationResult();
  std::printf("\nFinger ranges of glove %d, old -> new:\n", static_cast<int>(id));
  // Fingers count from 0 in the vector and from 1 for the user. A finger going from 100-800 to
  // 120-870 prints as "finger 1: 100-800 -> 120-870", with "(kept)" added when its old range
  // stays.
  for (std::size_t f = 0; f < fingers.size(); ++f) {
    const setup::FingerCalibration::Finger& finger = fingers[f];
    std::printf("  finger %zu: %s -> %s%s\n", f + 1, Range(finger.oldMin, finger.oldMax).c_str(),
                Range(finger.newMin, finger.newMax).c_str(), finger.kept ? " (kept)" : "");
  }
  // The reasons follow in a second pass because they go to standard error, which leaves the table
  // on standard output unbroken. A kept finger is a warning and does not stop the save.
  for (std::size_t f = 0; f < fingers.size(); ++f)
    if (fingers[f].kept)
      Fail("warning: finger " + std::to_string(f + 1) +
           " keeps its old range: " + fingers[f].reason);

  StderrMessages messages;
  std::string error;
  if (!setup::SaveCalibration(*stored, fingers, messages, error)) {
    Fail(error);
    return 1;
  }
  std::printf("Saved in %s\n", Project::FileName().c_str());
  return 0;
}

int MonitorGlove(const Project& project, std::int32_t id, const std::string& record,
                 double seconds) {
  const DataGlove* stored = StoredGlove(project, id);
  if (!stored) return 1;
  std::string error;
  recording::Writer writer;
  // Opened before the port, so a file that cannot be written ends the command before any
  // streaming. An empty `record` means no recording.
  if (!record.empty() && !writer.Open(record, error)) {
    Fail(error);
    return 1;
  }
  InterruptGuard guard;
  setup::LiveSampler sampler;
  setup::LiveSampler::Options options;
  // The sampler gets a bare pointer, so the writer must outlive it: it is declared earlier and
  // thus destroyed later.
  options.record = writer.open() ? &writer : nullptr;
  options.silentSeconds = kSilentSeconds;
  const End end = StreamWithView(sampler, *stored, options, Title(*stored, "Monitoring"),
                                 "The flexion is by the glove's stored ranges. Enter or q ends.",
                                 seconds, std::string());
  // StreamWithView has stopped the sampler on every path, so nothing is being recorded any more.
  // Closing comes before the returns below so that a write error is reported however the stream
  // ended.
  const bool written = writer.Close(error);
  if (!written) Fail(error);
  if (end == End::kFailed) return 1;
  if (end == End::kSilent) {
    Fail(kSilentText);
    return 1;
  }
  const std::string recorded = std::to_string(sampler.Latest().packets) + " packets into " + record;
  if (end == End::kInterrupted) {
    // Standard output may be gone (a closed pipe): what was recorded is said with the rest.
    Fail(InterruptGuard::What() +
         (!record.empty() && written ? "; recorded " + recorded : std::string()));
    return 1;
  }
  if (!record.empty() && written) std::printf("Recorded %s\n", recorded.c_str());
  // A stream that ended normally still gives 1 when the recording could not be completed.
  return written ? 0 : 1;
}

namespace {

// One decimal for display only: 12.34 becomes "12.3". The values saved are not rounded by this.
std::string Tenth(double degrees) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", degrees);
  return text;
}

// What the measure asks of the user now, and what it has seen.
std::vector<std::string> MeasureLines(const setup::FeelMeasure& measure) {
  // Each result starts with an empty line and has its instruction at index 1, which MeasureFeel
  // prints by that index; keep this layout when adding a step. kReach leaves the switch for the
  // longer text below.
  switch (measure.step()) {
    case setup::FeelMeasure::Step::kWaiting:
      return {"", "Hold the hand as it rests (waiting for the first ten samples)."};
    case setup::FeelMeasure::Step::kRest:
      return {"", "Hold the hand as it rests: " + Tenth(measure.restLeft()) + " s more."};
    case setup::FeelMeasure::Step::kReach:
      break;
  }
  return {"",
          "Centre " + Tenth(measure.centreX()) + "," + Tenth(measure.centreY()) +
              ". Now tilt as far as is comfortable left, right, up and down.",
          "reach  left " + Tenth(measure.seenLeft()) + "  right " + Tenth(measure.seenRight()) +
              "  up " + Tenth(measure.seenUp()) + "  down " + Tenth(measure.seenDown()) +
              " degrees"};
}

}  // namespace

int MeasureFeel(const Project& project, std::int32_t id, double seconds) {
  const DataGlove* stored = StoredGlove(project, id);
  if (!stored) return 1;
  FeelStore store;
  std::string error;
  // A feel file that cannot be read stops the command here, before the user spends time on the
  // measurement.
  if (store.Load(&error) == platform::ReadResult::kFailed) {
    Fail((store.damaged() ? DamagedFeelRefusal(error) : error) + "; nothing was measured");
    return 1;
  }
  setup::FeelMeasure measure(store.StoredFeelOf(id));
  InterruptGuard guard;
  setup::LiveSampler sampler;
  setup::LiveSampler::Options options;
  options.silentSeconds = kSilentSeconds;
  std::optional<setup::FeelMeasure::Step> announced;
  const SampleSeen seen = [&](const setup::LiveSample& sample, LiveView& view) {
    // Fed before the lines are built, so that the step and the reach shown already include this
    // sample. The callback runs inside Stream, on the thread of this function, so its captured
    // references stay valid.
    measure.Feed(sample.glove.angle[0], sample.glove.angle[1], sample.packets, sample.seconds);
    view.SetExtra(MeasureLines(measure));
    // Plain output says each step once, as it begins.
    if (!view.terminal() && (!announced || measure.step() != *announced)) {
      // `announced` starts empty, so the first step is printed too.
      announced = measure.step();
      std::printf("%s\n", MeasureLines(measure)[1].c_str());
    }
  };
  const End end = StreamWithView(
      sampler, *stored, options, Title(*stored, "Measuring the feel of"),
      "Hold the hand as it rests for 2 seconds, then tilt as far as is comfortable left, right, "
      "up and down. Enter or q saves, Ctrl-C cancels.",
      seconds, "; nothing was changed", seen);
  if (end == End::kFailed) return 1;
  if (end == End::kInterrupted) {
    Fail(InterruptGuard::What() + ": the feel was not changed");
    return 1;
  }
  if (end == End::kSilent) {
    Fail(std::string(kSilentText) + "; the feel was not changed");
    return 1;
  }
  const setup::FeelMeasure::Outcome outcome = measure.Result();
  // A problem rejects the whole measurement, whereas the notes further down are only warnings and
  // the save goes on.
  if (!outcome.problem.empty()) {
    Fail(outcome.problem + "; the feel was not changed");
    return 1;
  }
  Feel feel = outcome.feel;
  std::printf(
      "\nMeasured for glove %d: centre %s,%s; reach left %s, right %s, up %s, down %s "
      "degrees\n",
      static_cast<int>(id), Tenth(feel.centreX).c_str(), Tenth(feel.centreY).c_str(),
      Tenth(feel.reachLeft).c_str(), Tenth(feel.reachRight).c_str(), Tenth(feel.reachUp).c_str(),
      Tenth(feel.reachDown).c_str());
  for (const std::string& note : outcome.notes) Fail("warning: " + note);
  // Only what was measured goes in, over the group as it is now: a value set meanwhile stays.
  const FeelCheck inRange = [](const Feel& result) {
    // An empty text means the values are in range, so the suffix is added only to a real problem;
    // added always, it would turn every result into a refusal.
    const std::string problem = FeelProblem(result);
    return problem.empty() ? problem : problem + "; the feel was not changed";
  };
  if (!setup::SaveGloveFeel(*stored, outcome.change, error, inRange, &feel)) {
    Fail(error);
    return 1;
  }
  std::printf("Glove %d now moves by the fitted motion. Saved in %s\n", static_cast<int>(id),
              FeelStore::FileName().c_str());
  return 0;
}
