#include "link/sampling_thread.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/init.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "glove/project.h"
#include "platform/messages.h"
#include "platform/sound.h"
#include "pointer/feel_store.h"
#include "pointer/pointer_actions.h"
#include "tests/support/alsa_capture.h"
#include "tests/support/device_lock.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/glove_stream.h"
#include "tools/sim/sim_glove.h"

namespace {

using testing_support::DeviceIsFree;

using namespace std::chrono_literals;
using testing::ElementsAre;

class WxEnvironment : public testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(wxInitialize()); }
  void TearDown() override { wxUninitialize(); }
};
const auto* const wxEnvironment = testing::AddGlobalTestEnvironment(new WxEnvironment);

// What happened during a run, in the order it happened, from every thread.
class EventLog {
 public:
  void Add(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
  }
  std::vector<std::string> events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }
  int Count(const std::string& event) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& e : events_) n += e == event;
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

class RecordingMessages : public platform::Messages {
 public:
  explicit RecordingMessages(EventLog& log) : log_(log) {}
  void Show(const wxString& text) override { log_.Add("message: " + text.ToStdString()); }
  void Notify(const wxString& text) override { log_.Add("notice: " + text.ToStdString()); }

 private:
  EventLog& log_;
};

class RecordingPointer : public PointerActions {
 public:
  explicit RecordingPointer(EventLog& log) : log_(log) {}
  int MoveCursorBy(int dx, int dy) override {
    log_.Add("move " + std::to_string(dx) + " " + std::to_string(dy));
    return 1;
  }
  int LeftDown() override { return Button("LeftDown"); }
  int LeftUp() override { return Button("LeftUp"); }
  int RightDown() override { return Button("RightDown"); }
  int RightUp() override { return Button("RightUp"); }

 private:
  int Button(const char* name) {
    // Long enough for the glove's thread to log a command written before this call, so that
    // the log's order is the order of the calls.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    log_.Add(name);
    return 0;
  }
  EventLog& log_;
};

// Logs each tone, with what the run looked like at that moment, then plays it on the system's
// device (captured into a file by the test's HOME).
class RecordingSound : public platform::Sound {
 public:
  RecordingSound(EventLog& log, std::function<std::string()> state) : log_(log), state_(state) {}
  void Beep(unsigned hz, unsigned ms) override {
    log_.Add("beep " + std::to_string(hz) + " " + std::to_string(ms) + " " + state_());
    platform::SystemSound().Beep(hz, ms);
  }

 private:
  EventLog& log_;
  std::function<std::string()> state_;
};

constexpr int kComport = 3;

class SamplingRun : public testing::Test {
 protected:
  SamplingRun() : home_(folder_.path()), messages_(log_), project_(messages_) {
    std::string error;
    sim_ = sim::SimGlove::OpenPty(error);
    if (!sim_) throw std::runtime_error(error);
    glove_ = &project_.AddGlove("test glove", kComport, 0);
    project_.current = glove_;
  }

  ~SamplingRun() override {
    stream_.reset();
    if (worker_) {
      glove_->sampling = false;
      worker_->Wait();
    }
  }

  void LinkPort() {
    std::string error;
    ASSERT_TRUE(sim_->LinkAs(kComport, error)) << error;
  }

  void LinkPortTo(const std::string& device) {
    std::filesystem::create_directories(home_.configFolder() + "/ports");
    const std::string link = home_.configFolder() + "/ports/COM3";
    std::filesystem::remove(link);
    ASSERT_EQ(symlink(device.c_str(), link.c_str()), 0);
  }

  // The glove is unplugged: its device goes, and its name with it (the link then points at
  // nothing, as at a removed adapter's node; a pseudo-terminal's number would be given to the
  // next one opened, perhaps by another test).
  void Unplug() {
    stream_.reset();
    sim_->Vanish();
    LinkPortTo(home_.configFolder() + "/unplugged");
  }

  // The glove streams `sample` at `rate` packets a second between "ssss" and "eeee"; each
  // command goes into the log.
  void Stream(const sim::RawSample& sample, double rate = 250) {
    stream_ = std::make_unique<sim::GloveStream>(*sim_, rate, [sample](double) { return sample; });
    stream_->OnCommand([this](sim::Command c, std::uint64_t) { log_.Add(sim::CommandText(c)); });
    stream_->Start();
  }

