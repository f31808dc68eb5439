// Running a Linux command from a test under Wine: Wine starts a Linux program like a Windows
// one, but hands it no pipes and no process handle to wait on, so the command's output and exit
// status come back through files in /tmp.
#pragma once

#include <string>

namespace wine_test {

// Runs `command` with /bin/sh -c (no double quotes in it) and waits up to `timeoutMs` for it to
// end. False when it did not end in time; otherwise `status` is its exit status and `output`
// what it wrote on standard output and standard error.
bool RunUnixCommand(const std::string& command, int& status, std::string& output,
                    int timeoutMs = 10000);

// The Wine prefix of this run ($WINEPREFIX); empty when it is not set.
std::string WinePrefix();

}  // namespace wine_test
