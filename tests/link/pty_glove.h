// What the link tests share: a simulated glove on a pseudo-terminal, linked as a COM port in a
// config home of the test's own, and ways to see what reached the glove record.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "glove/data_glove.h"
#include "platform/messages.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/script.h"
#include "tools/sim/sim_glove.h"

namespace link_test {

class RecordingMessages : public platform::Messages {
 public:
  void Show(const wxString& text) override { shown.push_back(std::string(text.utf8_str())); }
  std::vector<std::string> shown;
};

// A temporary folder with a config home of its own in it.
struct TestHome {
  testing_support::TempDir temp;
  testing_support::IsolatedHome home{temp.path()};
  // <config folder>/ports/COM<comport> pointing at `target`.
  std::string Link(int comport, const std::string& target) const;
};

// A simulated glove reached as COM<comport>.
class PtyGlove {
 public:
  explicit PtyGlove(int comport = 3);
  sim::SimGlove& sim() { return *sim_; }
  const std::string& slavePath() const { return sim_->devicePath(); }
  TestHome& home() { return home_; }

 private:
  TestHome home_;
  std::unique_ptr<sim::SimGlove> sim_;
};

// Which of `candidates` the last ReadPacket passed to the glove: compares the glove with copies
// of its state before the call that were given each candidate. None, when the samples did not
// move; Other, when something arrived that is none of them.
constexpr int kNone = -1;
constexpr int kOther = -2;
int WhichArrived(const DataGlove& before, const DataGlove& after,
                 const std::vector<sim::Payload>& candidates);

// CPU time of the calling thread.
std::chrono::microseconds ThreadCpuTime();

double SecondsSince(std::chrono::steady_clock::time_point start);

}  // namespace link_test
