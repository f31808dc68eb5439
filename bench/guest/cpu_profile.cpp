#include "bench/guest/cpu_profile.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace bench {

CpuProfile::CpuProfile(pid_t pid, std::string folder) : folder_(std::move(folder)) {
  const std::string data = folder_ + "/perf.data";
  const std::string target = std::to_string(pid);
  recorder_ = fork();
  if (recorder_ == 0) {
    execlp("perf", "perf", "record", "-q", "-e", "cpu-clock", "-F", "2000", "-o", data.c_str(),
           "-p", target.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (recorder_ < 0) return;
  std::this_thread::sleep_for(std::chrono::seconds(2));
  int status = 0;
  if (waitpid(recorder_, &status, WNOHANG) == recorder_) {
    std::fprintf(stderr, "perf ended before the stream (status %d)\n", status);
    recorder_ = -1;
  }
}

CpuProfile::~CpuProfile() { Stop(); }

void CpuProfile::Stop() {
  if (recorder_ <= 0) return;
  kill(recorder_, SIGINT);
  int status = 0;
  waitpid(recorder_, &status, 0);
  recorder_ = -1;
}

void CpuProfile::StopAndPrint() {
  if (recorder_ <= 0) return;
  Stop();
  std::fflush(stdout);
  const std::string report = "perf report -q -i " + folder_ +
                             "/perf.data --stdio --sort pid,dso,sym --percent-limit 1 2>&1";
  if (std::system(report.c_str()) != 0) std::printf("  (perf report failed)\n");
  std::fflush(stdout);
}

}  // namespace bench
