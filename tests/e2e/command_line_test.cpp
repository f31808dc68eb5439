// The installed program's command line, from outside: which windows and boxes it opens, what
// it prints on standard error, and how it ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/session.h"
#include "trevani_version.h"

namespace {

using testing::HasSubstr;
using testing::Not;

const char kUsage[] =
    "Usage: trevani [-h] [--verbose] [-e] [--start <num>] [--glove <num>] [--stop] [--pause] "
    "[--resume] [--toggle] [--version]\n"
    "  -h, --help   \tshow this help message\n"
    "  --verbose    \tgenerate verbose log messages\n"
    "  -e, --example\texample command line option\n"
    "  --start=<num>\tselect the glove with that id and start its run\n"
    "  --glove=<num>\tselect the glove with that id\n"
    "  --stop       \tstop the running program's run\n"
    "  --pause      \tpause the running program's run\n"
    "  --resume     \tresume the running program's paused run\n"
    "  --toggle     \tpause, resume or start the running program's run\n"
    "  --version    \tprint the version and exit\n";

const char kInformation[] = "^'Your application name' Information$";

class CommandLine : public testing::Test {
 protected:
  // Closes the main window as a window manager would; the program then ends normally.
  void CloseFrame() {
    session_.x().SendDeleteWindow(session_.Frame());
    EXPECT_EQ(session_.program().Wait(10000), 0) << session_.program().Stderr();
  }

  e2e::Session session_;
};

TEST_F(CommandLine, noArguments_opensTheWindow_showsNoBox) {
  session_.WriteProject({{"glove", 0, 3}});
  session_.Start();
  ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // time for a box to come up
  EXPECT_EQ(session_.WindowsNamed(".*", 0).size(), 1u);
  const e2e::Geometry g = session_.GeometryOf(session_.Frame());
  EXPECT_GT(g.width, 0);
  EXPECT_GT(g.height, 50);
  CloseFrame();
}

// The note goes to standard error with the program's name: no box waits for a click.
TEST_F(CommandLine, verbose_writesTheNoteOnStandardError_showsNoBox) {
  session_.Start({"--verbose"});
  ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // time for a box to come up
  EXPECT_TRUE(session_.WindowsNamed(kInformation, 0).empty());
  EXPECT_EQ(session_.WindowsNamed(".*", 0).size(), 1u);
  EXPECT_THAT(session_.program().Stderr(),
              HasSubstr("trevani: Commandline has been parsed. -e was not found.\n"));
  CloseFrame();
}

// Help and the version need no display: on a console or over ssh neither DISPLAY nor
// WAYLAND_DISPLAY is set.
TEST_F(CommandLine, helpAndVersion_withoutADisplay) {
  struct Case {
    const char* args;
    std::string output;  // standard output and error together
    int status;
  };
  const Case cases[] = {
      {"--help", kUsage, 255},
      {"-h", kUsage, 255},
      {"--version", "trevani " TREVANI_VERSION "\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string said =
        e2e::Capture("env -u DISPLAY -u WAYLAND_DISPLAY " + e2e::InstalledProgram("trevani") + " " +
                     c.args + " 2>&1; echo \"status $?\"");
    EXPECT_EQ(said, c.output + "status " + std::to_string(c.status) + "\n");
  }
}

// -e shows its box instead of the window and ends the program once the box is closed; with
// --verbose no note is logged.
class ExampleSwitch : public CommandLine,
                      public testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(ExampleSwitch, showsItsBoxThenExits) {
  session_.Start(GetParam());
  const auto boxes = session_.WindowsNamed("^Example command line option$");
  ASSERT_EQ(boxes.size(), 1u) << session_.program().Stderr();
  EXPECT_TRUE(session_.WindowsNamed("^Zervo 2.0 - Trevani$", 0).empty());
  EXPECT_TRUE(session_.WindowsNamed(kInformation, 0).empty());
  EXPECT_TRUE(session_.program().Running());
  session_.PressReturn(boxes[0]);
  EXPECT_EQ(session_.program().Wait(5000), 255);
  EXPECT_TRUE(session_.WindowsNamed("^Zervo 2.0 - Trevani$", 0).empty());
}

INSTANTIATE_TEST_SUITE_P(CommandLine, ExampleSwitch,
                         testing::Values(std::vector<std::string>{"-e"},
                                         std::vector<std::string>{"--example"},
                                         std::vector<std::string>{"--verbose", "-e"}),
                         [](const testing::TestParamInfo<std::vector<std::string>>& info) {
                           std::string name;
                           for (const std::string& a : info.param)
                             for (char c : a)
                               if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

// Help and parse errors: the usage text (after the error) on standard error, exit code 255, no
// window at all.
struct Refused {
  std::vector<std::string> args;
  std::string error;  // the line before the usage; empty for a help request
  std::string name;   // of the case
};

void PrintTo(const Refused& r, std::ostream* os) {
  for (const std::string& a : r.args) *os << a << " ";
}

class RefusedCommandLine : public CommandLine, public testing::WithParamInterface<Refused> {};

TEST_P(RefusedCommandLine, printsUsage_exits) {
  session_.Start(GetParam().args);
  EXPECT_EQ(session_.program().Wait(10000), 255);
  const std::string expected = GetParam().error.empty() ? "" : GetParam().error + "\n";
  EXPECT_THAT(session_.program().Stderr(), HasSubstr(expected + kUsage));
  EXPECT_THAT(session_.program().Stderr(), Not(HasSubstr("Commandline has been parsed")));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, RefusedCommandLine,
    testing::Values(Refused{{"--help"}, "", "help"}, Refused{{"-h"}, "", "h"},
                    Refused{{"--bogus"}, "Unknown long option 'bogus'", "unknownLongOption"},
                    Refused{{"-x"}, "Unknown option 'x'", "unknownShortOption"},
                    Refused{{"extra"}, "Unexpected parameter 'extra'", "positionalArgument"},
                    // The slash form of Windows is no option here.
                    Refused{{"/e"}, "Unexpected parameter '/e'", "slashE"},
                    Refused{{"-e", "extra"}, "Unexpected parameter 'extra'", "exampleAndExtra"}),
    [](const testing::TestParamInfo<Refused>& info) { return info.param.name; });

}  // namespace
