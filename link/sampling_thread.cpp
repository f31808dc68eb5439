#include "link/sampling_thread.h"

#include <chrono>

#include "glove/data_glove.h"
#include "glove/project.h"
#include "link/device_return.h"
#include "link/packet_pace.h"
#include "platform/messages.h"
#include "platform/sound.h"
#include "platform/trace.h"
#include "platform/tuning.h"
#include "pointer/feel_store.h"
#include "pointer/pointer_actions.h"
#include "pointer/pointer_rules.h"

SamplingThread::SamplingThread(DataGlove& glove, Project& project, platform::Messages& frame)
    : SamplingThread(glove, project, frame, platform::SystemSound(),
                     [&frame] { return OpenSystemPointer(&frame); }) {}

SamplingThread::SamplingThread(DataGlove& glove, Project& project, platform::Messages& frame,
                               platform::Sound& sound, PointerFactory pointer)
    : wxThread(wxTHREAD_JOINABLE),
      glove(glove),
      project(project),
      frame(frame),
      port(this->frame),
      sound_(sound),
      pointer_(std::move(pointer)) {}

bool SamplingThread::Sampling() { return glove.sampling && !TestDestroy(); }

bool SamplingThread::AwaitPort(const std::function<bool()>& open) {
  constexpr int kRetryMs = 1000;
  for (;;) {
    if (!Sampling()) return false;
    if (port.Nap(kRetryMs)) continue;  // woken: the flags are looked at again
    if (Sampling() && open()) return true;
  }
}

std::string SamplingThread::OpenProblem() const {
  std::lock_guard<std::mutex> lock(problemMutex_);
  return openProblem_;
}

bool SamplingThread::NoteOpening(bool opened) {
  std::string problem = opened ? std::string() : port.port().LastError();
  bool changed = false;
  {
    std::lock_guard<std::mutex> lock(problemMutex_);
    changed = problem != openProblem_;
    openProblem_ = std::move(problem);
  }
  if (changed) TellState();
  return opened;
}

void SamplingThread::SetState(std::atomic<bool>& flag, bool value) {
  if (flag.exchange(value) != value) TellState();
}

void SamplingThread::TellState() {
  if (stateChanged) stateChanged();
}

bool SamplingThread::OpenAtStart(bool& waited) {
  waited = false;
  if (!waitForPort) return NoteOpening(port.OpenPort(glove));
  if (NoteOpening(port.TryOpenPort(glove))) return true;
  // Nobody may be at the screen to click a box away (a run started at login, before the glove
  // is plugged in): the glove is waited for instead, as one that went away during a run.
  platform::Trace("cannot open the glove's port yet; trying it again every second");
  frame.Notify(wxString::Format("Waiting for the glove on COM%d", glove.comport));
  SetState(running, true);
  SetState(waiting, true);
  waited = AwaitPort([this] { return NoteOpening(port.TryOpenPort(glove)); });
  SetState(waiting, false);
  return waited;
}

wxThread::ExitCode SamplingThread::EndUnopened(bool stopped) {
  if (stopped) sound_.Beep(1500, 50);  // the tone of every run that was stopped
  SetState(running, false);
  SetState(ended, true);
  return 0;
}

void SamplingThread::ShowHeld(const PointerRules& rules) {
  SetState(scrolling, rules.scrolling());
  SetState(dragHeld, rules.dragHeld());
}

