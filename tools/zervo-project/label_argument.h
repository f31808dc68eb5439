// The label as the user typed it on the command line. Each system has its own source file.
#pragma once

#include <string>

// `given` is the label's argument as main received it; the result is its text in UTF-8 where
// the system hands arguments over in another form (Windows passes them through its ANSI code
// page, which turns a character it lacks into a look-alike or '?'), else `given` itself.
std::string LabelArgument(const std::string& given);
