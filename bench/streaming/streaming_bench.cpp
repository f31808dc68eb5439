// Whole emulation runs of the program, measured from outside: `trevani` runs on a virtual X
// server of its own with a simulated glove on a pseudo-terminal; the benchmark selects the glove
// and clicks Start as a user would, streams a tilt course at the line's full packet rate and as
// fast as the pseudo-terminal carries it, and notes when each packet's move reaches the X server
// through a client of its own. It prints, for the path as first built and the tuned one (each
// part alone, too), the program's CPU per packet, the delay from a packet's last byte to its
// pointer move, the packets whose move never came, what a silent and an unplugged glove cost,
// and how long Stop takes. A burst mode sends the packets as a USB adapter with its latency timer
// hands them over, several in one piece, and adds what the X server spends on them.
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/streaming/bare_reader.h"
#include "bench/streaming/program_process.h"
#include "bench/streaming/tilt_course.h"
#include "bench/streaming/x_observer.h"
#include "glove/project.h"
#include "platform/messages.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_server.h"
#include "tools/sim/sim_glove.h"

namespace {

using bench::Clock;
using Nanoseconds = std::chrono::nanoseconds;

constexpr int kComport = 3;
constexpr double kLineRate = 11520.0 / 20;  // 115200 baud 8N1: 576 packets a second
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1200;
constexpr int kSettlePackets = 20;
constexpr int kHalfPeriod = 40;
constexpr bench::Point kCourseStart{1700, 700};
const char* const kTitle = "Zervo 2.0 - Trevani";

struct Options {
  std::size_t packets = 3000;
  std::size_t fastPackets = 20000;
  int runs = 3;
  double idleSeconds = 3;
  std::size_t burstPackets = 1800;
  int burst = 9;           // packets in one piece
  int burstPeriodMs = 16;  // an adapter's default latency timer
  std::vector<std::string> configs = {"untuned",    "read-ahead",  "relative", "xlib-flush",
                                      "per-packet", "timer-state", "tuned"};
  std::string program = TREVANI_PROGRAM;
};

// The value of TREVANI_UNTUNED for each way of running the program.
std::optional<std::string> UntunedValue(const std::string& config) {
  if (config == "untuned") return std::string("1");
  if (config == "read-ahead") return std::string("desktop,state");  // only the serial part tuned
  if (config == "relative") return std::string("serial,state");     // only the desktop part tuned
  if (config == "xlib-flush") return std::string("xlib");    // all but the move sent via Xlib
  if (config == "per-packet") return std::string("burst");   // all but the flush per burst
  if (config == "timer-state") return std::string("state");  // all but the state told by events
  return std::nullopt;
}

void Usage() {
  std::fprintf(stderr,
               "usage: streaming_bench [--packets N] [--fast-packets N] [--runs N]\n"
               "                       [--idle-seconds S] [--configs a,b,...] [--program PATH]\n"
               "                       [--burst-packets N] [--burst N] [--burst-period-ms MS]\n"
               "configs: untuned, read-ahead, relative, xlib-flush, per-packet, timer-state, "
               "tuned\n");
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (arg == "--packets") {
      o.packets = std::strtoull(value, nullptr, 10);
    } else if (arg == "--fast-packets") {
      o.fastPackets = std::strtoull(value, nullptr, 10);
    } else if (arg == "--runs") {
      o.runs = std::atoi(value);
    } else if (arg == "--idle-seconds") {
      o.idleSeconds = std::atof(value);
    } else if (arg == "--burst-packets") {
      o.burstPackets = std::strtoull(value, nullptr, 10);
    } else if (arg == "--burst") {
      o.burst = std::max(1, std::atoi(value));
    } else if (arg == "--burst-period-ms") {
      o.burstPeriodMs = std::max(1, std::atoi(value));
    } else if (arg == "--program") {
      o.program = value;
    } else if (arg == "--configs") {
      o.configs.clear();
      std::istringstream names(value);
      std::string name;
      while (std::getline(names, name, ','))
        if (!name.empty()) o.configs.push_back(name);
      for (const std::string& c : o.configs)
        if (c != "tuned" && !UntunedValue(c)) return false;
    } else {
      return false;
    }
  }
  return o.packets > 0 && o.runs > 0 && !o.configs.empty();
}