wxThread::ExitCode SamplingThread::Entry() {
  SetState(running, false);
  // Read here, not where the run is made: a slow or huge file holds up this thread only, never
  // the window.
  std::string problem;
  FeelStore store;
  store.Load();
  feel_ = store.FeelOf(glove.id, &problem);
  if (!problem.empty())
    platform::Trace("the glove moves by the classic rules: %s", problem.c_str());
  const FingerMap fingers = store.FingersOf(glove.id, &problem);
  if (!problem.empty()) platform::Trace("the glove keeps the classic fingers: %s", problem.c_str());
  // Its fitted values place a scroll finger's dead zone and reaches, whatever way it moves.
  Feel geometry = store.StoredFeelOf(glove.id, &problem);
  if (!problem.empty()) geometry = Feel();
  bool waited = false;
  if (!OpenAtStart(waited)) return EndUnopened(waitForPort);
  SetState(running, true);

  const std::unique_ptr<PointerActions> pointer = pointer_();
  PointerRules rules(*pointer);
  rules.SetFeel(feel_);
  rules.SetFingers(fingers, geometry);
  rules.Start();
  PacketPace pace;
  // The pointer requests of packets that came in one piece go out together, once the last of
  // them has been applied. The port is asked what waits only when the desktop does queue them.
  const bool perBurst = pointer->DeferFlush(platform::Tuned(platform::Tuning::BurstFlush));
  port.SendCommand("ssss");
  DeviceReturn comeBack(port, glove);
  if (waited) comeBack.Begin();  // the averages hold nothing of this glove's hand yet
  bool releasedForPause = false;
  PacketPace::Clock::time_point lastPacket = PacketPace::Clock::now();
  while (Sampling()) {
    const std::uint64_t before = port.PacketsSinceOpen();
    port.ReadPacket(glove);
    const bool newPacket = port.PacketsSinceOpen() != before;
    const PacketPace::Clock::time_point arrived = PacketPace::Clock::now();
    if (newPacket || port.DeviceGone()) lastPacket = arrived;
    SetState(silent, arrived - lastPacket >= std::chrono::milliseconds(SerialLink::kReadTotalMs));
    if (port.DeviceGone()) {
      // Nothing may stay pressed while the glove is away (every move of another mouse would be
      // a drag, and the screen saver would stay off), and the last tilt must not go on moving
      // the pointer. The port is closed at once, so that the system can give the device its
      // old name when it comes back.
      platform::Trace("the glove's device has gone; trying its port again every second");
      rules.ReleaseHeld();
      pointer->Flush();
      ShowHeld(rules);
      port.ClosePort();
      SetState(waiting, true);
      const bool back = AwaitPort([this] { return port.ReopenPort(); });
      SetState(waiting, false);
      if (!back) break;
      lastPacket = PacketPace::Clock::now();
      platform::Trace("the glove's device is back");
      port.SendCommand("ssss");
      comeBack.Begin();
      rules.DropCarry();
      pace.Restart();
      continue;
    }
    if (comeBack.pending() && !comeBack.Settled()) continue;  // no rules on the old hand
    if (paused) {
      // Whatever the hand does now must not be a press or a drag.
      if (!releasedForPause) {
        rules.ReleaseHeld();
        pointer->Flush();
        rules.DropCarry();
        pace.Restart();
        releasedForPause = true;
        ShowHeld(rules);
      }
      // Only a pause finger, which may resume the run.
      if (project.current)
        rules.WatchPause(*project.current, newPacket ? pace.Applied(arrived) : 0);
      if (rules.TakePauseToggle() && handPause) handPause();
      continue;
    }
    if (releasedForPause) {
      // The glove may have said nothing since the pause: its last hand, a finger bent perhaps,
      // must not press or move again before the glove says what the hand does now.
      if (!newPacket) continue;
      releasedForPause = false;
      pace.Restart();
    }
    const double seconds = newPacket ? pace.Applied(arrived) : 0;
    if (project.current) rules.Apply(*project.current, newPacket, seconds);
    ShowHeld(rules);
    if (rules.TakePauseToggle() && handPause) handPause();
    if (!perBurst || !port.PacketWaiting()) pointer->Flush();
  }
  // A button still held would stay down on the desktop (every later move a drag) with the
  // screen saver off, and the user has no other mouse to release it with.
  rules.ReleaseHeld();
  pointer->DeferFlush(false);
  ShowHeld(rules);
  if (port.IsOpen()) {
    port.SendCommand("eeee");
    port.ClosePort();
  }
  sound_.Beep(1500, 50);
  SetState(running, false);
  SetState(ended, true);
  return 0;
}
