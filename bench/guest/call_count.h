// The system calls of each thread of a running process over a stretch of time: strace attached
// to all its threads, one record a thread (-ff), counted by call when it detaches. Tracing
// slows the process down a great deal: what it costs then is not a figure of the program.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace bench {

class CallCount {
 public:
  // Attaches to `pid`; its records go into `folder`.
  CallCount(pid_t pid, std::string folder);
  ~CallCount();
  CallCount(const CallCount&) = delete;
  CallCount& operator=(const CallCount&) = delete;

  // Whether strace could be started and has had its time to attach.
  bool ok() const { return tracer_ > 0; }
  // Detaches, then prints each thread's calls per packet, the most frequent first.
  void StopAndPrint(std::size_t packets);

 private:
  void Stop();

  pid_t pid_;
  std::string folder_;
  pid_t tracer_ = -1;
};

}  // namespace bench
