/*
 * Gives the perf command that samples a process into perf.data, and prints perf's report of that
 * file. Sampling must have ended before PrintProfile() runs, and both must name the same file.
 */
#include "bench/guest/tool_reports.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

std::vector<std::string> ProfileCommand(pid_t pid, const std::string& folder) {
  return {"perf",
          "record",
          "-q",
          "-e",
          "cpu-clock",
          "-F",
          "2000",
          "-o",
          folder + "/perf.data",
          "-p",
          std::to_string(pid)};
}

void PrintProfile(pid_t, const std::string& folder, std::size_t) {
  // The report comes from another process on the same stdout, so text still buffered here has to
  // go out first.
  std::fflush(stdout);
  const std::string report = "perf report -q -i " + folder +
                             "/perf.data --stdio --sort pid,dso,sym --percent-limit 1 2>&1";
  if (std::system(report.c_str()) != 0) std::printf("  (perf report failed)\n");
  std::fflush(stdout);
}

}  // namespace bench