class NoMessages : public platform::Messages {
 public:
  void Show(const wxString& text) override {
    std::fprintf(stderr, "project: %s\n", text.utf8_str().data());
  }
};

double Micro(Nanoseconds ns) { return std::chrono::duration<double, std::micro>(ns).count(); }

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t i = std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()));
  return values[i];
}

double Median(std::vector<double> values) { return Percentile(std::move(values), 0.5); }

// One course streamed: what the program made of it.
struct StreamResult {
  std::size_t packets = 0;
  std::size_t moving = 0;  // packets whose move the rules predict
  std::size_t lost = 0;    // of those, moves that never came
  std::size_t strays = 0;  // moves that belong to no packet
  double rate = 0;         // packets a second, first write to last move
  double processUs = 0;    // CPU a packet: the whole program, its worker, its GUI thread
  double workerUs = 0;
  double guiUs = 0;
  double delayP50 = 0;  // microseconds from a packet's last byte to its move
  double delayP99 = 0;
  double delayMax = 0;
  std::size_t unsent = 0;   // packets the line did not take within a second (the program stalled)
  bool endReached = false;  // the pointer ended where the rules put it after the last packet
  // In burst mode: microseconds from a burst's last byte to the move of its last moving packet,
  // and the X server's CPU a packet and wake-ups a burst.
  double burstDelayP50 = 0;
  double burstDelayP99 = 0;
  double serverUs = 0;
  double serverWakeups = 0;
};

// What the X server has spent: CPU from its /proc/<pid>/stat, and the times it went to sleep
// and was woken again (its voluntary context switches).
struct ServerSnapshot {
  double cpuUs = 0;
  long long wakeups = 0;
};

ServerSnapshot ReadServer(pid_t pid) {
  ServerSnapshot s;
  std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stoll(field);
  s.cpuUs = ticks * 1e6 / sysconf(_SC_CLK_TCK);
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) s.wakeups = std::stoll(line.substr(24));
  return s;
}

struct ConfigResult {
  std::string config;
  StreamResult full, fast, burst;
  double silentUsPerSecond = 0;  // CPU of the whole program with a silent glove
  double unpluggedUsPerSecond = 0;
  double stopStreamingMs = 0;  // Stop click to the worker's end
  double stopSilentMs = 0;
  double stopUnpluggedMs = 0;
  bool ok = false;
  std::string failure;
};

// Pairs each predicted move with the first later motion at the same place, in order.
void Match(const bench::Course& course, const std::vector<Clock::time_point>& written,
           const std::vector<bench::Motion>& motions, StreamResult& r,
           std::vector<double>* delayOf = nullptr) {
  if (delayOf) delayOf->assign(course.packets.size(), -1);
  std::vector<std::size_t> expected;
  for (std::size_t i = 0; i < course.packets.size(); ++i)
    if (course.moves[i]) expected.push_back(i);
  std::vector<double> delays;
  std::size_t next = 0;
  for (const bench::Motion& m : motions) {
    bool matched = false;
    for (std::size_t k = next; k < expected.size() && k < next + 64; ++k) {
      const bench::Point& at = course.after[expected[k]];
      if (at.x != m.x || at.y != m.y) continue;
      delays.push_back(Micro(m.seen - written[expected[k]]));
      if (delayOf) (*delayOf)[expected[k]] = delays.back();
      r.lost += k - next;
      next = k + 1;
      matched = true;
      break;
    }
    if (!matched) ++r.strays;
  }
  r.lost += expected.size() - next;
  r.moving = expected.size();
  r.delayP50 = Median(delays);
  r.delayP99 = Percentile(delays, 0.99);
  r.delayMax = delays.empty() ? 0 : *std::max_element(delays.begin(), delays.end());
}

class Bench {
 public:
  Bench(const Options& options, testing_support::XvfbServer& server)
      : options_(options),
        server_(server),
        control_(server.display()),
        stamper_(server.display()) {}

  ConfigResult Run(const std::string& config);
  // The machine's floor (see bare_reader.h); with `move`, also the delay to the move's report.
  bench::BareFigures Floor(std::size_t packets, bool move);

