// The cost of the virtual mouse's way to a Wayland client, measured in the kernel guest beside
// the X path in the same boot (the guest runs without hardware help, so only ratios within one
// boot mean much). `trevani --start 1` runs on a simulated glove that streams a tilt course,
// each packet's move noted where it arrives: at a Wayland client (wev, each motion line stamped
// as it comes through a pipe) or at an X client watching the root window. Beside them, a bare
// thread that only reads each packet and writes one event to a uinput device of its own.
//   guest_pointer_bench x11 [OPTIONS]       the program through XTest on DISPLAY
//   guest_pointer_bench wayland [OPTIONS]   the program's virtual mouse, then the bare thread,
//                                           on WAYLAND_DISPLAY
// Options: --packets N, --rate R (packets a second), --untuned A,B (TREVANI_UNTUNED of a run of
// the program; "-" for none; one run each, in one list: --untuned -,1 runs it tuned, then as
// first built), --calls (after the measured stream, a second one with the system calls of each
// of the program's threads counted by strace), --figures FILE (appends the figures' lines).
// Prints CPU per packet (the program's, all threads; the bare thread's own), what each thread of
// the program spent, and the delay from the write of a packet's last byte to its move at the
// client; on Wayland also the program's CPU and delay median over the bare thread's.
#include <fcntl.h>
#include <linux/uinput.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/guest/client_stamper.h"
#include "bench/guest/thread_costs.h"
#include "bench/guest/tool_reports.h"
#include "bench/streaming/program_process.h"
#include "bench/streaming/tilt_course.h"
#include "bench/streaming/x_observer.h"
#include "glove/project.h"
#include "platform/messages.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tools/sim/sim_glove.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kComport = 3;
constexpr int kHalfPeriod = 40;

struct Options {
  std::string path;
  std::size_t packets = 1000;
  double rate = 100;
  std::vector<std::string> untuned{"-"};
  bool calls = false;
  bool profile = false;
  std::string figures;
};

// The environment of one run of the program: its desktop, and the parts put back as first built.
std::vector<std::string> RunEnvironment(const char* desktop, const std::string& untuned) {
  std::vector<std::string> environment{std::string("TREVANI_DESKTOP=") + desktop};
  if (untuned != "-") environment.push_back("TREVANI_UNTUNED=" + untuned);
  return environment;
}

std::string Label(const char* path, const std::string& untuned) {
  return untuned == "-" ? std::string(path)
                        : std::string(path) + " (TREVANI_UNTUNED=" + untuned + ")";
}

class NoMessages : public platform::Messages {
 public:
  void Show(const wxString& text) override {
    std::fprintf(stderr, "message: %s\n", text.utf8_string().c_str());
  }
};

struct Figures {
  double cpuUs = -1;
  double medianUs = -1, p90Us = -1;
  double toDeviceMs = -1;  // from the packet to the kernel's stamp of its event
  std::size_t moving = 0, seen = 0;
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return -1;
  const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()));
  std::nth_element(values.begin(), values.begin() + at, values.end());
  return values[at];
}

// The k-th move seen belongs to the k-th packet that moves the pointer.
void Delays(const std::vector<Clock::time_point>& written, const std::vector<bool>& moves,
            const std::vector<Clock::time_point>& seen, Figures& f) {
  std::vector<double> delays;
  std::size_t k = 0;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (!moves[i]) continue;
    ++f.moving;
    if (k < seen.size() && seen[k] >= written[i])
      delays.push_back(std::chrono::duration<double, std::micro>(seen[k] - written[i]).count());
    ++k;
  }
  f.seen = std::min(seen.size(), f.moving);
  f.medianUs = Percentile(delays, 0.5);
  f.p90Us = Percentile(delays, 0.9);
}

