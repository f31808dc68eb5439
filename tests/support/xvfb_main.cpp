// Test main for suites that need an X server: one Xvfb of the process's own, started only when
// cases are run (not when CTest lists them), with DISPLAY pointing at it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/support/xvfb_server.h"

namespace testing_support {
namespace {

std::unique_ptr<XvfbServer> server;

class XvfbEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    server = std::make_unique<XvfbServer>();
    setenv("DISPLAY", server->display().c_str(), 1);
    // These cases drive the X server, also where the user's session is a Wayland one.
    setenv("TREVANI_DESKTOP", "x11", 1);
  }
  void TearDown() override { server.reset(); }
};

}  // namespace

XvfbServer& TestXServer() { return *server; }

}  // namespace testing_support

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new testing_support::XvfbEnvironment);
  return RUN_ALL_TESTS();
}
