#include "bench/guest/call_count.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <thread>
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

CallCount::CallCount(pid_t pid, std::string folder) : pid_(pid), folder_(std::move(folder)) {
  const std::string record = folder_ + "/" + kRecord;
  const std::string target = std::to_string(pid_);
  tracer_ = fork();
  if (tracer_ == 0) {
    execlp("strace", "strace", "-qq", "-f", "-ff", "-o", record.c_str(), "-p", target.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  if (tracer_ < 0) return;
  // Attaching to each thread takes a while under emulation.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  int status = 0;
  if (waitpid(tracer_, &status, WNOHANG) == tracer_) {
    std::fprintf(stderr, "strace ended before the stream (status %d)\n", status);
    tracer_ = -1;
  }
}

CallCount::~CallCount() { Stop(); }

void CallCount::Stop() {
  if (tracer_ <= 0) return;
  kill(tracer_, SIGINT);
  int status = 0;
  waitpid(tracer_, &status, 0);
  tracer_ = -1;
}

void CallCount::StopAndPrint(std::size_t packets) {
  if (tracer_ <= 0) return;
  Stop();
  DIR* dir = opendir(folder_.c_str());
  if (!dir) return;
  const std::string prefix = std::string(kRecord) + ".";
  const double n = packets ? static_cast<double>(packets) : 1;
  while (dirent* entry = readdir(dir)) {
    const std::string file = entry->d_name;
    if (file.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string tid = file.substr(prefix.size());
    const std::map<std::string, std::size_t> calls = Count(folder_ + "/" + file);
    std::vector<std::pair<std::size_t, std::string>> ranked;
    std::size_t total = 0;
    for (const auto& [name, count] : calls) {
      ranked.emplace_back(count, name);
      total += count;
    }
    if (total == 0) continue;
    std::sort(ranked.rbegin(), ranked.rend());
    std::printf("  thread %s %-16s %.2f calls a packet:", tid.c_str(),
                ThreadName(pid_, tid).c_str(), total / n);
    for (std::size_t i = 0; i < ranked.size() && i < 8; ++i)
      std::printf(" %s %.2f", ranked[i].second.c_str(), ranked[i].first / n);
    std::printf("\n");
  }
  closedir(dir);
  std::fflush(stdout);
}

}  // namespace bench
