// trevani's command line: its switches, and the answers that need no display (--help and
// --version are answered before the toolkit opens one).
#pragma once

#include <wx/cmdline.h>

#include <optional>

// Adds the program's own switches, after the toolkit's standard ones (-h/--help, --verbose).
void DescribeCommandLine(wxCmdLineParser& parser);

// With -h, --help or --version among the arguments: the usage text (and any error before it) or
// the version, and the exit status (255 for help and for an error, 0 for the version). Nothing
// for any other command line, which the window's program then parses.
std::optional<int> AnswerWithoutDisplay(int argc, char** argv);
