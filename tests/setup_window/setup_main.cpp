// The test main of the set-up window's suites: the toolkit started once with the program's
// application object (its OnInit opens no window here), failed toolkit assertions as test
// failures. On Linux on a virtual X server of the process's own; under Wine on Wine's display,
// with standard output in binary mode so that the test list CTest reads has no carriage returns.
#include <gtest/gtest.h>

#include <functional>

#include "tests/setup_window/setup_env.h"
#include "tools/trevani-setup/setup_app.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "tests/support/toolkit_in_process.h"
#else
#include "tests/support/toolkit_on_xvfb.h"
#endif

namespace setup_test {
namespace {

#ifdef _WIN32
using SuiteToolkit = testing_support::ToolkitInProcess;
#else
using SuiteToolkit = testing_support::ToolkitOnXvfb;
#endif

class TestApp : public SetupApp {
 public:
  bool OnInit() override { return true; }
};

class SetupEnvironment : public testing::Environment {
 public:
  void SetUp() override { toolkit_.Start(new TestApp, "setup_window_test"); }
  void TearDown() override { toolkit_.Stop(); }

 private:
  SuiteToolkit toolkit_;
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
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new setup_test::SetupEnvironment);
  return RUN_ALL_TESTS();
}
