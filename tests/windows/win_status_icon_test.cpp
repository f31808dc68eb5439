// The status icon in Wine's notification area, in-process: made with the program's pictures,
// it takes each state's look in turn and goes again without a toolkit error.
#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/log.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/status_pictures.h"
#include "platform/status_icon.h"
#include "tests/support/toolkit_in_process.h"

namespace {

class QuietApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Counts the toolkit's errors instead of showing them in a box.
class ErrorCount : public wxLog {
 public:
  int errors = 0;

 protected:
  void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override {
    if (level <= wxLOG_Error) ++errors;
  }
};

platform::StatusLook LookOf(StatusKind kind, const std::string& text) {
  platform::StatusLook look;
  look.name = StatusPictureName(kind);
  look.picture = StatusPicture(kind);
  look.text = text;
  look.pauseLabel = kind == StatusKind::Paused ? "Resume" : "Pause";
  look.canPause = true;
  look.canStop = kind != StatusKind::Idle;
  return look;
}

TEST(WineStatusIcon, madeInTheNotificationArea_takesEachLook_goesWithoutError) {
  auto* log = new ErrorCount;
  delete wxLog::SetActiveTarget(log);
  struct Case {
    StatusKind kind;
    const char* text;
  };
  const Case cases[] = {
      {StatusKind::Running, "Trevani: Running glove 1 on COM3"},
      {StatusKind::Paused, "Trevani: Paused: glove 1 on COM3"},
      {StatusKind::Waiting, "Trevani: Waiting for the glove on COM3"},
      {StatusKind::Scrolling, "Trevani: Running glove 1 on COM3: scrolling"},
      {StatusKind::DragHeld, "Trevani: Running glove 1 on COM3: a drag held"},
      {StatusKind::Idle, "Trevani: No run"},
  };
  std::unique_ptr<platform::StatusIcon> icon =
      platform::MakeStatusIcon(LookOf(StatusKind::Idle, "Trevani: No run"), {});
  ASSERT_NE(icon, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const platform::StatusLook look = LookOf(c.kind, c.text);
    EXPECT_EQ(look.picture.GetWidth(), 32);
    EXPECT_TRUE(look.picture.HasAlpha());
    EXPECT_TRUE(icon->Show(look));
    testing_support::RunToolkitUntil([] { return false; }, 50);
  }
  icon.reset();
  testing_support::RunToolkitUntil([] { return false; }, 100);
  EXPECT_EQ(log->errors, 0);
  delete wxLog::SetActiveTarget(nullptr);
}

// The toolkit for the cases, not for the listing of them.
class ToolkitEnvironment : public testing::Environment {
 public:
  void SetUp() override { toolkit_.Start(new QuietApp, "win_status_icon_test"); }
  void TearDown() override { toolkit_.Stop(); }

 private:
  testing_support::ToolkitInProcess toolkit_;
};

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // the test list that CTest reads: no carriage returns
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new ToolkitEnvironment);
  return RUN_ALL_TESTS();
}
