// zervo-sim: a simulated glove on a pseudo-terminal, for trying the program without hardware.
#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>

#include "setup/glove_recording.h"
#include "tools/sim/glove_stream.h"
#include "tools/sim/replay_stream.h"
#include "tools/sim/sim_glove.h"
#include "tools/sim/timeline.h"
#include "tools/zervo-sim/keyboard.h"
#include "tools/zervo-sim/options.h"
#include "trevani_version.h"

namespace {

// The handler writes this and the loop in Run polls it. volatile sig_atomic_t is the type a signal
// handler may portably write, so the handler does nothing else.
volatile sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

// sa_flags stays zero, without SA_RESTART, so a signal can cut a wait short and let the loop see
// the request. SIGPIPE is ignored because its default action would kill the process and skip the
// undoing; a write to a closed pipe or socket fails with EPIPE instead.
void InstallSignals() {
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

constexpr double kTiltStep = 10;  // four steps leave the 30-degree dead zone
constexpr double kBentPercent = 100;

// What the glove sends when no timeline drives it: set from the keyboard on the main thread,
// read by the stream's thread.
class Values {
 public:
  explicit Values(const sim::RawSample& start) : sample_(start) {}
  // Returns a copy made under the lock, so the reader gets all axes and fingers from one moment
  // and not a half-applied edit.
  sim::RawSample Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sample_;
  }
  // Runs the edit with the mutex held and returns the result of that same locked step. The edit
  // must not call Get or Change itself: std::mutex is not recursive.
  template <typename Edit>
  sim::RawSample Change(Edit change) {
    std::lock_guard<std::mutex> lock(mutex_);
    change(sample_);
    return sample_;
  }

 private:
  mutable std::mutex mutex_;
  sim::RawSample sample_;
};

// Say is called from the main loop and from the command callbacks, so one lock covers them
// whichever thread they run on.
std::mutex printMutex;

void Say(const std::string& line) {
  std::lock_guard<std::mutex> lock(printMutex);
  std::fprintf(stderr, "%s\n", line.c_str());
}

// Converts the stored raw readings back to degrees and percent, so the line shows what is really
// held after rounding. The third axis is left out.
std::string Describe(const sim::RawSample& s) {
  char text[160];
  std::snprintf(text, sizeof text, "tilt %.1f %.1f  bend %.0f %.0f %.0f %.0f %.0f",
                sim::RawToTilt(s.axes[0]), sim::RawToTilt(s.axes[1]), sim::RawToBend(s.fingers[0]),
                sim::RawToBend(s.fingers[1]), sim::RawToBend(s.fingers[2]),
                sim::RawToBend(s.fingers[3]), sim::RawToBend(s.fingers[4]));
  return text;
}

void ApplyKey(zervo_sim::Key key, sim::RawSample& s) {
  using zervo_sim::Key;
  // Steps in degrees and converts back to raw, holding the result at the ends instead of wrapping
  // round: at 175, a step of 10 gives 185, which is stored as 180.
  auto tilt = [&](int axis, double step) {
    const double degrees = sim::RawToTilt(s.axes[axis]) + step;
    s.axes[axis] = sim::TiltToRaw(degrees > 180 ? 180 : degrees < -180 ? -180 : degrees);
  };
  switch (key) {
    case Key::Left:  // a positive tilt on axis 0 moves the pointer left
      tilt(0, kTiltStep);
      break;
    case Key::Right:
      tilt(0, -kTiltStep);
      break;
    case Key::Up:  // a positive tilt on axis 1 moves it down
      tilt(1, -kTiltStep);
      break;
    case Key::Down:
      tilt(1, kTiltStep);
      break;
    case Key::Finger1:
    case Key::Finger2:
    case Key::Finger3:
    case Key::Finger4:
    case Key::Finger5: {
      // Relies on Finger1 to Finger5 being consecutive and in order in Key: Finger3 minus Finger1
      // is 2, the index of the third finger. A key inserted between them would shift the index.
      int& finger = s.fingers[static_cast<int>(key) - static_cast<int>(Key::Finger1)];
      // A toggle around half bend: a finger beyond 50 percent opens to raw 0, any other, one at
      // exactly 50 included, bends fully.
      finger = finger > sim::BendToRaw(50) ? 0 : sim::BendToRaw(kBentPercent);
      break;
    }
    case Key::Centre:
      // Goes back to a default sample, not to the values given by --tilt, --bend or --raw.
      s = sim::RawSample{};
      break;
    default:
      break;
  }
}

// Returns 2 when a timeline, a recording or the keyboard cannot be used, 1 when the glove or its
// link cannot be set up, and 0 once the loop has ended. The input files are read first, so a bad
// one is reported before there is anything to undo.
int Run(const zervo_sim::Options& options) {
  // First of all: a signal from here on only asks the loop below to end, so the undoing that
  // follows it (the link, the terminal) happens whenever the signal comes.
  InstallSignals();
  sim::Timeline timeline;
  if (!options.timeline.empty()) {
    std::ifstream file(options.timeline);
    std::string error;
    if (!file) {
      std::fprintf(stderr, "zervo-sim: cannot read %s\n", options.timeline.c_str());
      return 2;
    }
    if (!sim::ParseTimeline(file, timeline, error)) {
      std::fprintf(stderr, "zervo-sim: %s: %s\n", options.timeline.c_str(), error.c_str());
      return 2;
    }
  }

  std::vector<recording::Chunk> recorded;
  if (!options.replay.empty()) {
    std::ifstream file(options.replay);
    std::string error;
    if (!file) {
      std::fprintf(stderr, "zervo-sim: cannot read %s\n", options.replay.c_str());
      return 2;
    }
    if (!recording::Read(file, recorded, error)) {
      std::fprintf(stderr, "zervo-sim: %s: %s\n", options.replay.c_str(), error.c_str());
      return 2;
    }
  }

  // Before anything is opened or linked, and restored after everything else is undone.
  std::unique_ptr<zervo_sim::Keyboard> keyboard;
  if (options.interactive) {
    keyboard.reset(new zervo_sim::Keyboard);
    if (!keyboard->ok()) {
      std::fprintf(stderr, "zervo-sim: --interactive: %s\n", keyboard->error().c_str());
      return 2;
    }
  }

  std::string error;
  constexpr int kSocketWaitMs = 60000;  // a virtual machine takes a while to start
  // A socket comes before a device, and a new pseudo-terminal is the fallback. The place of this
  // declaration matters: locals are destroyed in reverse order, so the streams built on *glove go
  // first, then the glove, then the keyboard.
  std::unique_ptr<sim::SimGlove> glove =
      !options.socket.empty()   ? sim::SimGlove::ConnectSocket(options.socket, kSocketWaitMs, error)
      : !options.device.empty() ? sim::SimGlove::OpenDevice(options.device, error)
                                : sim::SimGlove::OpenPty(error);
  if (!glove) {
    std::fprintf(stderr, "zervo-sim: %s\n", error.c_str());
    return 1;
  }
  if (options.link && !glove->LinkAs(options.link, error)) {
    std::fprintf(stderr, "zervo-sim: %s\n", error.c_str());
    return 1;
  }
  // The path goes to standard output and messages to standard error, so a script can read it
  // alone. Without the flush, a piped standard output would hold the line back in its buffer.
  std::printf("%s\n", glove->devicePath().c_str());
  std::fflush(stdout);
  if (options.link)
    Say("zervo-sim: COM" + std::to_string(options.link) + " is " + glove->linkPath() + " -> " +
        glove->devicePath());

  Values values(options.sample);
  // Judged by the entries and not by the option: with none, the samples come from values.
  const bool timed = !timeline.entries.empty();
  sim::GloveStream stream(*glove, options.rate, [&](double seconds) {
    return timed ? timeline.SampleAt(seconds, options.sample) : values.Get();
  });
  sim::ReplayStream replay(*glove, recorded);
  const bool replaying = !options.replay.empty();
  if (options.verbose) {
    // Builds a callback for each stream. The inner lambda outlives this call, so it copies unit, a
    // pointer to a string literal that stays valid.
    const auto say = [](const char* unit) {
      return [unit](sim::Command command, std::uint64_t sent) {
        Say(std::string("zervo-sim: received ") + sim::CommandText(command) +
            (command == sim::Command::Start
                 ? ": streaming"
                 : ": stopped after " + std::to_string(sent) + " " + unit + " in all"));
      };
    };
    stream.OnCommand(say("packets"));
    replay.OnCommand(say("recorded chunks"));
  }
  if (replaying)
    replay.Start();
  else
    stream.Start();

  if (keyboard) {
    Say("zervo-sim: arrows tilt, 1-5 bend fingers, space levels and opens the hand, q quits");
    Say("zervo-sim: " + Describe(values.Get()));
  }

  std::uint64_t reported = 0;
  int ticks = 0;
  while (!stopRequested) {
    if (keyboard) {
      // Waits at most 100 ms, so a stop request or a vanished glove is noticed soon even when no
      // key comes.
      const zervo_sim::Key key = keyboard->Next(100);
      if (key == zervo_sim::Key::Quit) break;
      if (key != zervo_sim::Key::None)
        Say("zervo-sim: " + Describe(values.Change([&](sim::RawSample& s) { ApplyKey(key, s); })));
    } else {
      // With no descriptors, poll is a plain 100 ms sleep that a signal interrupts.
      poll(nullptr, 0, 100);
    }
    if (glove->vanished()) break;
    // Once a second while streaming, in verbose mode: how many packets went out.
    if (options.verbose && ++ticks % 10 == 0 && stream.packetsSent() != reported) {
      reported = stream.packetsSent();
      std::string line = "zervo-sim: " + std::to_string(reported) + " packets sent";
      if (stream.packetsDropped())
        line += ", " + std::to_string(stream.packetsDropped()) + " dropped (nobody reading)";
      Say(line);
    }
  }
  // Both are stopped, although only one was started. The total below is read after that.
  stream.Stop();
  replay.Stop();
  if (options.verbose)
    Say("zervo-sim: done, " + std::to_string(stream.packetsSent()) + " packets sent");
  return 0;
}

}  // namespace

// The whole command line is parsed before --help is looked at, so --help beside an unknown option
// still ends with status 2. --help wins over --version.
int main(int argc, char** argv) {
  zervo_sim::Options options;
  std::string error;
  if (!zervo_sim::ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "zervo-sim: %s\nTry 'zervo-sim --help'.\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(zervo_sim::kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("zervo-sim %s\n", TREVANI_VERSION);
    return 0;
  }
  return Run(options);
}
