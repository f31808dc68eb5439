// What two tracing tools, attached to the program for a stretch of time, found: strace's system
// calls of each thread (one record a thread), and perf's samples of where the CPU goes (the
// kernel's own clock, which needs no hardware counters, so it works under emulation too). Each
// command writes into `folder`; it runs until interrupted (SIGINT), and then its report is
// printed. Tracing slows the process down a great deal: what it costs then is not a figure of
// the program.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

std::vector<std::string> CallCountCommand(pid_t pid, const std::string& folder);
// Each thread's calls per packet, the most frequent first.
void PrintCallCounts(pid_t pid, const std::string& folder, std::size_t packets);

std::vector<std::string> ProfileCommand(pid_t pid, const std::string& folder);
// The 40 functions with the most samples, with their threads.
void PrintProfile(pid_t pid, const std::string& folder, std::size_t packets);

}  // namespace bench
