// Where a running process spends its CPU over a stretch of time: perf samples it (the kernel's
// own clock, which needs no hardware counters, so it works under emulation too) and reports
// by thread and function once it stops.
#pragma once

#include <sys/types.h>

#include <string>

namespace bench {

class CpuProfile {
 public:
  // Starts sampling `pid`; the samples go into `folder`.
  CpuProfile(pid_t pid, std::string folder);
  ~CpuProfile();
  CpuProfile(const CpuProfile&) = delete;
  CpuProfile& operator=(const CpuProfile&) = delete;

  bool ok() const { return recorder_ > 0; }
  // Stops sampling and prints the 40 functions with the most samples, with their threads.
  void StopAndPrint();

 private:
  void Stop();

  std::string folder_;
  pid_t recorder_ = -1;
};

}  // namespace bench
