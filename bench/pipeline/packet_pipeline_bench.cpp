// What one packet costs before it reaches the desktop: the glove record's sample processing and
// one pass of the pointer rules, with a sink that injects nothing; the classic rules and, next
// to them, the fitted motion (paced by a packet's time, with the fraction carried).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "glove/data_glove.h"
#include "pointer/feel.h"
#include "pointer/pointer_actions.h"
#include "pointer/pointer_rules.h"

namespace {

using Payload = std::array<std::uint8_t, DataGlove::kPayloadSize>;

// Injects nothing; counts the button events so that the figures show the rules at work.
class NullActions : public PointerActions {
 public:
  int MoveCursorBy(int, int) override { return 1; }
  int LeftDown() override { return Button(); }
  int LeftUp() override { return Button(); }
  int RightDown() override { return Button(); }
  int RightUp() override { return Button(); }
  long buttons = 0;

 private:
  int Button() {
    ++buttons;
    return 0;
  }
};

// Payloads that differ from packet to packet: tilts on both sides of the dead zone and fingers
// on both sides of the thresholds, so the rules press and release now and then.
std::vector<Payload> Payloads() {
  std::vector<Payload> payloads(256);
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (Payload& p : payloads) {
    for (int a = 0; a < 3; ++a) {
      const std::uint16_t word = static_cast<std::uint16_t>(next());
      p[2 * a] = word & 0xFF;
      p[2 * a + 1] = word >> 8;
    }
    for (int f = 0; f < 5; ++f) {
      const std::uint32_t raw = 250 + next() % 300;  // about 24 % to 54 %
      p[6 + 2 * f] = raw & 0xFF;
      p[7 + 2 * f] = (raw >> 8) & 0x03;
    }
    p[16] = static_cast<std::uint8_t>(next());
  }
  return payloads;
}

void BM_ProcessPacket(benchmark::State& state) {
  const std::vector<Payload> payloads = Payloads();
  DataGlove glove;
  std::size_t i = 0;
  for (auto _ : state) {
    glove.ProcessPacket(payloads[i++ % payloads.size()].data());
    benchmark::DoNotOptimize(glove.flex);
    benchmark::DoNotOptimize(glove.angle);
  }
}
BENCHMARK(BM_ProcessPacket);

// 16 gloves, each with its averaging window filled from `payloads`, for the rules to take in turn.
std::vector<DataGlove> FilledGloves(const std::vector<Payload>& payloads) {
  std::vector<DataGlove> gloves(16);
  for (std::size_t g = 0; g < gloves.size(); ++g)
    for (int k = 0; k < DataGlove::kWindow; ++k)
      gloves[g].ProcessPacket(payloads[(g * DataGlove::kWindow + k) % payloads.size()].data());
  return gloves;
}

void BM_ApplyRules(benchmark::State& state) {
  const std::vector<Payload> payloads = Payloads();
  const std::vector<DataGlove> gloves = FilledGloves(payloads);
  NullActions sink;
  PointerRules rules(sink);
  rules.Start();
  std::size_t i = 0;
  for (auto _ : state) {
    rules.Apply(gloves[i++ % gloves.size()]);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ApplyRules);

void BM_PacketThroughRules(benchmark::State& state) {
  const std::vector<Payload> payloads = Payloads();
  DataGlove glove;
  NullActions sink;
  PointerRules rules(sink);
  rules.Start();
  std::size_t i = 0;
  for (auto _ : state) {
    glove.ProcessPacket(payloads[i++ % payloads.size()].data());
    rules.Apply(glove);
    benchmark::ClobberMemory();
  }
  state.counters["buttons"] =
      benchmark::Counter(static_cast<double>(sink.buttons), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PacketThroughRules);

// A hand's fitted feel with a centre off level and reaches that differ, so that every branch of
// the speed is taken by the random tilts.
Feel FittedFeel() {
  Feel feel;
  feel.way = Feel::Way::kFitted;
  feel.centreX = 4;
  feel.centreY = -3;
  feel.reachLeft = 25;
  feel.reachRight = 45;
  feel.curve = 1.7;
  return feel;
}

void BM_ApplyFittedRules(benchmark::State& state) {
  const std::vector<Payload> payloads = Payloads();
  const std::vector<DataGlove> gloves = FilledGloves(payloads);
  NullActions sink;
  PointerRules rules(sink);
  rules.SetFeel(FittedFeel());
  rules.Start();
  std::size_t i = 0;
  for (auto _ : state) {
    rules.Apply(gloves[i++ % gloves.size()], true, 0.01);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ApplyFittedRules);

void BM_PacketThroughFittedRules(benchmark::State& state) {
  const std::vector<Payload> payloads = Payloads();
  DataGlove glove;
  NullActions sink;
  PointerRules rules(sink);
  rules.SetFeel(FittedFeel());
  rules.Start();
  std::size_t i = 0;
  for (auto _ : state) {
    glove.ProcessPacket(payloads[i++ % payloads.size()].data());
    rules.Apply(glove, true, 0.01);
    benchmark::ClobberMemory();
  }
  state.counters["buttons"] =
      benchmark::Counter(static_cast<double>(sink.buttons), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PacketThroughFittedRules);

}  // namespace

BENCHMARK_MAIN();
