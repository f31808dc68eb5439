// Real injection through the X11 desktop: what one pass of the pointer rules costs on the
// display side. Starts a virtual X server of its own and points DISPLAY at it, so it never moves
// the pointer of the desktop it is run from.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/desktop.h"
#include "pointer/pointer_actions.h"
#include "tests/support/xvfb_server.h"

namespace {

// One relative move: a pointer query (a round trip) and a flushed XTest motion.
void BM_MoveCursorBy(benchmark::State& state) {
  std::unique_ptr<PointerActions> pointer = OpenSystemPointer();
  int step = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pointer->MoveCursorBy(step, -step));
    step = -step;
  }
}
BENCHMARK(BM_MoveCursorBy);

// A press and a release, each with its two screen-saver changes.
void BM_LeftClick(benchmark::State& state) {
  std::unique_ptr<PointerActions> pointer = OpenSystemPointer();
  for (auto _ : state) {
    pointer->LeftDown();
    pointer->LeftUp();
  }
}
BENCHMARK(BM_LeftClick);

// A position read alone: the round trip that every move starts with.
void BM_GetCursorPos(benchmark::State& state) {
  std::unique_ptr<platform::Desktop> desktop = platform::OpenSystemDesktop();
  int x = 0;
  int y = 0;
  for (auto _ : state) benchmark::DoNotOptimize(desktop->GetCursorPos(x, y));
}
BENCHMARK(BM_GetCursorPos);

}  // namespace

int main(int argc, char** argv) {
  const std::unique_ptr<testing_support::XvfbServer> server = testing_support::StartXvfbOrSayWhy();
  if (!server) return 1;
  setenv("DISPLAY", server->display().c_str(), 1);
  std::fprintf(stderr, "virtual X server on %s\n", server->display().c_str());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
