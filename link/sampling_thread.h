// One emulation run on a thread of its own: opens the glove's port, starts the stream, reads
// packets into the glove and applies the pointer rules after every read attempt until the
// glove's `sampling` flag is cleared; then stops the stream, closes the port and beeps.
//
// When the port's device goes away during the run (a cable pulled, an adapter reset), the worker
// lets go of the buttons it holds, closes the port and applies no rules while it tries to open
// the port again, about once a second and without a message. Only the device of the run's start
// is taken back (see SerialLink::ReopenPort). Once it is back the worker starts the stream again,
// and the rules wait until the glove's averaging window holds only packets of the new opening
// (see DeviceReturn); then the run goes on.
//
// A run that waits for its port (one that a command started, not a click) does not give up when
// the port cannot be opened at its start: it says so once as a notification ("Waiting for the
// glove on COMn"), tries the port again about once a second, held or missing alike, and starts
// as a returned device does (see DeviceReturn). Any other run shows the port warning and ends.
//
// A paused run keeps its port open and its stream going (the glove's averages stay current) but
// applies no rules: the worker lets go of the buttons it holds at the first pass after `paused`
// is set, and applies the rules again from the first packet that comes after it is cleared.
//
// The tilt moves the pointer in the glove's way (see Feel), read from the feel store as the
// worker's thread begins: classic per pass, or fitted per packet, paced by the time between
// packets. The fingers act by the glove's finger map, read there too, or by the classic fingers
// where it has none; a `pause` finger held bent asks the window, through `handPause`, to pause
// or resume the run, and is followed also while the run is paused.
//
// Threading: the GUI thread constructs the worker, sets `waitForPort` and `running`, starts it,
// sets and clears `paused`, clears the glove's `sampling` flag to stop it, calls Wake after each
// of these and reads `running`, `waiting`, `silent`, `scrolling`, `dragHeld` and OpenProblem;
// everything else happens on the worker's own thread, `stateChanged` and `handPause` included.
// The thread is joinable: its owner waits for it and then deletes it, so the object and its
// `running` flag stay valid for as long as the owner holds it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <wx/thread.h>

#include "link/serial_link.h"
#include "pointer/feel.h"

class DataGlove;
class PointerActions;
class PointerRules;
class Project;
namespace platform {
class Messages;
class Sound;
}  // namespace platform

class SamplingThread : public wxThread {
 public:
  // Makes the pointer actions of a run; called on the worker's thread, since a desktop
  // connection belongs to the thread that opened it.
  using PointerFactory = std::function<std::unique_ptr<PointerActions>()>;

  // A run on the system's desktop and sound device; the port warnings, and the one message of a
  // run whose pointer cannot be moved, go to `frame`, whose Show must be safe to call from the
  // worker's thread.
  SamplingThread(DataGlove& glove, Project& project, platform::Messages& frame);
  // The same with the desktop and the sound device of the caller's choice.
  SamplingThread(DataGlove& glove, Project& project, platform::Messages& frame,
                 platform::Sound& sound, PointerFactory pointer);

  std::atomic<bool> running{false};
  std::atomic<bool> paused{false};
  // True while the port's device has gone and the worker waits for it to come back, and while
  // a run that waits for its port has not opened it yet.
  std::atomic<bool> waiting{false};
  // The thread has ended by itself (its port could not be opened) or was stopped.
  std::atomic<bool> ended{false};
  // The run's port is open, but no packet came within the last read time-out: nothing
  // answers on it. Cleared by the next packet.
  std::atomic<bool> silent{false};
  // What the glove's fingers hold at this moment: the hand's tilt scrolls instead of moving
  // the pointer, or a drag keeps the left button down after the finger has opened. Both false
  // whenever the run holds nothing (paused, the glove away, the run's end).
  std::atomic<bool> scrolling{false};
  std::atomic<bool> dragHeld{false};
  // Set before the thread starts: the run waits for a port that cannot be opened yet.
  bool waitForPort = false;
  // Set before the thread starts; called on the worker's thread each time a `pause` finger has
  // been held bent long enough to pause a running run or resume a paused one.
  std::function<void()> handPause;
  // Set before the thread starts; called on the worker's thread each time `running`, `waiting`,
  // `silent`, `ended`, `scrolling`, `dragHeld` or OpenProblem has changed, so that the owner need
  // not look at them on a timer. Never called with a lock held.
  std::function<void()> stateChanged;

  // The system's reason why the run's port did not open, the last time it was tried and did
  // not; empty once it has opened. Any thread.
  std::string OpenProblem() const;

  // Ends the worker's wait on the glove at once (a read of a silent glove, the wait for a gone
  // device), so that a change of `sampling` or `paused` is seen within milliseconds rather than
  // at the end of a four-second read.
  void Wake() { port.Wake(); }

 protected:
  ExitCode Entry() override;

 private:
  // The window has not asked the run to end.
  bool Sampling();
  // Tries `open` about once a second (the first time after a second); true once it has
  // opened the port, false when the run is to end first.
  bool AwaitPort(const std::function<bool()>& open);
  // Opens the port for the run's start, waiting for it when the run may; false when the run
  // ends instead (after the warning, or stopped while it waited).
  bool OpenAtStart(bool& waited);
  // The end of a run that never opened its port.
  ExitCode EndUnopened(bool stopped);
  // Tells the window what the fingers hold now (see `scrolling` and `dragHeld`), after each
  // pass of the rules and wherever the run lets go of all.
  void ShowHeld(const PointerRules& rules);
  // Keeps what an opening came to for OpenProblem; returns `opened`.
  bool NoteOpening(bool opened);
  // Sets one of the flags the owner reads, and tells it when that changed something.
  void SetState(std::atomic<bool>& flag, bool value);
  void TellState();

  DataGlove& glove;
  Project& project;
  platform::Messages& frame;
  SerialLink port;
  platform::Sound& sound_;
  PointerFactory pointer_;
  Feel feel_;  // the glove's way, read from its store as the run's thread begins
  mutable std::mutex problemMutex_;
  std::string openProblem_;
};
