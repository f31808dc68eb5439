// The test main of the set-up window's suite: a virtual X server of the process's own, the
// toolkit started on it once with the program's application object (its OnInit opens no
// window here), failed toolkit assertions as test failures.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "tests/setup_window/setup_env.h"
#include "tests/support/xvfb_server.h"
#include "tools/trevani-setup/setup_app.h"

namespace setup_test {
namespace {

class TestApp : public SetupApp {
 public:
  bool OnInit() override { return true; }
};

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE_AT(file.utf8_str(), line) << "toolkit assertion in " << func.utf8_string() << ": "
                                        << cond.utf8_string() << " " << msg.utf8_string();
}

class SetupEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    server_ = std::make_unique<testing_support::XvfbServer>();
    setenv("DISPLAY", server_->display().c_str(), 1);
    wxSetAssertHandler(&FailOnAssert);
    wxApp::SetInstance(new TestApp);
    static char name[] = "setup_window_test";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    ASSERT_TRUE(wxEntryStart(argc, argv));
    ASSERT_TRUE(wxTheApp->CallOnInit());
  }
  void TearDown() override {
    RunFor(50);
    wxTheApp->OnExit();
    wxEntryCleanup();
    server_.reset();
  }

 private:
  std::unique_ptr<testing_support::XvfbServer> server_;
};

}  // namespace

bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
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
