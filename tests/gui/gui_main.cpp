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
#include "tests/support/toolkit_on_xvfb.h"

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

class GuiEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // The window's runs drive this server, also where the user's session is a Wayland one.
    setenv("TREVANI_DESKTOP", "x11", 1);
    toolkit_.Start(new TestApp, "main_window_test");
    delete wxLog::SetActiveTarget(new RecordingLog);
  }
  void TearDown() override { toolkit_.Stop(); }

 private:
  testing_support::ToolkitOnXvfb toolkit_;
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
  return testing_support::RunToolkitUntil(done, timeoutMs);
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