// Each motion belongs to the last packet written before the kernel stamped the device's event
// (the stamp is in whole milliseconds; a packet's move reaches the device well within the 10 ms
// between packets), so that a move lost or merged on the way does not shift the others.
void Delays(const std::vector<Clock::time_point>& written,
            const std::vector<bench::ClientStamper::Motion>& seen, Figures& f) {
  auto ms = [](Clock::time_point t) {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
  };
  std::vector<double> delays, toDevice;
  std::vector<bool> counted(written.size(), false);
  f.moving = written.size();
  for (const bench::ClientStamper::Motion& m : seen) {
    std::size_t i = written.size();
    while (i > 0 && static_cast<std::int32_t>(m.eventMs - ms(written[i - 1])) < 0) --i;
    if (i == 0 || counted[i - 1]) continue;
    counted[i - 1] = true;
    ++f.seen;
    delays.push_back(std::chrono::duration<double, std::micro>(m.seen - written[i - 1]).count());
    toDevice.push_back(1000.0 * static_cast<std::int32_t>(m.eventMs - ms(written[i - 1])));
  }
  f.medianUs = Percentile(delays, 0.5);
  f.p90Us = Percentile(delays, 0.9);
  f.toDeviceMs = Percentile(toDevice, 0.5) / 1000;
}

void Print(const std::string& path, const Options& o, const Figures& f) {
  char line[512];
  int n = std::snprintf(
      line, sizeof line,
      "guest bench, %s: %zu packets at %.0f/s: CPU per packet %.0f us, delay median %.0f us, "
      "p90 %.0f us, %zu of %zu moves seen",
      path.c_str(), o.packets, o.rate, f.cpuUs, f.medianUs, f.p90Us, f.seen, f.moving);
  if (f.toDeviceMs >= 0 && n > 0 && static_cast<std::size_t>(n) < sizeof line)
    std::snprintf(line + n, sizeof line - n, " (at the device after %.0f ms, median)",
                  f.toDeviceMs);
  std::printf("%s\n", line);
  std::fflush(stdout);
  if (!o.figures.empty()) std::ofstream(o.figures, std::ios::app) << line << "\n";
}

void PrintRatio(const std::string& path, const char* floor, const Options& o,
                const Figures& program, const Figures& bare) {
  if (program.cpuUs <= 0 || bare.cpuUs <= 0 || program.medianUs <= 0 || bare.medianUs <= 0) return;
  char line[512];
  std::snprintf(line, sizeof line,
                "guest bench, %s over %s: CPU %.2f times, delay median %.2f times", path.c_str(),
                floor, program.cpuUs / bare.cpuUs, program.medianUs / bare.medianUs);
  std::printf("%s\n", line);
  std::fflush(stdout);
  if (!o.figures.empty()) std::ofstream(o.figures, std::ios::app) << line << "\n";
}

// Sends `packets` at `rate`, noting when each was written.
std::vector<Clock::time_point> Stream(sim::SimGlove& glove, const std::vector<sim::Packet>& packets,
                                      double rate) {
  std::vector<Clock::time_point> written(packets.size());
  const auto period = std::chrono::nanoseconds(static_cast<long long>(1e9 / rate));
  auto next = Clock::now();
  for (std::size_t i = 0; i < packets.size(); ++i) {
    std::this_thread::sleep_until(next);
    next += period;
    glove.Send(packets[i].data(), packets[i].size());
    written[i] = Clock::now();
  }
  return written;
}

// The program on a glove of its own, its run started from the command line.
class ProgramRun {
 public:
  explicit ProgramRun(const std::vector<std::string>& environment) {
    std::ofstream(home_.home() + "/.asoundrc") << "pcm.!default { type null }\n";
    std::string error;
    glove_ = sim::SimGlove::OpenPty(error);
    if (!glove_ || !glove_->LinkAs(kComport, error)) {
      std::fprintf(stderr, "simulated glove: %s\n", error.c_str());
      glove_.reset();
      return;
    }
    NoMessages messages;
    {
      Project project(messages);
      project.AddGlove("bench glove", kComport, 0);
      project.Save();
    }
    Project loaded(messages);
    loaded.Load();
    if (loaded.gloves.size() != 1) {
      glove_.reset();
      return;
    }
    model_ = loaded.gloves[0];
    program_ = std::make_unique<bench::ProgramProcess>(TREVANI_PROGRAM, environment,
                                                       folder_.File("stderr"),
                                                       std::vector<std::string>{"--start", "1"});
    if (!glove_->WaitForCommands(1, 120000)) {
      std::fprintf(stderr, "the program did not start its run\n");
      glove_.reset();
    }
  }
  bool ok() const { return glove_ != nullptr; }
  sim::SimGlove& glove() { return *glove_; }
  bench::ProgramProcess& program() { return *program_; }
  const DataGlove& model() const { return model_; }

