/*
 * Scans the raw arguments for a help or version request and, only when one is there, brings up a
 * console-only toolkit to parse the line and print the reply. Any other command line costs just
 * the scan and leaves the toolkit untouched. One switch table serves the parser here and whoever
 * calls DescribeCommandLine.
 */
#include "app/command_line.h"

#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <cstring>

#include "platform/toolkit_output.h"
#include "trevani_version.h"

namespace {

// SetDesc reads rows until wxCMD_LINE_NONE, so new switches go above that last row.
const wxCmdLineEntryDesc kCommandLine[] = {
    {wxCMD_LINE_SWITCH, "e", "example", "example command line option", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "start", "select the glove with that id and start its run",
     wxCMD_LINE_VAL_NUMBER, 0},
    {wxCMD_LINE_OPTION, nullptr, "glove", "select the glove with that id", wxCMD_LINE_VAL_NUMBER,
     0},
    {wxCMD_LINE_SWITCH, nullptr, "stop", "stop the running program's run", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, nullptr, "pause", "pause the running program's run", wxCMD_LINE_VAL_NONE,
     0},
    {wxCMD_LINE_SWITCH, nullptr, "resume", "resume the running program's paused run",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, nullptr, "toggle", "pause, resume or start the running program's run",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, nullptr, "version", "print the version and exit", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

bool AsksForHelpOrVersion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // What follows "--" is a parameter, not a switch: `trevani -- --help` gives false.
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0 ||
        std::strcmp(argv[i], "--version") == 0)
      return true;
  }
  return false;
}

}  // namespace

void DescribeCommandLine(wxCmdLineParser& parser) { parser.SetDesc(kCommandLine); }

std::optional<int> AnswerWithoutDisplay(int argc, char** argv) {
  if (!AsksForHelpOrVersion(argc, argv)) return std::nullopt;
  // A console application object in place of the window's: the toolkit's strings and its
  // parser, no display.
  wxApp::SetInstance(new wxAppConsole);
  // Needs the instance set above: without one, the initializer would create the registered
  // application class itself.
  wxInitializer base(argc, argv);
  if (!base.IsOk()) {
    std::fputs("trevani: cannot initialise the toolkit\n", stderr);
    return 1;
  }
  platform::SendToolkitTextsToTheConsole();
  wxCmdLineParser parser(argc, argv);
  wxAppConsole::GetInstance()->OnInitCmdLine(
      parser);  // the standard switches, as the window's program has them
  DescribeCommandLine(parser);
  // Parse gives -1 for help and a positive count for errors, so `--help --version` shows the usage
  // and returns 255.
  if (parser.Parse(true) != 0) return 255;  // help asked for, or an error: the usage was shown
  std::printf("trevani %s\n", TREVANI_VERSION);
  return 0;
}
