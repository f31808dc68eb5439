/*
 * Counts a process's system calls by thread from strace's records. CallCountCommand() gives the
 * command that writes them; PrintCallCounts(), to be run once strace has finished, reads them back
 * and prints a line for each thread with calls. Both use the file prefix in kRecord, and threads
 * must still exist for their names to be found.
 */
#include "bench/guest/tool_reports.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <vector>

namespace bench {

namespace {

constexpr char kRecord[] = "calls";

// The calls of one record by name. With one record a thread no call is split over two lines
// ("<unfinished ...>" and "resumed"), but for signals and the detach at the end.
std::map<std::string, std::size_t> Count(const std::string& file) {
  std::map<std::string, std::size_t> calls;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t open = line.find('(');
    // A line that begins "read(5," counts under read. A call split in two counts once, at its
    // first half, as the "<..." line that resumes it is skipped.
    if (open == 0 || open == std::string::npos || line.compare(0, 3, "---") == 0 ||
        line.compare(0, 3, "+++") == 0 || line.compare(0, 4, "<...") == 0)
      continue;
    ++calls[line.substr(0, open)];
  }
  return calls;
}

std::string ThreadName(pid_t pid, const std::string& tid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + tid + "/comm");
  std::string name;
  std::getline(in, name);
  return name.empty() ? "(ended)" : name;
}

}  // namespace

std::vector<std::string> CallCountCommand(pid_t pid, const std::string& folder) {
  // With -ff strace adds the thread's id to the -o name, as in calls.1234, and PrintCallCounts()
  // takes the id from there.
  return {"strace", "-qq", "-f", "-ff", "-o", folder + "/" + kRecord, "-p", std::to_string(pid)};
}

void PrintCallCounts(pid_t pid, const std::string& folder, std::size_t packets) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const std::string prefix = std::string(kRecord) + ".";
  // Without packets the divisor is 1, and the figures are plain totals.
  const double n = packets ? static_cast<double>(packets) : 1;
  while (dirent* entry = readdir(dir)) {
    const std::string file = entry->d_name;
    if (file.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string tid = file.substr(prefix.size());
    const std::map<std::string, std::size_t> calls = Count(folder + "/" + file);
    // The count comes first in the pair so that sorting ranks by it; the reversed iterators put
    // the largest in front.
    std::vector<std::pair<std::size_t, std::string>> ranked;
    std::size_t total = 0;
    for (const auto& [name, count] : calls) {
      ranked.emplace_back(count, name);
      total += count;
    }
    if (total == 0) continue;
    std::sort(ranked.rbegin(), ranked.rend());
    std::printf("  thread %s %-16s %.2f calls a packet:", tid.c_str(), ThreadName(pid, tid).c_str(),
                total / n);
    for (std::size_t i = 0; i < ranked.size() && i < 8; ++i)
      std::printf(" %s %.2f", ranked[i].second.c_str(), ranked[i].first / n);
    std::printf("\n");
  }
  closedir(dir);
  std::fflush(stdout);
}

}  // namespace bench
