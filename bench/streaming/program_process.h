// The program under measure as a process of its own, and what it has spent on the processor:
// each thread's time on the CPU from /proc/<pid>/task/<tid>/schedstat, in nanoseconds.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Time on the CPU of each live thread, by thread id.
struct CpuSnapshot {
  std::map<pid_t, std::uint64_t> threads;
  std::uint64_t Total() const;
  // Time spent between `earlier` and this one by the threads alive at both.
  std::uint64_t SpentSince(const CpuSnapshot& earlier) const;
  std::uint64_t SpentSince(const CpuSnapshot& earlier, pid_t thread) const;
};

class ProgramProcess {
 public:
  // Starts `path` with `args` and the given environment variables added to ours; standard
  // error goes to `stderrFile`.
  ProgramProcess(const std::string& path, const std::vector<std::string>& environment,
                 const std::string& stderrFile, const std::vector<std::string>& args = {});
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool Running();
  CpuSnapshot Cpu() const;
  // The ids of the threads named like the program itself (the toolkit's own threads have
  // names of their own): the main thread, and the worker during a run.
  std::vector<pid_t> ProgramThreads() const;
  bool ThreadAlive(pid_t thread) const;
  // SIGTERM, then SIGKILL after a while.
  void End();

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace bench
