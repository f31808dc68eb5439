// The test main of the set-up window's suite: a virtual X server of the process's own, the
// toolkit started on it once with the program's application object (its OnInit opens no
// window here), failed toolkit assertions as test failures.
#include <gtest/gtest.h>

#include <functional>

#include "tests/setup_window/setup_env.h"
#include "tests/support/toolkit_on_xvfb.h"
#include "tools/trevani-setup/setup_app.h"

namespace setup_test {
namespace {

class TestApp : public SetupApp {
 public:
  bool OnInit() override { return true; }
};

class SetupEnvironment : public testing::Environment {
 public:
  void SetUp() override { toolkit_.Start(new TestApp, "setup_window_test"); }
  void TearDown() override { toolkit_.Stop(); }

 private:
  testing_support::ToolkitOnXvfb toolkit_;
};

}  // namespace

bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
  return testing_support::RunToolkitUntil(done, timeoutMs);
}

void RunFor(int ms) {
  RunUntil([] { return false; }, ms);
}

}  // namespace setup_test

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new setup_test::SetupEnvironment);
  return RUN_ALL_TESTS();
}
