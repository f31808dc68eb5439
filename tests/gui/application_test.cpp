// The application object in-process: its command-line description, what it does with the
// parsed switches (the -e box, the verbose note) and its start-up.
#include "app/trevaniapp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/cmdline.h>
#include <wx/frame.h>

#include <string>
#include <vector>

#include "tests/gui/expect_box.h"
#include "tests/gui/gui_env.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using gui_test::Box;
using gui_test::ExpectBox;
using testing::ElementsAre;
using testing::IsEmpty;

const char kNote[] = "Commandline has been parsed. -e was not found.";

struct Parsed {
  bool result = false;
  Box box;
  std::vector<std::string> notes;  // what the log took at the information level
};

// The description the program builds, given `args`, then OnCmdLineParsed as the toolkit calls
// it after a parse without errors.
Parsed ParseAndHandle(const std::vector<std::string>& args) {
  std::vector<std::string> words{"trevani"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  wxCmdLineParser parser(static_cast<int>(words.size()), argv.data());
  gui_test::App().OnInitCmdLine(parser);
  EXPECT_EQ(parser.Parse(false), 0);

  gui_test::ClearLog();
  Parsed parsed;
  wxTEST_DIALOG(parsed.result = gui_test::App().OnCmdLineParsed(parser),
                ExpectBox(parsed.box).Optional());
  for (const auto& record : gui_test::LoggedRecords())
    if (record.level == wxLOG_Info) parsed.notes.push_back(record.text);
  wxLog::SetVerbose(false);  // --verbose turned it on for the process
  return parsed;
}

TEST(Application, description_standardOptionsThenExample) {
  wxCmdLineParser parser;
  gui_test::App().OnInitCmdLine(parser);
  const wxString usage = parser.GetUsageString();
  EXPECT_THAT(usage.utf8_string(), testing::HasSubstr("[-h] [--verbose] [-e]"));
  EXPECT_THAT(usage.utf8_string(),
              testing::HasSubstr("-e, --example\texample command line option"));
}

TEST(Application, exampleSwitch_showsItsBox_andEndsTheProgram) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-e"}, {"--example"}, {"--verbose", "-e"}, {"-e", "--verbose"}}) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const Parsed parsed = ParseAndHandle(args);
    EXPECT_FALSE(parsed.result);
    EXPECT_EQ(parsed.box.shown, 1);
    EXPECT_EQ(parsed.box.caption, "Example command line option");
    EXPECT_EQ(parsed.box.text,
              "You have specified -e on the commmand line. The application will exit now.");
    // Style 0: the toolkit adds its OK button and its information icon, and nothing else.
    EXPECT_EQ(parsed.box.style, wxOK | wxICON_INFORMATION);
    EXPECT_THAT(parsed.notes, IsEmpty());
  }
}

TEST(Application, withoutExample_notesTheParseOnlyWhenVerbose) {
  const Parsed quiet = ParseAndHandle({});
  EXPECT_TRUE(quiet.result);
  EXPECT_EQ(quiet.box.shown, 0);
  EXPECT_THAT(quiet.notes, IsEmpty());

  const Parsed verbose = ParseAndHandle({"--verbose"});
  EXPECT_TRUE(verbose.result);
  EXPECT_EQ(verbose.box.shown, 0);
  EXPECT_THAT(verbose.notes, ElementsAre(kNote));
}

// The switches of hands-free use: what the parsed command line asks of the session's program.
TEST(Application, handsFreeSwitches_giveTheCommand_andShowNothing) {
  using platform::Remote;
  struct Case {
    std::vector<std::string> args;
    Remote what;
    std::int32_t glove;
  };
  const Case cases[] = {{{}, Remote::Raise, 0},
                        {{"--verbose"}, Remote::Raise, 0},
                        {{"--start", "3"}, Remote::Start, 3},
                        {{"--start=12"}, Remote::Start, 12},
                        {{"--glove", "2"}, Remote::Select, 2},
                        {{"--start", "-1"}, Remote::Start, -1},
                        {{"--stop"}, Remote::Stop, 0},
                        {{"--pause"}, Remote::Pause, 0},
                        {{"--resume"}, Remote::Resume, 0},
                        {{"--toggle"}, Remote::Toggle, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no switch" : c.args[0]);
    const Parsed parsed = ParseAndHandle(c.args);
    EXPECT_TRUE(parsed.result);
    EXPECT_EQ(parsed.box.shown, 0);
    EXPECT_EQ(gui_test::App().command().what, c.what);
    EXPECT_EQ(gui_test::App().command().gloveId, c.glove);
  }
  // -e still wins; the usage text names every switch, the toolkit's two and -e first.
  EXPECT_FALSE(ParseAndHandle({"-e", "--toggle"}).result);
  wxCmdLineParser parser;
  gui_test::App().OnInitCmdLine(parser);
  EXPECT_THAT(parser.GetUsageString().utf8_string(),
              testing::HasSubstr("[-h] [--verbose] [-e] [--start <num>] [--glove <num>] [--stop] "
                                 "[--pause] [--resume] [--toggle] [--version]\n"));
}

TEST(Application, onInit_setsIdentity_opensTheMainWindow) {
  testing_support::TempDir folder;
  testing_support::IsolatedHome home(folder.path());
  // No session bus: the user's own, with a program of its own, would take the start instead.
  testing_support::ScopedEnv noBus;
  noBus.Unset("DBUS_SESSION_BUS_ADDRESS");
  noBus.Unset("XDG_RUNTIME_DIR");
  TrevaniApp& app = gui_test::App();
  ASSERT_TRUE(app.TrevaniApp::OnInit());
  EXPECT_EQ(app.GetVendorName(), "'Your company name'");
  EXPECT_EQ(app.GetAppName(), "'Your application name'");

  auto* frame = dynamic_cast<wxFrame*>(app.GetTopWindow());
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(frame->GetTitle(), "Zervo 2.0 - Trevani");
  frame->Destroy();
  gui_test::RunUntil([&app] { return app.GetTopWindow() == nullptr; });
}

}  // namespace