 private:
  testing_support::TempDir folder_;
  testing_support::IsolatedHome home_{folder_.path()};
  std::unique_ptr<sim::SimGlove> glove_;
  std::unique_ptr<bench::ProgramProcess> program_;
  DataGlove model_;
};

void Settle(sim::SimGlove& glove) {
  std::vector<sim::Packet> level(20, bench::LevelPacket());
  Stream(glove, level, 100);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
}

// What a tool attached to the program finds over a second stream of the same packets, under
// the heading `what`.
using ToolCommand = std::vector<std::string> (*)(pid_t, const std::string&);
using ToolReport = void (*)(pid_t, const std::string&, std::size_t);
void Watch(ProgramRun& run, const std::vector<sim::Packet>& packets, double rate, const char* what,
           ToolCommand command, ToolReport report) {
  testing_support::TempDir folder;
  const pid_t pid = run.program().pid();
  std::unique_ptr<testing_support::ChildProcess> tool;
  try {
    tool = std::make_unique<testing_support::ChildProcess>(command(pid, folder.path()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", what, e.what());
    return;
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));  // attaching is slow under emulation
  Stream(run.glove(), packets, rate);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  tool->Kill(SIGINT);  // the tool finishes its record
  std::printf("  %s, over another %zu packets:\n", what, packets.size());
  std::fflush(stdout);
  report(pid, folder.path(), packets.size());
}

void Diagnose(const Options& o, ProgramRun& run, const std::vector<sim::Packet>& packets) {
  if (o.calls)
    Watch(run, packets, o.rate, "the system calls of each thread (strace)", bench::CallCountCommand,
          bench::PrintCallCounts);
  if (o.profile)
    Watch(run, packets, o.rate, "where the program's CPU goes (perf)", bench::ProfileCommand,
          bench::PrintProfile);
}

int X11(const Options& o, const std::string& untuned) {
  const char* display = std::getenv("DISPLAY");
  if (!display) return std::fprintf(stderr, "no DISPLAY\n"), 1;
  bench::MotionStamper stamper(display);
  bench::XControl control(display);
  ProgramRun run(RunEnvironment("x11", untuned));
  if (!run.ok()) return 1;
  control.MovePointer(control.width() / 2, control.height() / 2);
  const bench::Course course =
      bench::ZigZag(run.model(), 0, o.packets, {control.width() / 2, control.height() / 2},
                    control.width(), control.height(), kHalfPeriod);
  Settle(run.glove());
  stamper.Start(course.moving);
  const bench::CpuSnapshot before = run.program().Cpu();
  const bench::ThreadCosts threadsBefore = bench::ThreadCosts::Of(run.program().pid());
  const auto written = Stream(run.glove(), course.packets, o.rate);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const bench::CpuSnapshot after = run.program().Cpu();
  const bench::ThreadCosts threads =
      bench::ThreadCosts::Of(run.program().pid()).Since(threadsBefore);
  std::vector<Clock::time_point> seen;
  for (const bench::Motion& m : stamper.Stop()) seen.push_back(m.seen);
  Figures f;
  f.cpuUs = after.SpentSince(before) / 1e3 / o.packets;
  Delays(written, course.moves, seen, f);
  Print(Label("the program, XTest into the X server", untuned), o, f);
  threads.Print(o.packets);
  Diagnose(o, run, course.packets);
  return f.seen > 0 ? 0 : 1;
}

std::vector<bench::ClientStamper::Motion> Since(bench::ClientStamper& client, std::size_t from) {
  std::vector<bench::ClientStamper::Motion> all = client.Motions();
  return {all.begin() + std::min(from, all.size()), all.end()};
}

int ProgramOnWayland(const Options& o, const std::string& untuned, Figures& f) {
  ProgramRun run(RunEnvironment("uinput", untuned));
  if (!run.ok()) return 1;
  bench::ClientStamper client;
  if (!client.ok() || !client.AwaitPointer(30000))
    return std::fprintf(stderr, "the client's seat has no pointer\n"), 1;
  // A first move brings the pointer into the client's surface.
  const bench::Course course =
      bench::ZigZag(run.model(), 0, o.packets, {640, 360}, 1280, 720, kHalfPeriod);
  Stream(run.glove(), std::vector<sim::Packet>(course.packets.begin(), course.packets.begin() + 20),
         100);
  Settle(run.glove());
  const std::size_t from = client.Motions().size();
  const bench::CpuSnapshot before = run.program().Cpu();
  const bench::ThreadCosts threadsBefore = bench::ThreadCosts::Of(run.program().pid());
  const auto written = Stream(run.glove(), course.packets, o.rate);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const bench::CpuSnapshot after = run.program().Cpu();
  const bench::ThreadCosts threads =
      bench::ThreadCosts::Of(run.program().pid()).Since(threadsBefore);
  f.cpuUs = after.SpentSince(before) / 1e3 / o.packets;
  Delays(written, Since(client, from), f);
  f.moving = course.moving;
  Print(Label("the program, its virtual mouse into the compositor", untuned), o, f);
  threads.Print(o.packets);
  Diagnose(o, run, course.packets);
  return f.seen > 0 ? 0 : 1;
}

double ThreadCpuMicroseconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

int OpenBareMouse() {
  const int fd = open("/dev/uinput", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  uinput_setup setup;
  std::memset(&setup, 0, sizeof setup);
  setup.id.bustype = BUS_VIRTUAL;
  std::strncpy(setup.name, "bench pointer", UINPUT_MAX_NAME_SIZE - 1);
  if (ioctl(fd, UI_SET_EVBIT, EV_KEY) != 0 || ioctl(fd, UI_SET_KEYBIT, BTN_LEFT) != 0 ||
      ioctl(fd, UI_SET_EVBIT, EV_REL) != 0 || ioctl(fd, UI_SET_RELBIT, REL_X) != 0 ||
      ioctl(fd, UI_SET_RELBIT, REL_Y) != 0 || ioctl(fd, UI_DEV_SETUP, &setup) != 0 ||
      ioctl(fd, UI_DEV_CREATE) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Waits in poll(), takes each packet with read() and moves by one step to and fro; its own CPU
// per packet. No allocation: it also runs in a child forked from this threaded process.
double ReadAndMove(int fd, int mouse, std::size_t packets) {
  const double start = ThreadCpuMicroseconds();
  std::size_t bytes = 0, whole = 0;
  std::uint8_t buffer[512];
  int step = 1;
  while (bytes < packets * sim::kPacketSize) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, 2000) <= 0) break;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes += static_cast<std::size_t>(n);
    if (bytes / sim::kPacketSize == whole) continue;
    whole = bytes / sim::kPacketSize;
    input_event events[2];
    std::memset(events, 0, sizeof events);
    events[0].type = EV_REL;
    events[0].code = REL_X;
    events[0].value = step;
    events[1].type = EV_SYN;
    events[1].code = SYN_REPORT;
    step = -step;
    if (write(mouse, events, sizeof events) != sizeof events) break;
  }
  return (ThreadCpuMicroseconds() - start) / packets;
}

// The reader as a thread of this process, which also writes the glove's packets (a switch
// between the two keeps the address space), or as a process of its own, as the program is.
class BareReader {
 public:
  BareReader(bool ownProcess, int fd, int mouse, std::size_t packets) {
    if (!ownProcess) {
      thread_ =
          std::thread([this, fd, mouse, packets] { spent_ = ReadAndMove(fd, mouse, packets); });
      return;
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(fds[0]);
      const double spent = ReadAndMove(fd, mouse, packets);
      const ssize_t ignored = write(fds[1], &spent, sizeof spent);
      static_cast<void>(ignored);
      _exit(0);
    }
    close(fds[1]);
    result_ = fds[0];
  }
  // Once the reader has taken all its packets: its CPU per packet, -1 when it did not run.
  double Join() {
    if (thread_.joinable()) thread_.join();
    if (child_ > 0) {
      double spent = -1;
      if (read(result_, &spent, sizeof spent) == sizeof spent) spent_ = spent;
      waitpid(child_, nullptr, 0);
      child_ = -1;
    }
    if (result_ >= 0) close(result_);
    result_ = -1;
    return spent_;
  }
  ~BareReader() { Join(); }

 private:
  std::thread thread_;
  pid_t child_ = -1;
  int result_ = -1;
  double spent_ = -1;
};

// A bare reader on a glove of its own: the port raw, as the program sets it.
int BareOnWayland(const Options& o, bool ownProcess, Figures& f) {
  const int mouse = OpenBareMouse();
  if (mouse < 0) return std::fprintf(stderr, "no uinput device\n"), 1;
  std::string error;
  std::unique_ptr<sim::SimGlove> glove = sim::SimGlove::OpenPty(error);
  if (!glove) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
  const int fd = open(glove->devicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return 1;
  termios line;
  if (tcgetattr(fd, &line) == 0) {
    cfmakeraw(&line);
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &line);
  }
  bench::ClientStamper client;
  if (!client.ok() || !client.AwaitPointer(30000))
    return std::fprintf(stderr, "the client's seat has no pointer\n"), 1;

  const sim::Packet level = bench::LevelPacket();
  {
    BareReader warm(ownProcess, fd, mouse, 20);
    Stream(*glove, std::vector<sim::Packet>(20, level), 100);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const std::size_t from = client.Motions().size();
  BareReader measured(ownProcess, fd, mouse, o.packets);
  const auto written = Stream(*glove, std::vector<sim::Packet>(o.packets, level), o.rate);
  f.cpuUs = measured.Join();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Delays(written, Since(client, from), f);
  Print(ownProcess ? "a bare reader in a process of its own, one uinput event a packet into the "
                     "compositor"
                   : "a bare thread beside the glove's writer, one uinput event a packet into the "
                     "compositor",
        o, f);
  close(fd);
  close(mouse);
  return f.seen > 0 ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: guest_pointer_bench x11|wayland [--packets N] [--rate R] "
               "[--untuned A,B] [--calls] [--profile] [--figures FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--packets" && i + 1 < argc) {
      o.packets = std::strtoul(argv[++i], nullptr, 10);
    } else if (arg == "--rate" && i + 1 < argc) {
      o.rate = std::strtod(argv[++i], nullptr);
    } else if (arg == "--untuned" && i + 1 < argc) {
      o.untuned.clear();
      std::istringstream names(argv[++i]);
      std::string name;
      while (std::getline(names, name, ',')) o.untuned.push_back(name);
    } else if (arg == "--calls") {
      o.calls = true;
    } else if (arg == "--profile") {
      o.profile = true;
    } else if (arg == "--figures" && i + 1 < argc) {
      o.figures = argv[++i];
    } else if (o.path.empty() && (arg == "x11" || arg == "wayland")) {
      o.path = arg;
    } else {
      return Usage();
    }
  }
  if (o.untuned.empty()) return Usage();
  int status = 0;
  if (o.path == "x11") {
    for (const std::string& untuned : o.untuned) status |= X11(o, untuned);
    return status;
  }
  if (o.path != "wayland") return Usage();
  // Each run of the program, then the bare thread once, on the same compositor and client.
  std::vector<Figures> program(o.untuned.size());
  for (std::size_t i = 0; i < o.untuned.size(); ++i)
    status |= ProgramOnWayland(o, o.untuned[i], program[i]);
  Figures bare, beside;
  status |= BareOnWayland(o, true, bare);
  status |= BareOnWayland(o, false, beside);
  for (std::size_t i = 0; i < o.untuned.size(); ++i) {
    PrintRatio(Label("the program's virtual mouse", o.untuned[i]), "the bare reader", o, program[i],
               bare);
    PrintRatio(Label("the program's virtual mouse", o.untuned[i]),
               "the bare thread beside the writer", o, program[i], beside);
  }
  return status;
}
