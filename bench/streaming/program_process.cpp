/*
 * Starts a program as a child process, reads its threads' processor time from /proc and ends it. A
 * snapshot maps thread ids to running totals, so a cost is the difference between two snapshots.
 * The process id is the shared state: it turns to -1 once the child has been reaped, and from then
 * on the queries come back empty or false.
 */
#include "bench/streaming/program_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace bench {

namespace {

std::string TaskFile(pid_t pid, pid_t tid, const char* name) {
  return "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/" + name;
}

}  // namespace

std::uint64_t CpuSnapshot::Total() const {
  std::uint64_t sum = 0;
  for (const auto& [tid, ns] : threads) sum += ns;
  return sum;
}

std::uint64_t CpuSnapshot::SpentSince(const CpuSnapshot& earlier) const {
  std::uint64_t sum = 0;
  for (const auto& [tid, ns] : threads) {
    const auto before = earlier.threads.find(tid);
    // A thread missing from the earlier snapshot started since, so its whole time counts; one that
    // has ended since adds nothing.
    sum += before == earlier.threads.end() ? ns : ns - before->second;
  }
  return sum;
}

std::uint64_t CpuSnapshot::SpentSince(const CpuSnapshot& earlier, pid_t thread) const {
  const auto now = threads.find(thread);
  if (now == threads.end()) return 0;
  const auto before = earlier.threads.find(thread);
  return before == earlier.threads.end() ? now->second : now->second - before->second;
}

ProgramProcess::ProgramProcess(const std::string& path, const std::vector<std::string>& environment,
                               const std::string& stderrFile,
                               const std::vector<std::string>& args) {
  // The kernel keeps 15 characters of a thread's name, so a longer file name is cut to match in
  // ProgramThreads().
  name_ = path.substr(path.find_last_of('/') + 1).substr(0, 15);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // putenv keeps the pointer itself; the strings last until execv replaces the child.
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    const int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_RDWR);
    if (err >= 0) dup2(err, 2);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
    }
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    // Reached when execv fails. _exit skips the exit handlers and stdio buffers inherited from the
    // parent, which would otherwise run or be written twice.
    _exit(127);
  }
}

ProgramProcess::~ProgramProcess() { End(); }

bool ProgramProcess::Running() {
  if (pid_ < 0) return false;
  int status = 0;
  // This call also reaps the child, after which its id may go to another process; hence the -1
  // before anyone can signal it.
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

CpuSnapshot ProgramProcess::Cpu() const {
  CpuSnapshot snapshot;
  if (pid_ < 0) return snapshot;
  DIR* tasks = opendir(("/proc/" + std::to_string(pid_) + "/task").c_str());
  if (!tasks) return snapshot;
  while (dirent* entry = readdir(tasks)) {
    const pid_t tid = std::atoi(entry->d_name);
    // The entries "." and ".." convert to 0 and are skipped.
    if (tid <= 0) continue;
    std::ifstream in(TaskFile(pid_, tid, "schedstat"));
    std::uint64_t ns = 0;
    // The first field is the time on the CPU. A thread that ended after being listed fails to read
    // and is left out.
    if (in >> ns) snapshot.threads[tid] = ns;
  }
  closedir(tasks);
  return snapshot;
}

std::vector<pid_t> ProgramProcess::ProgramThreads() const {
  std::vector<pid_t> threads;
  for (const auto& [tid, ns] : Cpu().threads) {
    std::ifstream in(TaskFile(pid_, tid, "comm"));
    std::string comm;
    std::getline(in, comm);
    if (comm == name_) threads.push_back(tid);
  }
  return threads;
}

bool ProgramProcess::ThreadAlive(pid_t thread) const {
  struct stat info;
  return stat(TaskFile(pid_, thread, "schedstat").c_str(), &info) == 0;
}

void ProgramProcess::End() {
  // Makes a second call harmless, such as the destructor's after an explicit End().
  if (!Running()) return;
  kill(pid_, SIGTERM);
  // Up to 300 waits of 10 ms give the program about three seconds to leave by itself; Running()
  // reaps it as soon as it does.
  for (int i = 0; i < 300 && Running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (Running()) {
    kill(pid_, SIGKILL);
    int status = 0;
    // SIGKILL cannot be caught, so this wait may block until the child is reaped.
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
}

}  // namespace bench
