#include "tools/zervo-project/stream_commands.h"

#include <signal.h>

#include <cstdio>
#include <memory>

#include "glove/label_text.h"
#include "link/serial_link.h"
#include "tools/recording/glove_recording.h"
#include "tools/zervo-project/calibration.h"
#include "tools/zervo-project/commands.h"
#include "tools/zervo-project/glove_session.h"
#include "tools/zervo-project/live_view.h"
#include "tools/zervo-project/stderr_messages.h"

namespace {

// A run's own limit: a glove that sends nothing for this long is taken as gone.
constexpr double kSilentSeconds = SerialLink::kReadTotalMs / 1000.0;

volatile sig_atomic_t interrupted = 0;

void Interrupt(int) { interrupted = 1; }

// While it lives, Ctrl-C (and SIGTERM, SIGHUP) only ask the streaming loop to end, so that the
// glove gets its "eeee", the terminal its settings back and the project file stays untouched.
class InterruptGuard {
 public:
  InterruptGuard() {
    interrupted = 0;
    struct sigaction action {};
    action.sa_handler = Interrupt;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &saved_[i]);
  }
  ~InterruptGuard() {
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &saved_[i], nullptr);
  }

 private:
  static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction saved_[3];
};

void Fail(const std::string& text) { std::fprintf(stderr, "zervo-project: %s\n", text.c_str()); }

std::string Title(const DataGlove& glove, const char* what) {
  return std::string(what) + " glove " + std::to_string(glove.id) + " \"" +
         LabelText(glove.label).utf8_str().data() + "\" on COM" + std::to_string(glove.comport);
}

enum class End { kKey, kTime, kInterrupted, kSilent };

// Streams into `glove` until a key, the time limit, a signal or a silent glove; `onPacket` runs
// after each packet that the record processed, `started` says whether the view's ranges and
// flexion mean anything yet.
template <typename OnPacket, typename Started>
End Stream(GloveSession& session, DataGlove& glove, LiveView& view, double seconds,
           const OnPacket& onPacket, const Started& started) {
  KeyInput keys;
  for (;;) {
    if (interrupted) return End::kInterrupted;
    if (keys.EndPressed()) return End::kKey;
    if (seconds > 0 && session.SecondsSinceStart() >= seconds) return End::kTime;
    if (session.SecondsSinceLastByte() >= kSilentSeconds) return End::kSilent;
    if (session.ReadPacket(glove)) onPacket();
    view.Show(glove, session.SecondsSinceStart(), session.packets(), started());
  }
}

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

}  // namespace

int CalibrateGlove(const Project& project, const Project::FileState& state, std::int32_t id,
                   double seconds) {
  if (!SafeToSave(state)) return 1;
  const DataGlove* stored = StoredGlove(project, id);
  if (!stored) return 1;
  InterruptGuard guard;
  GloveSession session;
  std::string error;
  if (!session.Open(stored->comport, error)) {
    Fail(error + "; nothing was changed");
    return 1;
  }
  FingerCalibration calibration(*stored);
  End end;
  {
    LiveView view(Title(*stored, "Calibrating"),
                  "Open the hand flat, then make a fist; do it a few times. Enter or q ends and "
                  "saves, Ctrl-C cancels.");
    end = Stream(
        session, calibration.glove(), view, seconds, [&] { calibration.PacketProcessed(); },
        [&] { return calibration.started(); });
    view.Show(calibration.glove(), session.SecondsSinceStart(), session.packets(),
              calibration.started(), true);
  }
  session.Close();
  if (end == End::kInterrupted) {
    Fail("interrupted: the ranges were not changed");
    return 1;
  }
  if (end == End::kSilent) {
    Fail(std::string(kSilentText) + "; the ranges were not changed");
    return 1;
  }
  if (!calibration.started()) {
    Fail("the glove sent too few packets (" + std::to_string(session.packets()) +
         ") to calibrate; the ranges were not changed");
    return 1;
  }

  const std::vector<FingerCalibration::Finger> fingers = calibration.Result();
  std::printf("\nFinger ranges of glove %d, old -> new:\n", static_cast<int>(id));
  for (std::size_t f = 0; f < fingers.size(); ++f) {
    const FingerCalibration::Finger& finger = fingers[f];
    std::printf("  finger %zu: %s -> %s%s\n", f + 1, Range(finger.oldMin, finger.oldMax).c_str(),
                Range(finger.newMin, finger.newMax).c_str(), finger.kept ? " (kept)" : "");
  }
  for (std::size_t f = 0; f < fingers.size(); ++f) {
    if (!fingers[f].kept) continue;
    const DataGlove& glove = calibration.glove();
    std::fprintf(stderr,
                 "zervo-project: warning: finger %zu keeps its old range: it moved over %d raw "
                 "units only, fewer than %d (a sensor that did not move, or a broken one)\n",
                 f + 1, glove.fmax[f] - glove.fmin[f], FingerCalibration::kMinimumSpan);
  }

  // The file as it is now: another change since the start is kept, and a file that has become
  // unreadable is not saved over.
  StderrMessages messages;
  Project current(messages);
  if (!SafeToSave(current.Load())) return 1;
  DataGlove* target = current.GetGlove(id);
  if (!target) {
    Fail("glove " + std::to_string(id) + " was removed meanwhile; the ranges were not saved");
    return 1;
  }
  for (std::size_t f = 0; f < fingers.size(); ++f) {
    target->fmin[f] = fingers[f].newMin;
    target->fmax[f] = fingers[f].newMax;
  }
  if (!current.Save()) return 1;
  std::printf("Saved in %s\n", Project::FileName().c_str());
  return 0;
}

int MonitorGlove(const Project& project, std::int32_t id, const std::string& record,
                 double seconds) {
  const DataGlove* stored = StoredGlove(project, id);
  if (!stored) return 1;
  std::string error;
  recording::Writer writer;
  if (!record.empty() && !writer.Open(record, error)) {
    Fail(error);
    return 1;
  }
  InterruptGuard guard;
  GloveSession session;
  if (!session.Open(stored->comport, error)) {
    Fail(error);
    return 1;
  }
  if (writer.open()) session.RecordTo(&writer);
  DataGlove glove = *stored;
  glove.Reset();
  for (int f = 0; f < DataGlove::kFingers; ++f) {
    glove.fmin[f] = stored->fmin[f];
    glove.fmax[f] = stored->fmax[f];
  }
  End end;
  {
    LiveView view(Title(*stored, "Monitoring"),
                  "The flexion is by the glove's stored ranges. Enter or q ends.");
    end = Stream(
        session, glove, view, seconds, [] {}, [] { return true; });
    view.Show(glove, session.SecondsSinceStart(), session.packets(), true, true);
  }
  session.Close();
  const bool written = writer.Close(error);
  if (!written) Fail(error);
  if (end == End::kSilent) {
    Fail(kSilentText);
    return 1;
  }
  if (end == End::kInterrupted) Fail("interrupted");
  if (!record.empty() && written)
    std::printf("Recorded %llu packets into %s\n",
                static_cast<unsigned long long>(session.packets()), record.c_str());
  return written && end != End::kInterrupted ? 0 : 1;
}