 private:
  bool StartProgram(const std::string& config, ConfigResult& r);
  bool StartRun(ConfigResult& r);
  // `burst` packets in one write every `burstPeriodMs`, or one at a time at `rate` (0: as fast as
  // the line takes them).
  StreamResult Stream(const bench::Course& course, double rate, int burst = 1,
                      int burstPeriodMs = 0);
  double StopLatencyMs();
  double IdleUsPerSecond();
  void SendLevel(int count);

  const Options& options_;
  testing_support::XvfbServer& server_;
  bench::XControl control_;
  bench::MotionStamper stamper_;
  std::unique_ptr<testing_support::TempDir> folder_;
  std::unique_ptr<testing_support::IsolatedHome> home_;
  std::unique_ptr<sim::SimGlove> glove_;
  std::unique_ptr<bench::ProgramProcess> program_;
  DataGlove model_;
  bench::Geometry frame_;
  pid_t worker_ = 0;
};

bool Bench::StartProgram(const std::string& config, ConfigResult& r) {
  program_.reset();
  glove_.reset();
  home_.reset();
  folder_ = std::make_unique<testing_support::TempDir>();
  home_ = std::make_unique<testing_support::IsolatedHome>(folder_->path());
  // ALSA's default device takes the tones and plays nothing.
  std::ofstream(home_->home() + "/.asoundrc") << "pcm.!default { type null }\n";
  std::string error;
  glove_ = sim::SimGlove::OpenPty(error);
  if (!glove_ || !glove_->LinkAs(kComport, error)) {
    r.failure = "simulated glove: " + error;
    return false;
  }
  NoMessages messages;
  {
    Project project(messages);
    project.AddGlove("bench glove", kComport, 0);
    if (!project.Save()) {
      r.failure = "cannot write the project";
      return false;
    }
  }
  Project loaded(messages);
  loaded.Load();
  if (loaded.gloves.size() != 1) {
    r.failure = "project not read back";
    return false;
  }
  model_ = loaded.gloves[0];

  std::vector<std::string> environment;
  if (const auto value = UntunedValue(config)) environment.push_back("TREVANI_UNTUNED=" + *value);
  program_ = std::make_unique<bench::ProgramProcess>(options_.program, environment,
                                                     folder_->File("stderr"));
  const unsigned long frame = control_.FindWindow(program_->pid(), kTitle, 15000);
  if (!frame) {
    r.failure = "no main window from " + options_.program;
    return false;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  frame_ = control_.GeometryOf(frame);
  // The list's first row; the window has no decorations without a window manager.
  control_.Click(frame_.x + 30, frame_.y + 36);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return true;
}

// The window's buttons sit above its status line, which is 22 pixels high at 100 %.
constexpr int kStatusLine = 22;

// Clicks Start and waits for the glove's "ssss"; notes the worker thread.
bool Bench::StartRun(ConfigResult& r) {
  // The "eeee" of the run before, if there was one, is taken in first.
  glove_->Receive(100);
  const std::size_t commandsBefore = glove_->commands().size();
  control_.Click(frame_.x + frame_.width / 2, frame_.y + frame_.height - kStatusLine - 35);
  if (!glove_->WaitForCommands(commandsBefore + 1, 5000) ||
      glove_->commands().back() != sim::Command::Start) {
    std::ifstream err(folder_->File("stderr"));
    std::stringstream text;
    text << err.rdbuf();
    r.failure = "the run did not start (window at " + std::to_string(frame_.x) + "," +
                std::to_string(frame_.y) + " " + std::to_string(frame_.width) + "x" +
                std::to_string(frame_.height) + "); program said: " + text.str();
    return false;
  }
  worker_ = 0;
  for (pid_t tid : program_->ProgramThreads())
    if (tid != program_->pid()) worker_ = tid;
  if (!worker_) {
    r.failure = "no worker thread";
    return false;
  }
  return true;
}

bench::BareFigures Bench::Floor(std::size_t packets, bool move) {
  if (!move) return bench::BareReader(packets, kLineRate, false);
  control_.MovePointer(kCourseStart.x, kCourseStart.y);
  stamper_.Start(packets);
  bench::BareFigures figures = bench::BareReader(packets, kLineRate, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::vector<bench::Motion> motions = stamper_.Stop();
  // The server reports every move, in order.
  if (figures.cpuUs >= 0 && motions.size() == figures.moves.size()) {
    std::vector<double> delays;
    for (std::size_t i = 0; i < motions.size(); ++i)
      delays.push_back(Micro(motions[i].seen - figures.written[figures.moves[i]]));
    figures.moveMedianUs = Median(delays);
  } else {
    std::fprintf(stderr, "floor: %zu moves reported of %zu\n", motions.size(),
                 figures.moves.size());
  }
  return figures;
}

void Bench::SendLevel(int count) {
  const sim::Packet level = bench::LevelPacket();
  for (int i = 0; i < count; ++i) {
    glove_->Send(level.data(), level.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

StreamResult Bench::Stream(const bench::Course& course, double rate, int burst, int burstPeriodMs) {
  StreamResult r;
  r.packets = course.packets.size();
  std::vector<Clock::time_point> written(course.packets.size());
  control_.MovePointer(kCourseStart.x, kCourseStart.y);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stamper_.Start(course.packets.size());

  const bench::CpuSnapshot before = program_->Cpu();
  const ServerSnapshot serverBefore = ReadServer(server_.pid());
  const Nanoseconds period(burst > 1  ? static_cast<long long>(burstPeriodMs) * 1000000
                           : rate > 0 ? static_cast<long long>(1e9 / rate)
                                      : 0);
  const Clock::time_point first = Clock::now();
  Clock::time_point next = first;
  std::vector<std::uint8_t> piece;
  for (std::size_t i = 0; i < course.packets.size(); i += burst) {
    if (period.count() > 0) {
      std::this_thread::sleep_until(next);
      next += period;
    }
    const std::size_t end = std::min(course.packets.size(), i + burst);
    piece.clear();
    for (std::size_t k = i; k < end; ++k)
      piece.insert(piece.end(), course.packets[k].begin(), course.packets[k].end());
    if (!glove_->Send(piece.data(), piece.size())) r.unsent += end - i;
    const Clock::time_point sent = Clock::now();
    for (std::size_t k = i; k < end; ++k) written[k] = sent;
  }
  // The last move shows that the worker has taken every packet in.
  const bench::Point last = course.after.back();
  const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(20);
  bench::Point at{-1, -1};
  while (Clock::now() < giveUp) {
    control_.PointerAt(at.x, at.y);
    if (at == last) break;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  r.endReached = at == last;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const bench::CpuSnapshot after = program_->Cpu();
  const ServerSnapshot serverAfter = ReadServer(server_.pid());
  const std::vector<bench::Motion> motions = stamper_.Stop();

  const double packets = static_cast<double>(course.packets.size());
  r.processUs = after.SpentSince(before) / 1e3 / packets;
  r.workerUs = after.SpentSince(before, worker_) / 1e3 / packets;
  r.guiUs = after.SpentSince(before, program_->pid()) / 1e3 / packets;
  const Clock::time_point end = motions.empty() ? Clock::now() : motions.back().seen;
  r.rate = packets / std::chrono::duration<double>(end - first).count();
  std::vector<double> delayOf;
  Match(course, written, motions, r, &delayOf);
  r.serverUs = (serverAfter.cpuUs - serverBefore.cpuUs) / packets;
  if (burst > 1) {
    std::vector<double> lastOfBurst;
    for (std::size_t i = 0; i < course.packets.size(); i += burst) {
      const std::size_t end = std::min(course.packets.size(), i + burst);
      for (std::size_t k = end; k-- > i;)
        if (course.moves[k]) {
          if (delayOf[k] >= 0) lastOfBurst.push_back(delayOf[k]);
          break;
        }
    }
    r.burstDelayP50 = Median(lastOfBurst);
    r.burstDelayP99 = Percentile(lastOfBurst, 0.99);
    const double bursts = (packets + burst - 1) / burst;
    r.serverWakeups = (serverAfter.wakeups - serverBefore.wakeups) / bursts;
  } else {
    r.serverWakeups = (serverAfter.wakeups - serverBefore.wakeups) / packets;
  }
  if (const char* dump = std::getenv("STREAMING_BENCH_DUMP")) {
    // The first moves expected and seen, for finding out why they differ.
    std::ofstream out(dump, std::ios::app);
    out << "course of " << course.packets.size() << " at " << rate << "/s, ended at " << at.x << ","
        << at.y << "\n";
    for (std::size_t i = 0, n = 0; i < course.packets.size() && n < 30; ++i)
      if (course.moves[i])
        out << "expected " << i << ": " << course.after[i].x << "," << course.after[i].y << "\n",
            ++n;
    for (std::size_t i = 0; i < motions.size() && i < 30; ++i)
      out << "seen " << motions[i].x << "," << motions[i].y << "\n";
  }
  return r;
}

// Clicks Stop and waits for the worker thread to end.
double Bench::StopLatencyMs() {
  const pid_t worker = worker_;
  control_.Click(frame_.x + frame_.width / 2, frame_.y + frame_.height - kStatusLine - 14);
  const Clock::time_point clicked = Clock::now();
  while (program_->ThreadAlive(worker) && Clock::now() - clicked < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  return std::chrono::duration<double, std::milli>(Clock::now() - clicked).count();
}

// The whole program's CPU while nothing comes, per second.
double Bench::IdleUsPerSecond() {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const bench::CpuSnapshot before = program_->Cpu();
  const Clock::time_point start = Clock::now();
  std::this_thread::sleep_for(Nanoseconds(static_cast<long long>(options_.idleSeconds * 1e9)));
  const bench::CpuSnapshot after = program_->Cpu();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return after.SpentSince(before) / 1e3 / seconds;
}

ConfigResult Bench::Run(const std::string& config) {
  ConfigResult r;
  r.config = config;
  if (!StartProgram(config, r)) return r;
  if (!StartRun(r)) return r;
  // The glove's averaging window filled with a level hand: the course starts from rest.
  SendLevel(kSettlePackets);
  const bench::Course full = bench::ZigZag(model_, 0, options_.packets, kCourseStart, kScreenWidth,
                                           kScreenHeight, kHalfPeriod);
  if (full.buttonActions != 0 || full.low.x <= frame_.x + frame_.width || full.low.y < 0 ||
      full.high.y >= kScreenHeight) {
    r.failure = "the course leaves its area";
    return r;
  }
  r.full = Stream(full, kLineRate);
  SendLevel(kSettlePackets);
  const bench::Course fast = bench::ZigZag(model_, 0, options_.fastPackets, kCourseStart,
                                           kScreenWidth, kScreenHeight, kHalfPeriod);
  if (options_.fastPackets > 0) r.fast = Stream(fast, 0);
  if (options_.burstPackets > 0) {
    SendLevel(kSettlePackets);
    const bench::Course bursts = bench::ZigZag(model_, 0, options_.burstPackets, kCourseStart,
                                               kScreenWidth, kScreenHeight, kHalfPeriod);
    r.burst = Stream(bursts, 0, options_.burst, options_.burstPeriodMs);
  }

  // Stop while the glove streams a level hand at the line rate.
  std::atomic<bool> streaming{true};
  std::thread level([&] {
    const sim::Packet packet = bench::LevelPacket();
    Clock::time_point next = Clock::now();
    while (streaming) {
      glove_->TrySend(packet.data(), packet.size());
      next += Nanoseconds(static_cast<long long>(1e9 / kLineRate));
      std::this_thread::sleep_until(next);
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  r.stopStreamingMs = StopLatencyMs();
  streaming = false;
  level.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // A silent glove: it took "ssss" and sends nothing.
  if (!StartRun(r)) return r;
  r.silentUsPerSecond = IdleUsPerSecond();
  r.stopSilentMs = StopLatencyMs();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // An unplugged glove: the line hangs up in the middle of a run.
  if (!StartRun(r)) return r;
  SendLevel(5);
  glove_->Vanish();
  r.unpluggedUsPerSecond = IdleUsPerSecond();
  r.stopUnpluggedMs = StopLatencyMs();
  program_->End();
  r.ok = true;
  return r;
}

void PrintStreamHeader() {
  std::printf("%-10s %-5s %4s %8s %8s %7s %7s %7s %8s %8s %9s %6s %6s\n", "config", "rate", "run",
              "packets", "pkt/s", "CPU/pkt", "worker", "GUI", "delay50", "delay99", "delaymax",
              "lost", "stray");
  std::printf("%-10s %-5s %4s %8s %8s %7s %7s %7s %8s %8s %9s %6s %6s\n", "", "", "", "", "", "us",
              "us", "us", "us", "us", "us", "", "");
}

void PrintStream(const std::string& config, const char* rate, const std::string& run,
                 const StreamResult& s) {
  std::printf("%-10s %-5s %4s %8zu %8.0f %7.2f %7.2f %7.2f %8.0f %8.0f %9.0f %6zu %6zu %4s\n",
              config.c_str(), rate, run.c_str(), s.packets, s.rate, s.processUs, s.workerUs,
              s.guiUs, s.delayP50, s.delayP99, s.delayMax, s.lost, s.strays,
              s.endReached ? "ok" : "OFF");
  if (s.unsent > 0)
    std::printf(
        "  (%zu packets not taken by the line within a second: the program stalled, so "
        "every later move is off)\n",
        s.unsent);
}

// The median of each figure over the runs, with the spread (lowest-highest) of CPU and delay.
void PrintSummary(const std::string& config, const char* rate,
                  const std::vector<const StreamResult*>& runs) {
  auto figure = [&](auto get) {
    std::vector<double> v;
    for (const StreamResult* s : runs) v.push_back(get(*s));
    std::sort(v.begin(), v.end());
    return std::array<double, 3>{Median(v), v.front(), v.back()};
  };
  const auto cpu = figure([](const StreamResult& s) { return s.processUs; });
  const auto p50 = figure([](const StreamResult& s) { return s.delayP50; });
  const auto p99 = figure([](const StreamResult& s) { return s.delayP99; });
  const auto pps = figure([](const StreamResult& s) { return s.rate; });
  std::size_t lost = 0, packets = 0;
  for (const StreamResult* s : runs) {
    lost += s->lost;
    packets += s->packets;
  }
  std::printf(
      "%-10s %-5s %8.0f  CPU %6.2f us/pkt (%.2f-%.2f)  delay p50 %5.0f us (%.0f-%.0f)  "
      "p99 %6.0f us (%.0f-%.0f)  lost %zu of %zu\n",
      config.c_str(), rate, pps[0], cpu[0], cpu[1], cpu[2], p50[0], p50[1], p50[2], p99[0], p99[1],
      p99[2], lost, packets);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    Usage();
    return 2;
  }
  unsetenv("TREVANI_UNTUNED");
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);  // the glove's packets on time
  const std::unique_ptr<testing_support::XvfbServer> server =
      testing_support::StartXvfbOrSayWhy(kScreenWidth, kScreenHeight);
  if (!server) return 1;
  setenv("DISPLAY", server->display().c_str(), 1);
  std::fprintf(stderr,
               "virtual X server on %s; %zu packets at %.0f/s, %zu as fast as possible, "
               "%d run(s)\n",
               server->display().c_str(), options.packets, kLineRate, options.fastPackets,
               options.runs);

  std::vector<ConfigResult> results;
  std::vector<bench::BareFigures> bare, bareMove;
  try {
    Bench bench(options, *server);
    for (int run = 0; run < options.runs; ++run) {
      // Alternate the order, so that a slow stretch of a shared machine hits every config.
      std::vector<std::string> order = options.configs;
      if (run % 2 == 1) std::reverse(order.begin(), order.end());
      for (const std::string& config : order) {
        std::fprintf(stderr, "run %d: %s\n", run + 1, config.c_str());
        if (config == order.front()) {
          const std::size_t packets = std::min<std::size_t>(options.packets, 3000);
          bare.push_back(bench.Floor(packets, false));
          bareMove.push_back(bench.Floor(packets, true));
        }
        results.push_back(bench.Run(config));
        if (!results.back().ok)
          std::fprintf(stderr, "  failed: %s\n", results.back().failure.c_str());
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }

  std::printf(
      "\nEach run: %zu packets at the line rate (full), %zu as fast as the line takes "
      "them (fast).\nCPU per packet: the whole program (all threads), its worker and "
      "its GUI thread.\nDelay: the glove's write of a packet's last byte to the move "
      "seen by another X client.\n\n",
      options.packets, options.fastPackets);
  PrintStreamHeader();
  for (std::size_t i = 0; i < results.size(); ++i) {
    const ConfigResult& r = results[i];
    if (!r.ok) continue;
    const std::string run = std::to_string(i / options.configs.size() + 1);
    PrintStream(r.config, "full", run, r.full);
    if (options.fastPackets > 0) PrintStream(r.config, "fast", run, r.fast);
  }
  if (options.burstPackets > 0) {
    std::printf(
        "\nBursts: %zu packets, %d in one piece every %d ms, as a USB adapter with its latency "
        "timer\nhands them over. Delay: a burst's last byte to the move of its last packet. X "
        "server: its\nCPU a packet (/proc/<pid>/stat) and its wake-ups a burst.\n\n",
        options.burstPackets, options.burst, options.burstPeriodMs);
    std::printf("%-10s %4s %8s %8s %8s %9s %8s %8s %6s\n", "config", "run", "CPU/pkt", "X CPU",
                "X wakes", "delay50", "delay99", "pkt/s", "lost");
    std::printf("%-10s %4s %8s %8s %8s %9s %8s %8s %6s\n", "", "", "us", "us/pkt", "/burst", "us",
                "us", "", "");
    for (std::size_t i = 0; i < results.size(); ++i) {
      const ConfigResult& r = results[i];
      if (!r.ok) continue;
      std::printf("%-10s %4zu %8.2f %8.2f %8.2f %9.0f %8.0f %8.0f %6zu %4s\n", r.config.c_str(),
                  i / options.configs.size() + 1, r.burst.processUs, r.burst.serverUs,
                  r.burst.serverWakeups, r.burst.burstDelayP50, r.burst.burstDelayP99, r.burst.rate,
                  r.burst.lost, r.burst.endReached ? "ok" : "OFF");
    }
  }
  std::printf("\n%-10s %4s %14s %14s %11s %11s %11s\n", "config", "run", "silent CPU",
              "unplugged CPU", "Stop (data)", "Stop (none)", "Stop (gone)");
  std::printf("%-10s %4s %14s %14s %11s %11s %11s\n", "", "", "us/s", "us/s", "ms", "ms", "ms");
  for (std::size_t i = 0; i < results.size(); ++i) {
    const ConfigResult& r = results[i];
    if (!r.ok) continue;
    std::printf("%-10s %4zu %14.1f %14.1f %11.1f %11.1f %11.1f\n", r.config.c_str(),
                i / options.configs.size() + 1, r.silentUsPerSecond, r.unpluggedUsPerSecond,
                r.stopStreamingMs, r.stopSilentMs, r.stopUnpluggedMs);
  }
  std::printf(
      "\nThis machine's floor at the line rate, a thread of its own that does the least:\n");
  std::printf("  poll() and read() a packet:             CPU");
  for (const bench::BareFigures& f : bare) std::printf(" %6.2f", f.cpuUs);
  std::printf(" us/packet; write to read (median)");
  for (const bench::BareFigures& f : bare) std::printf(" %4.0f", f.wakeMedianUs);
  std::printf(" us\n  the same and one XTest move (XCB) each: CPU");
  for (const bench::BareFigures& f : bareMove) std::printf(" %6.2f", f.cpuUs);
  std::printf(" us/packet; write to the move's report (median)");
  for (const bench::BareFigures& f : bareMove) std::printf(" %4.0f", f.moveMedianUs);
  std::printf(" us\n");
  std::printf("\nMedians over %d run(s) (lowest-highest):\n", options.runs);
  int failed = 0;
  for (const std::string& config : options.configs) {
    std::vector<const StreamResult*> full, fast;
    for (const ConfigResult& r : results) {
      if (r.config != config) continue;
      if (!r.ok) {
        ++failed;
        continue;
      }
      full.push_back(&r.full);
      fast.push_back(&r.fast);
    }
    if (full.empty()) continue;
    PrintSummary(config, "full", full);
    if (options.fastPackets > 0) PrintSummary(config, "fast", fast);
  }
  return failed == 0 ? 0 : 1;
}
