// What the set-up window's live view costs the processor: `trevani-setup` runs on a virtual X
// server of its own with a simulated glove on a pseudo-terminal streaming at the line's packet
// rate. It prints the program's CPU, as a share of one core, for the window with no glove
// selected, for a glove held still (the same readings in every packet) and for a hand that
// moves all the time.
#include <sys/prctl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "bench/streaming/program_process.h"
#include "glove/project.h"
#include "platform/messages.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_server.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/glove_stream.h"
#include "tools/sim/sim_glove.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kComport = 3;
constexpr double kGloveRate = 100;          // packets a second, as the glove sends them
constexpr double kLineRate = 11520.0 / 20;  // 115200 baud 8N1: the most the line carries
constexpr double kMeasureSeconds = 5;

class NoMessages : public platform::Messages {
 public:
  void Show(const wxString&) override {}
};

std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[256];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Shares of one core over a stretch of time, in per cent.
struct Share {
  double all = 0;     // the program's threads together
  double window = 0;  // the GUI thread alone (the one that draws)
};

Share CoreShare(const bench::ProgramProcess& program, double seconds) {
  const bench::CpuSnapshot before = program.Cpu();
  const Clock::time_point start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const bench::CpuSnapshot after = program.Cpu();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const auto percent = [wall](std::uint64_t ns) { return ns / 1e9 / wall * 100.0; };
  return {percent(after.SpentSince(before)), percent(after.SpentSince(before, program.pid()))};
}

// One run of the program on the glove streaming `rate` packets a second: the window without a
// glove, then the glove held still, then the hand moving. False when the run could not be set up.
bool Measure(const char* programPath, double rate, const testing_support::TempDir& folder) {
  // A glove of its own for each run: a program that a signal ended leaves its terminal in
  // exclusive use.
  std::string error;
  std::unique_ptr<sim::SimGlove> owned = sim::SimGlove::OpenPty(error);
  if (!owned || !owned->LinkAs(kComport, error)) {
    std::fprintf(stderr, "simulated glove: %s\n", error.c_str());
    return false;
  }
  sim::SimGlove& glove = *owned;
  std::atomic<bool> moving{false};
  sim::GloveStream stream(glove, rate, [&](double seconds) {
    sim::RawSample sample;
    sim::SetBend(sample, {20, 10, 10, 10, 10});
    // Still: a slight tilt that never changes. Moving: a slow circle.
    const double turn = moving ? seconds : 0;
    sim::SetTilt(sample, 8 * std::cos(turn), 8 * std::sin(turn));
    return sample;
  });

  bench::ProgramProcess program(programPath, {}, folder.File("stderr"));
  std::string window;
  for (int i = 0; i < 150 && window.empty(); ++i) {
    window = Capture("xdotool search --onlyvisible --pid " + std::to_string(program.pid()) +
                     " --name '^Trevani Glove Set-up$' 2>/dev/null | head -n 1");
    if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (window.empty()) {
    std::fprintf(stderr, "no set-up window\n");
    return false;
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const Share idle = CoreShare(program, kMeasureSeconds);

  // The glove's row: the first of the list near the window's top-left corner. Its selection
  // opens the port, and the glove starts streaming on the "ssss".
  stream.Start();
  for (int y = 40; y <= 110 && !stream.streaming(); y += 6) {
    Capture("xdotool mousemove --sync 60 " + std::to_string(y) + " click 1");
    for (int i = 0; i < 8 && !stream.streaming(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!stream.streaming()) {
    std::fprintf(stderr, "the glove's row could not be selected\n");
    std::ifstream log(folder.File("stderr"));
    std::fprintf(stderr, "%s\n", std::string(std::istreambuf_iterator<char>(log), {}).c_str());
    return false;
  }
  Capture("xdotool mousemove 1200 1000");  // the pointer away from the window
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const Share still = CoreShare(program, kMeasureSeconds);
  moving = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const Share moved = CoreShare(program, kMeasureSeconds);
  const std::uint64_t sent = stream.packetsSent();
  stream.Stop();
  program.End();

  std::printf("trevani-setup's live view, %.0f packets/s, %.0f s each, CPU as %% of one core\n",
              rate, kMeasureSeconds);
  std::printf("                             program  its window's thread\n");
  std::printf("  window, no glove selected: %5.2f %%  %5.2f %%\n", idle.all, idle.window);
  std::printf("  glove held still:          %5.2f %%  %5.2f %%\n", still.all, still.window);
  std::printf("  hand moving:               %5.2f %%  %5.2f %%\n", moved.all, moved.window);
  std::printf("  (%llu packets sent)\n", static_cast<unsigned long long>(sent));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s TREVANI_SETUP\n", argv[0]);
    return 2;
  }
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);  // the glove's packets on time
  const std::unique_ptr<testing_support::XvfbServer> server = testing_support::StartXvfbOrSayWhy();
  if (!server) return 1;
  testing_support::ScopedEnv display("DISPLAY", server->display());
  testing_support::TempDir folder;
  testing_support::IsolatedHome home(folder.path());
  NoMessages messages;
  Project project(messages);
  project.AddGlove("bench glove", kComport, 0);
  if (!project.Save()) {
    std::fprintf(stderr, "cannot write the project\n");
    return 1;
  }
  bool ok = true;
  for (const double rate : {kGloveRate, kLineRate}) ok = Measure(argv[1], rate, folder) && ok;
  return ok ? 0 : 1;
}
