/*
 * Reads per-thread CPU counters from procfs into a map keyed by thread id, subtracts two such
 * snapshots, and prints the difference per packet. The counters are running totals, so a stretch
 * of time is measured by calling Of before and after it, then Since on the later snapshot.
 */
#include "bench/guest/thread_costs.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace bench {

ThreadCosts ThreadCosts::Of(pid_t pid) {
  ThreadCosts costs;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  // An unreadable task folder, as when the process has gone, gives an empty snapshot, not an
  // error.
  if (!dir) return costs;
  while (dirent* entry = readdir(dir)) {
    const pid_t tid = std::atoi(entry->d_name);
    // "." and ".." convert to 0 and are skipped here.
    if (tid <= 0) continue;
    const std::string task = tasks + "/" + entry->d_name;
    ThreadCost cost;
    std::uint64_t waitedNs = 0;
    std::ifstream stat(task + "/schedstat");
    // A thread can end after its folder was listed; it is then left out.
    if (!(stat >> cost.cpuNs >> waitedNs >> cost.runs)) continue;
    std::ifstream comm(task + "/comm");
    std::getline(comm, cost.name);
    // utime and stime: the 12th and 13th fields after the name, which ends with the last ')'.
    std::ifstream statFile(task + "/stat");
    std::string line;
    std::getline(statFile, line);
    const std::size_t end = line.rfind(')');
    if (end != std::string::npos) {
      std::istringstream fields(line.substr(end + 1));
      std::string skip;
      for (int i = 0; i < 11; ++i) fields >> skip;
      fields >> cost.userTicks >> cost.systemTicks;
    }
    costs.threads_[tid] = cost;
  }
  closedir(dir);
  return costs;
}

ThreadCosts ThreadCosts::Since(const ThreadCosts& earlier) const {
  ThreadCosts spent;
  for (const auto& [tid, now] : threads_) {
    // Starting from the later reading keeps the name, and the full totals of a new thread. Threads
    // that ended since `earlier` don't appear.
    ThreadCost cost = now;
    const auto before = earlier.threads_.find(tid);
    if (before != earlier.threads_.end()) {
      cost.cpuNs -= before->second.cpuNs;
      cost.runs -= before->second.runs;
      cost.userTicks -= before->second.userTicks;
      cost.systemTicks -= before->second.systemTicks;
    }
    spent.threads_[tid] = cost;
  }
  return spent;
}

void ThreadCosts::Print(std::size_t packets) const {
  std::vector<std::pair<pid_t, ThreadCost>> rows(threads_.begin(), threads_.end());
  std::sort(rows.begin(), rows.end(),
            [](const auto& a, const auto& b) { return a.second.cpuNs > b.second.cpuNs; });
  // With no packets the divisor is 1, so the totals are printed. For example, 3,000,000 ns over
  // 100 packets prints 30.0 us.
  const double n = packets ? static_cast<double>(packets) : 1;
  for (const auto& [tid, cost] : rows) {
    const std::uint64_t ticks = cost.userTicks + cost.systemTicks;
    std::printf(
        "  thread %d %-16s CPU per packet %6.1f us, on the CPU %.2f times a packet, %.0f %% of "
        "it in the kernel\n",
        tid, cost.name.c_str(), cost.cpuNs / 1e3 / n, cost.runs / n,
        ticks ? 100.0 * cost.systemTicks / ticks : 0.0);
  }
  std::fflush(stdout);
}

}  // namespace bench
