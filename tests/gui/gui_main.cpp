#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "app/trevaniapp.h"
#include "tests/gui/gui_env.h"
#include "tests/support/xvfb_server.h"

namespace gui_test {
namespace {

std::mutex logMutex;
std::vector<LogRecord> records;

class RecordingLog : public wxLog {
 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
    std::lock_guard<std::mutex> lock(logMutex);
    records.push_back({level, msg.utf8_string()});
  }
};

// The program's application object, started without its OnInit: no command line is parsed and
// no window opened until a test asks for it.
class TestApp : public TrevaniApp {
 public:
  bool OnInit() override { return true; }
};

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE_AT(file.utf8_str(), line) << "toolkit assertion in " << func.utf8_string() << ": "
                                        << cond.utf8_string() << " " << msg.utf8_string();
}

class GuiEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    server_ = std::make_unique<testing_support::XvfbServer>();
    setenv("DISPLAY", server_->display().c_str(), 1);
    // The window's runs drive this server, also where the user's session is a Wayland one.
    setenv("TREVANI_DESKTOP", "x11", 1);
    wxSetAssertHandler(&FailOnAssert);
    wxApp::SetInstance(new TestApp);
    static char name[] = "main_window_test";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    ASSERT_TRUE(wxEntryStart(argc, argv));
    ASSERT_TRUE(wxTheApp->CallOnInit());
    delete wxLog::SetActiveTarget(new RecordingLog);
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

TrevaniApp& App() { return *static_cast<TrevaniApp*>(wxTheApp); }

std::vector<LogRecord> LoggedRecords() {
  std::lock_guard<std::mutex> lock(logMutex);
  return records;
}

void ClearLog() {
  std::lock_guard<std::mutex> lock(logMutex);
  records.clear();
}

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

}  // namespace gui_test

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new gui_test::GuiEnvironment);
  return RUN_ALL_TESTS();
}
