// The toolkit for the in-process window suites, on the display the process already has: the
// toolkit started once with the suite's application object, failed toolkit assertions as test
// failures, and a loop that lets the toolkit run until a condition holds.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#ifdef _WIN32
#include <wx/msw/wrapwin.h>
#endif

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace testing_support {

inline void FailOnToolkitAssert(const wxString& file, int line, const wxString& func,
                                const wxString& cond, const wxString& msg) {
  ADD_FAILURE_AT(file.utf8_str(), line) << "toolkit assertion in " << func.utf8_string() << ": "
                                        << cond.utf8_string() << " " << msg.utf8_string();
}

// Lets the toolkit run (window events, queued calls, idle work such as deferred deletion) until
// `done` holds or `timeoutMs` has passed; returns `done()`.
inline bool RunToolkitUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
#ifdef _WIN32
    // The toolkit's yield leaves timer messages waiting here (seen under Wine), and the windows'
    // timers drive the live views: a plain message loop takes them first.
    {
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
#endif
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

class ToolkitInProcess {
 public:
  // Starts the toolkit with `app` (which it takes over) as the process `name`, calling the
  // app's OnInit.
  void Start(wxApp* app, const std::string& name) {
    wxSetAssertHandler(&FailOnToolkitAssert);
    wxApp::SetInstance(app);
    // The toolkit keeps argv for the whole run.
    name_ = name;
    argv_[0] = &name_[0];
    argv_[1] = nullptr;
    int argc = 1;
    ASSERT_TRUE(wxEntryStart(argc, argv_));
    ASSERT_TRUE(wxTheApp->CallOnInit());
  }

  // Lets queued work finish, then ends the toolkit.
  void Stop() {
    RunToolkitUntil([] { return false; }, 50);
    wxTheApp->OnExit();
    wxEntryCleanup();
  }

 private:
  std::string name_;
  char* argv_[2] = {nullptr, nullptr};
};

}  // namespace testing_support
