// What each thread of a process spends while packets stream: its time on the CPU and how often
// it was put on the CPU (each a wake-up, but for a thread that uses up its slice), from
// /proc/<pid>/task/<tid>/schedstat, by the thread's name.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

namespace bench {

struct ThreadCost {
  std::string name;
  std::uint64_t cpuNs = 0;
  std::uint64_t runs = 0;
  std::uint64_t userTicks = 0, systemTicks = 0;  // the kernel's split of it, in clock ticks
};

class ThreadCosts {
 public:
  // Each live thread of `pid` now.
  static ThreadCosts Of(pid_t pid);
  // What each thread alive now spent since `earlier` (all of it for a thread that is new).
  ThreadCosts Since(const ThreadCosts& earlier) const;
  // One line a thread, dearest first: CPU and runs per packet, and the share in the kernel.
  void Print(std::size_t packets) const;

 private:
  std::map<pid_t, ThreadCost> threads_;
};

}  // namespace bench
