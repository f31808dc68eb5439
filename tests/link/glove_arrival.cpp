// What the link tests share on every system: the simulated glove on its port, and which of
// the expected packets, if any, reached a glove record.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "tests/link/pty_glove.h"

namespace link_test {

PtyGlove::PtyGlove(int comport) {
  std::string error;
  sim_ = sim::SimGlove::OpenPty(error);
  if (!sim_) throw std::runtime_error("no pseudo-terminal: " + error);
  if (!sim_->LinkAs(comport, error)) throw std::runtime_error(error);
}

namespace {

bool SameSamples(const DataGlove& a, const DataGlove& b) {
  return std::equal(std::begin(a.fingerHistory), std::end(a.fingerHistory),
                    std::begin(b.fingerHistory)) &&
         std::equal(std::begin(a.axisHistory), std::end(a.axisHistory),
                    std::begin(b.axisHistory)) &&
         std::memcmp(a.flex, b.flex, sizeof a.flex) == 0 &&
         std::memcmp(a.angle, b.angle, sizeof a.angle) == 0 &&
         std::memcmp(a.deviation, b.deviation, sizeof a.deviation) == 0;
}

}  // namespace

int WhichArrived(const DataGlove& before, const DataGlove& after,
                 const std::vector<sim::Payload>& candidates) {
  if (SameSamples(before, after)) return kNone;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    DataGlove expected = before;
    expected.ProcessPacket(candidates[i].data());
    if (SameSamples(expected, after)) return static_cast<int>(i);
  }
  return kOther;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace link_test