  // Starts a run as the main window does: `sampling` set, `running` set, then the thread.
  // `waitForPort` as for a run that a command started.
  void StartRun(bool sampling = true, bool waitForPort = false) {
    glove_->sampling = sampling;
    worker_ = std::make_unique<SamplingThread>(*glove_, project_, messages_, sound_, [this] {
      return std::unique_ptr<PointerActions>(new RecordingPointer(log_));
    });
    worker_->waitForPort = waitForPort;
    if (noteState_) {
      SamplingThread* worker = worker_.get();
      worker_->stateChanged = [this, worker] { told_.Add(StateWord(*worker)); };
    }
    ASSERT_EQ(worker_->Create(), wxTHREAD_NO_ERROR);
    worker_->running = true;
    ASSERT_EQ(worker_->Run(), wxTHREAD_NO_ERROR);
  }

  // Stops it as the main window does: `sampling` cleared, then `running` watched in 20 ms steps.
  std::chrono::milliseconds StopRun() {
    const auto start = std::chrono::steady_clock::now();
    glove_->sampling = false;
    while (worker_->running && std::chrono::steady_clock::now() - start < 15s)
      std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(worker_->running);
    worker_->Wait();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  }

  bool WaitForEvent(const std::string& event, int count = 1, std::chrono::seconds limit = 5s) {
    const auto start = std::chrono::steady_clock::now();
    while (log_.Count(event) < count) {
      if (std::chrono::steady_clock::now() - start > limit) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  // The commands the glove saw and the button events, in order, once "eeee" has come. The tone
  // is left out: the glove's thread logs a command some time after the host wrote it, so the
  // tone's own entry tells what came before it ("closed": "eeee" was written and the port closed).
  std::vector<std::string> CommandsAndButtons() {
    EXPECT_TRUE(WaitForEvent("eeee"));
    std::vector<std::string> rest;
    for (const auto& e : log_.events())
      if (e.rfind("move ", 0) != 0 && e.rfind("beep ", 0) != 0) rest.push_back(e);
    return rest;
  }

  // What the host wrote to the glove once the run is over.
  std::string HostBytes() {
    stream_.reset();
    sim_->Receive(100);
    return std::string(sim_->received().begin(), sim_->received().end());
  }

  std::string RunState() {
    return std::string(DeviceIsFree(sim_->devicePath()) ? "closed" : "open") +
           (worker_->running ? " running" : " stopped");
  }

  // What the worker's flags say, in the words the window's status is made of.
  static std::string StateWord(const SamplingThread& worker) {
    if (worker.ended) return "ended";
    if (!worker.running) return "not running";
    if (worker.waiting) return "waiting";
    return worker.silent ? "silent" : "running";
  }

  // Each told state that differs from the one told before it.
  std::vector<std::string> ToldChanges() const {
    std::vector<std::string> changes;
    for (const std::string& state : told_.events())
      if (changes.empty() || changes.back() != state) changes.push_back(state);
    return changes;
  }

  bool WaitUntilTold(const std::string& state, std::chrono::seconds limit) {
    const auto start = std::chrono::steady_clock::now();
    while (ToldChanges().empty() || ToldChanges().back() != state) {
      if (std::chrono::steady_clock::now() - start > limit) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  testing_support::TempDir folder_;
  testing_support::IsolatedHome home_;
  testing_support::AlsaCapture tone_;
  EventLog log_;
  RecordingMessages messages_;
  RecordingSound sound_{log_, [this] { return RunState(); }};
  Project project_;
  DataGlove* glove_ = nullptr;
  std::unique_ptr<sim::SimGlove> sim_;
  std::unique_ptr<sim::SimGlove> gone_;  // a glove unplugged, kept until the case is over
  std::unique_ptr<sim::GloveStream> stream_;
  std::unique_ptr<SamplingThread> worker_;
  bool noteState_ = false;  // the worker's stateChanged notes each state into told_
  EventLog told_;
};

std::vector<std::string> PointerEvents(const std::vector<std::string>& events, std::size_t from);

sim::RawSample Tilted(double x, double y, std::array<double, 5> bend = {}) {
  sim::RawSample sample;
  sim::SetTilt(sample, x, y);
  sim::SetBend(sample, bend);
  return sample;
}

TEST_F(SamplingRun, streaming_packetsDriveTheRulesAndStopRunsTheSequenceInOrder) {
  LinkPort();
  Stream(Tilted(45, -60));
  StartRun();
  // Once ten packets have filled the average, each pass moves by (-5, -6).
  ASSERT_TRUE(WaitForEvent("move -5 -6", 20));
  StopRun();

  EXPECT_THAT(CommandsAndButtons(), ElementsAre("ssss", "eeee"));
  EXPECT_EQ(HostBytes(), "sssseeee");
  EXPECT_EQ(log_.Count("beep 1500 50 closed running"), 1);

  const auto samples = tone_.Samples();
  EXPECT_NEAR(testing_support::ToneMilliseconds(samples), 50.0, 1.0);
  EXPECT_NEAR(testing_support::ToneFrequency(samples), 1500.0, 30.0);
  EXPECT_TRUE(DeviceIsFree(sim_->devicePath()));
}

TEST_F(SamplingRun, portThatCannotBeOpened_warnsOnceAndEndsWithoutCommandOrTone) {
  LinkPortTo("/nonexistent/ttyUSB9");  // a device that is not there
  StartRun();
  worker_->Wait();
  EXPECT_FALSE(worker_->running) << "the window's first look finds the run over";
  EXPECT_TRUE(worker_->ended);
  EXPECT_THAT(log_.events(), ElementsAre("message: Warning: Cannot open selected comport"));
  EXPECT_EQ(HostBytes(), "");
}

// A run that a command started finds its port missing (a dangling link) or held by another
// program: it says so once without a box, waits, and starts once the port opens, as a glove that
// came back does: "ssss", and the rules only after a whole window of its packets.
TEST_F(SamplingRun, waitingStart_missingOrHeldPort_noticeOnce_thenStartsOnceItOpens) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "missing");
    int holder = -1;
    if (held) {
      LinkPort();
      holder = open(sim_->devicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    } else {
      LinkPortTo(home_.configFolder() + "/not-plugged-in");
    }
    const std::size_t atStart = log_.events().size();
    StartRun(true, /*waitForPort=*/true);
    std::this_thread::sleep_for(2500ms);  // two more tries
    EXPECT_TRUE(worker_->running);
    EXPECT_TRUE(worker_->waiting);
    const auto events = log_.events();
    EXPECT_THAT(std::vector<std::string>(events.begin() + atStart, events.end()),
                ElementsAre("notice: Waiting for the glove on COM3"));
    sim_->Receive(10);
    EXPECT_TRUE(sim_->commands().empty());

    if (held)
      close(holder);
    else
      LinkPort();
    ASSERT_TRUE(sim_->WaitForCommands(1, 3000)) << "\"ssss\" once the port opens";
    EXPECT_FALSE(worker_->waiting);
    const std::size_t atOpen = log_.events().size();
    const auto packet = sim::PacketBytes(Tilted(45, 0));
    for (int i = 0; i < 9; ++i) {
      ASSERT_TRUE(sim_->Send(packet));
      std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_THAT(PointerEvents(log_.events(), atOpen), testing::IsEmpty()) << "nine packets";
    ASSERT_TRUE(sim_->Send(packet));
    ASSERT_TRUE(WaitForEvent("move -5 0", 1, 2s));
    Stream(Tilted(0, 0));
    StopRun();
    EXPECT_TRUE(worker_->ended);
    stream_.reset();
    std::string error;
    sim_ = sim::SimGlove::OpenPty(error);
    ASSERT_TRUE(sim_) << error;
  }
}

// Stopped while it waits for its port: within a second, with the tone and nothing written.
TEST_F(SamplingRun, waitingStart_stop_endsWithinASecondWithTheTone) {
  LinkPortTo(home_.configFolder() + "/not-plugged-in");
  StartRun(true, /*waitForPort=*/true);
  std::this_thread::sleep_for(1500ms);
  EXPECT_LT(StopRun(), 1000ms);
  EXPECT_TRUE(worker_->ended);
  EXPECT_THAT(log_.events(), ElementsAre("notice: Waiting for the glove on COM3",
                                         testing::StartsWith("beep 1500 50 ")));
}

TEST_F(SamplingRun, portThatCannotBeConfigured_warnsOnceAndReleasesIt) {
  LinkPortTo("/dev/null");  // opens, but is no terminal
  StartRun();
  worker_->Wait();
  EXPECT_FALSE(worker_->running);
  EXPECT_THAT(log_.events(), ElementsAre("message: Warning: Cannot set selected comport"));
  EXPECT_TRUE(DeviceIsFree("/dev/null"));

  // The port was released: a second run gets as far as the same warning, not the first.
  StartRun();
  worker_->Wait();
  EXPECT_THAT(log_.events(), ElementsAre("message: Warning: Cannot set selected comport",
                                         "message: Warning: Cannot set selected comport"));
}

TEST_F(SamplingRun, stopWhileOpening_sendsBothCommandsAtOnceAndBeeps) {
  LinkPort();
  StartRun(/*sampling=*/false);
  worker_->Wait();
  EXPECT_FALSE(worker_->running);
  EXPECT_EQ(HostBytes(), "sssseeee");
  EXPECT_THAT(log_.events(), ElementsAre("beep 1500 50 closed running"));
}

TEST_F(SamplingRun, stopWhileAButtonIsHeld_releasesItOnceBeforeStoppingTheStream) {
  LinkPort();
  Stream(Tilted(0, 0, {60, 0, 0, 0, 0}));
  StartRun();
  ASSERT_TRUE(WaitForEvent("LeftDown"));
  StopRun();
  EXPECT_THAT(CommandsAndButtons(), ElementsAre("ssss", "LeftDown", "LeftUp", "eeee"));
  EXPECT_EQ(log_.Count("beep 1500 50 closed running"), 1);
  EXPECT_EQ(HostBytes(), "sssseeee");
}

TEST_F(SamplingRun, terminationRequest_runsTheSameStopSequence) {
  LinkPort();
  Stream(Tilted(0, 0, {0, 0, 50, 0, 0}));
  StartRun();
  ASSERT_TRUE(WaitForEvent("RightDown"));
  // Delete on a joinable thread asks TestDestroy to say yes and waits for the end.
  worker_->Delete();
  EXPECT_FALSE(worker_->running);
  EXPECT_THAT(CommandsAndButtons(), ElementsAre("ssss", "RightDown", "RightUp", "eeee"));
  EXPECT_EQ(log_.Count("beep 1500 50 closed running"), 1);
  EXPECT_TRUE(glove_->sampling) << "the flag is the window's; a termination leaves it";
}

TEST_F(SamplingRun, silentGlove_stopEndsTheRunWithinOneReadTimeout) {
  LinkPort();
  StartRun();
  std::this_thread::sleep_for(300ms);
  const auto took = StopRun();
  EXPECT_LT(took, 5500ms);
  EXPECT_EQ(HostBytes(), "sssseeee");
  // With no data the rules ran about once per read time-out, not in a loop.
  EXPECT_LE(log_.Count("move 0 0"), 3);
  EXPECT_EQ(log_.Count("beep 1500 50 closed running"), 1);
}

// The glove's cable is pulled while the rules hold the left button and tilt the pointer, and put
// back later as another device that the port's link now points at, streaming at the glove's rate.
TEST_F(SamplingRun, deviceGoneAndBack_releasesTheButton_appliesNothing_thenResumesOnTheNewDevice) {
  LinkPort();
  Stream(Tilted(45, 0, {60, 0, 0, 0, 0}));
  StartRun();
  ASSERT_TRUE(WaitForEvent("LeftDown"));
  ASSERT_TRUE(WaitForEvent("move -5 0", 3));
  Unplug();
  ASSERT_TRUE(WaitForEvent("LeftUp", 1, 2s)) << "released as soon as the loss is seen";
  const std::size_t afterLoss = log_.events().size();
  std::this_thread::sleep_for(2500ms);  // two attempts on the dead link
  EXPECT_EQ(log_.events().size(), afterLoss) << "no rules, no moves, no tone while it is gone";
  EXPECT_TRUE(worker_->running);

  std::string error;
  auto gone = std::move(sim_);
  sim_ = sim::SimGlove::OpenPty(error);
  ASSERT_TRUE(sim_) << error;
  LinkPort();
  Stream(Tilted(-45, 0, {60, 0, 0, 0, 0}), 100);
  const auto back = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitForEvent("ssss", 2, 3s));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_LT(started - back, 2s);
  const std::size_t atReturn = log_.events().size();
  ASSERT_TRUE(WaitForEvent("move 5 0", 1));
  const auto firstPass = std::chrono::steady_clock::now();
  RecordProperty("ms_from_ssss_to_first_rules_at_100_per_s",
                 std::to_string((firstPass - started) / 1ms));
  ASSERT_TRUE(WaitForEvent("move 5 0", 3));
  StopRun();
  // The old hand is not in the averages the rules see: every pass after the return moves by the
  // new tilt alone (the old one would have shown as -5 and 0 while the window turned over).
  const auto events = log_.events();
  for (std::size_t i = atReturn; i < events.size(); ++i) {
    if (events[i].rfind("move ", 0) != 0) continue;
    EXPECT_EQ(events[i], "move 5 0") << "event " << i;
  }
  EXPECT_THAT(CommandsAndButtons(),
              ElementsAre("ssss", "LeftDown", "LeftUp", "ssss", "LeftDown", "LeftUp", "eeee"));
  EXPECT_EQ(HostBytes(), "sssseeee") << "the new device gets the start and the stop";
  EXPECT_EQ(log_.Count("beep 1500 50 closed running"), 1);
  EXPECT_TRUE(DeviceIsFree(sim_->devicePath()));
}

// What the worker did since `from` in the log: pointer moves and button events only.
std::vector<std::string> PointerEvents(const std::vector<std::string>& events, std::size_t from) {
  std::vector<std::string> pointer;
  for (std::size_t i = from; i < events.size(); ++i)
    if (events[i].rfind("move ", 0) == 0 || events[i].find("Down") != std::string::npos ||
        events[i].find("Up") != std::string::npos)
      pointer.push_back(events[i]);
  return pointer;
}

// The glove went with a finger bent and the hand tilted; it comes back on a new device, and its
// packets are sent one by one: nine leave one old sample in the window of ten, and nothing may
// be pressed or moved (nor is the glove, now streaming, told to start once more); the tenth
// fills the window with the new hand, which the rules then follow.
TEST_F(SamplingRun, deviceBack_noRulesUntilTenNewPackets_thenTheNewHand) {
  LinkPort();
  Stream(Tilted(45, 0, {60, 0, 0, 0, 0}));
  StartRun();
  ASSERT_TRUE(WaitForEvent("LeftDown"));
  ASSERT_TRUE(WaitForEvent("move -5 0", 3));
  Unplug();
  ASSERT_TRUE(WaitForEvent("LeftUp", 1, 2s));

  std::string error;
  auto gone = std::move(sim_);
  sim_ = sim::SimGlove::OpenPty(error);
  ASSERT_TRUE(sim_) << error;
  LinkPort();
  ASSERT_TRUE(sim_->WaitForCommands(1, 3000)) << "the returned device is told to stream";
  const std::size_t atReturn = log_.events().size();
  const auto packet = sim::PacketBytes(Tilted(-45, 0, {0, 0, 50, 0, 0}));
  for (int i = 0; i < 9; ++i) {
    ASSERT_TRUE(sim_->Send(packet));
    std::this_thread::sleep_for(10ms);
  }
  sim_->Receive(1300);  // past the second after which a glove that sent nothing is asked again
  EXPECT_THAT(PointerEvents(log_.events(), atReturn), testing::IsEmpty())
      << "nine new packets: one old sample is still in the averages";
  EXPECT_THAT(sim_->commands(), ElementsAre(sim::Command::Start))
      << "a glove that has begun to stream is not told to start again";

  ASSERT_TRUE(sim_->Send(packet));
  ASSERT_TRUE(WaitForEvent("RightDown", 1, 2s));
  EXPECT_THAT(PointerEvents(log_.events(), atReturn), ElementsAre("move 5 0", "RightDown"));
  Stream(Tilted(-45, 0, {0, 0, 50, 0, 0}));
  StopRun();
  EXPECT_EQ(HostBytes().substr(0, 4), "ssss");
}

// A glove that comes back silent (its own power cycled, say) is asked to stream again about once
// a second; nothing is applied meanwhile, and Stop is answered at once.
TEST_F(SamplingRun, deviceBackSilent_ssssAgainEachSecond_nothingApplied_stopAnsweredAtOnce) {
  LinkPort();
  Stream(Tilted(45, 0, {60, 0, 0, 0, 0}));
  StartRun();
  ASSERT_TRUE(WaitForEvent("LeftDown"));
  Unplug();
  ASSERT_TRUE(WaitForEvent("LeftUp", 1, 2s));

  std::string error;
  auto gone = std::move(sim_);
  sim_ = sim::SimGlove::OpenPty(error);
  ASSERT_TRUE(sim_) << error;
  LinkPort();
  ASSERT_TRUE(sim_->WaitForCommands(1, 3000));
  const std::size_t atReturn = log_.events().size();
  std::vector<std::chrono::steady_clock::time_point> starts{std::chrono::steady_clock::now()};
  while (starts.size() < 4 && sim_->WaitForCommands(starts.size() + 1, 2000))
    starts.push_back(std::chrono::steady_clock::now());
  ASSERT_EQ(starts.size(), 4u) << "\"ssss\" again while the glove says nothing";
  for (std::size_t i = 1; i < starts.size(); ++i) {
    EXPECT_GT(starts[i] - starts[i - 1], 800ms);
    EXPECT_LT(starts[i] - starts[i - 1], 1600ms);
  }
  EXPECT_THAT(sim_->commands(), testing::Each(sim::Command::Start));
  EXPECT_THAT(PointerEvents(log_.events(), atReturn), testing::IsEmpty());

  const auto took = StopRun();
  RecordProperty("ms_to_stop_while_returned_glove_is_silent", std::to_string(took / 1ms));
  EXPECT_LT(took, 1000ms);
  EXPECT_THAT(PointerEvents(log_.events(), atReturn), testing::IsEmpty());
  const std::string bytes = HostBytes();
  EXPECT_EQ(bytes.substr(bytes.size() - 4), "eeee") << bytes;
}

TEST_F(SamplingRun, stopWhileTheDeviceIsGone_endsTheRunWithinASecond) {
  LinkPort();
  Stream(Tilted(0, 0, {0, 0, 50, 0, 0}));
  StartRun();
  ASSERT_TRUE(WaitForEvent("RightDown"));
  Unplug();
  ASSERT_TRUE(WaitForEvent("RightUp", 1, 2s));
  std::this_thread::sleep_for(1500ms);  // in the middle of the waits between attempts
  EXPECT_LT(StopRun(), 1000ms);
  // No stop command: there is no device to take it.
  std::vector<std::string> events;
  for (const auto& e : log_.events())
    if (e.rfind("move ", 0) != 0) events.push_back(e);
  EXPECT_THAT(events,
              ElementsAre("ssss", "RightDown", "RightUp", testing::StartsWith("beep 1500 50 ")));
}

// A pseudo-terminal of the test's own whose glove end reads nothing: the line's output buffer is
// full before the run starts, as when flow control holds the port's output, while the glove's
// packets still come in.
TEST_F(SamplingRun, lineThatTakesNoOutput_stopStillEndsTheRunWithinASecond) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  const int filler = open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(filler, 0);
  termios raw;
  ASSERT_EQ(tcgetattr(filler, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(filler, TCSANOW, &raw), 0);
  const std::vector<std::uint8_t> block(4096, 0x55);
  std::size_t filled = 0;
  for (ssize_t n; (n = write(filler, block.data(), block.size())) > 0;) filled += n;
  ASSERT_EQ(errno, EAGAIN);
  ASSERT_GT(filled, 0u);
  LinkPortTo(slave);

  std::atomic<bool> stop{false};
  std::thread glove([&] {
    const auto packet = sim::PacketBytes(Tilted(45, 0));
    while (!stop) {
      if (write(master, packet.data(), packet.size()) < 0) break;
      std::this_thread::sleep_for(4ms);
    }
  });
  StartRun();
  const bool moved = WaitForEvent("move -5 0", 3);
  const auto took = StopRun();
  stop = true;
  glove.join();
  EXPECT_TRUE(moved);
  EXPECT_LT(took, 1000ms) << "the stop command gives up on the full line";
  EXPECT_THAT(log_.events(), testing::Contains(testing::StartsWith("beep 1500 50 ")));
  EXPECT_TRUE(DeviceIsFree(slave));
  close(filler);
  close(master);
}

// A glove whose feel is fitted moves by the time between packets, read when the run starts: at
// the reach, 1000 pixels a second whatever the packets (4 at 250 a second, where the classic
// rules make 6 of each 60-degree packet); a change to feel.ini during the run changes nothing.
TEST_F(SamplingRun, fittedFeel_readAtTheStart_movesByTime) {
  Feel fitted;
  fitted.way = Feel::Way::kFitted;
  std::string error;
  ASSERT_TRUE(SaveFeel(glove_->id, fitted, error)) << error;
  LinkPort();
  Stream(Tilted(60, 0), 250);
  StartRun();
  std::this_thread::sleep_for(600ms);
  fitted.way = Feel::Way::kClassic;
  ASSERT_TRUE(SaveFeel(glove_->id, fitted, error)) << error;
  std::this_thread::sleep_for(600ms);
  StopRun();

  // After the ten packets that fill the average, the moves add up to the time they took.
  std::vector<int> dx;
  for (const auto& e : log_.events())
    if (e.rfind("move ", 0) == 0) dx.push_back(std::stoi(e.substr(5)));
  ASSERT_GT(dx.size(), 200u);
  long total = 0;
  // (Packets that come in one piece share the time: one moves, the others move nothing.)
  for (std::size_t i = 10; i < dx.size(); ++i) total += dx[i];
  const double perPacket = static_cast<double>(total) / static_cast<double>(dx.size() - 10);
  std::printf("fitted run: %zu packets, %.2f px a packet at 250 packets a second\n", dx.size(),
              perPacket);
  EXPECT_NEAR(perPacket, -4.0, 0.4);
}

}  // namespace

// ---- a paused run --------------------------------------------------------------------------

// The window pauses the run while the left finger holds the button and the hand tilts, the hand
// turns the other way during the pause, and the window resumes and then stops the run.
TEST_F(SamplingRun, pause_releasesTheButton_movesNothing_keepsTheStream_resumeAppliesAgain) {
  LinkPort();
  std::atomic<bool> turned{false};
  stream_ = std::make_unique<sim::GloveStream>(*sim_, 250, [&turned](double) {
    return turned ? Tilted(-45, 0, {60, 0, 0, 0, 0}) : Tilted(45, 0, {60, 0, 0, 0, 0});
  });
  stream_->OnCommand([this](sim::Command c, std::uint64_t) { log_.Add(sim::CommandText(c)); });
  stream_->Start();
  StartRun();
  ASSERT_TRUE(WaitForEvent("LeftDown"));
  ASSERT_TRUE(WaitForEvent("move -5 0", 3));

  worker_->paused = true;
  ASSERT_TRUE(WaitForEvent("LeftUp", 1, 1s)) << "let go of at the pause";
  std::this_thread::sleep_for(100ms);  // a move already on its way when the pause came
  const std::size_t atPause = log_.events().size();
  turned = true;
  std::this_thread::sleep_for(500ms);  // about 125 packets, all taken into the averages
  EXPECT_EQ(log_.events().size(), atPause) << "no rules, no moves, no command while paused";
  EXPECT_TRUE(worker_->running);

  worker_->paused = false;
  ASSERT_TRUE(WaitForEvent("LeftDown", 2, 1s));
  ASSERT_TRUE(WaitForEvent("move 5 0", 3));
  // The averages followed the hand during the pause: the first move after it is the new tilt.
  const auto events = log_.events();
  for (std::size_t i = atPause; i < events.size(); ++i)
    if (events[i].rfind("move ", 0) == 0) {
      EXPECT_EQ(events[i], "move 5 0");
      break;
    }

  worker_->paused = true;  // Stop from a paused run
  ASSERT_TRUE(WaitForEvent("LeftUp", 2, 1s));
  StopRun();
  EXPECT_THAT(CommandsAndButtons(),
              ElementsAre("ssss", "LeftDown", "LeftUp", "LeftDown", "LeftUp", "eeee"));
  EXPECT_EQ(HostBytes(), "sssseeee") << "the stream went on through both pauses";
  EXPECT_EQ(log_.Count("beep 1500 50 closed running"), 1);
}

// The glove fell silent with the left finger bent; the window pauses and then resumes the run
// (each with its wake-up, as the window does). Nothing is pressed again until the glove speaks.
TEST_F(SamplingRun, resumeOnASilentGlove_pressesNothingUntilTheNextPacket) {
  LinkPort();
  StartRun();
  ASSERT_TRUE(sim_->WaitForCommands(1, 5000)) << "ssss";
  const std::vector<std::uint8_t> bent = sim::PacketBytes(Tilted(0, 0, {60, 0, 0, 0, 0}));
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(sim_->Send(bent));
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(WaitForEvent("LeftDown"));
  std::this_thread::sleep_for(300ms);  // into the silent read

  worker_->paused = true;
  worker_->Wake();
  ASSERT_TRUE(WaitForEvent("LeftUp", 1, 1s));
  worker_->paused = false;
  worker_->Wake();
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(log_.Count("LeftDown"), 1) << "no press from the hand of before the pause";

  ASSERT_TRUE(sim_->Send(bent));
  EXPECT_TRUE(WaitForEvent("LeftDown", 2, 2s)) << "the first packet after the resume drives";
  StopRun();
}

// The window is told each change of the run's state by the worker, not by looking on a timer:
// every change comes, and nothing comes with the packets in between.
TEST_F(SamplingRun, stateChanged_toldAtEachChange_andNotWithEveryPacket) {
  struct Case {
    const char* name;
    std::function<void()> change;   // what happens to the streaming glove
    std::function<void()> restore;  // and how it streams again
    const char* during;             // the state told in between
    std::chrono::seconds limit;     // when that must have been told by
  };
  const Case cases[] = {
      {"unplugged and back", [this] { Unplug(); },
       [this] {
         std::string error;
         gone_ = std::move(sim_);
         sim_ = sim::SimGlove::OpenPty(error);
         ASSERT_TRUE(sim_) << error;
         LinkPort();
         const int moves = log_.Count("move -5 -6");
         Stream(Tilted(45, -60));
         ASSERT_TRUE(WaitForEvent("move -5 -6", moves + 50));
       },
       "waiting", 5s},
      // The stream stops; the glove speaks again by itself, without a new "ssss".
      {"falls silent", [this] { stream_.reset(); },
       [this] {
         const std::vector<std::uint8_t> packet = sim::PacketBytes(Tilted(45, -60));
         for (int i = 0; i < 80; ++i) {
           ASSERT_TRUE(sim_->Send(packet));
           std::this_thread::sleep_for(4ms);
         }
       },
       "silent", std::chrono::seconds(SerialLink::kReadTotalMs / 1000 + 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    noteState_ = true;
    told_.Clear();
    std::string error;
    sim_ = sim::SimGlove::OpenPty(error);  // a glove of the case's own
    ASSERT_TRUE(sim_) << error;
    LinkPort();
    Stream(Tilted(45, -60));
    StartRun();
    ASSERT_TRUE(WaitForEvent("move -5 -6", 50)) << "a stream of packets";
    c.change();
    ASSERT_TRUE(WaitUntilTold(c.during, c.limit))
        << testing::PrintToString(ToldChanges()) << testing::PrintToString(log_.events());
    c.restore();
    EXPECT_TRUE(WaitUntilTold("running", 10s)) << testing::PrintToString(ToldChanges());
    glove_->sampling = false;
    worker_->Wake();  // out of a silent read at once, as the window's Stop does
    StopRun();
    EXPECT_THAT(ToldChanges(),
                ElementsAre("not running", "running", c.during, "running", "not running", "ended"));
    EXPECT_LT(told_.events().size(), 12u) << "over more than a hundred packets";
    worker_.reset();
    stream_.reset();
    gone_.reset();
  }
}
