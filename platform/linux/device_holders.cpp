// Who holds a device on Linux: every /proc/<pid>/fd link that this user may read, and the
// UUCP lock files of terminal programs.
#include "platform/device_holders.h"

#include <dirent.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform {

namespace {

std::string RealPathOf(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string LinkTarget(const std::string& link) {
  char target[PATH_MAX];
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// The pseudo-terminal number N of /dev/pts/N; -1 for any other device.
int PtyNumber(const std::string& real) {
  static const std::string prefix = "/dev/pts/";
  if (real.compare(0, prefix.size(), prefix) != 0) return -1;
  const std::string digits = real.substr(prefix.size());
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::atoi(digits.c_str());
}

// The pseudo-terminal that a master descriptor serves ("tty-index" in its fdinfo), or -1.
int MasterIndex(const std::string& fdinfo) {
  std::ifstream in(fdinfo);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 10, "tty-index:") == 0) return std::atoi(line.c_str() + 10);
  return -1;
}

std::string ProgramName(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/comm");
  std::string name;
  std::getline(in, name);
  return name.empty() ? "pid " + pid : name;
}

bool AllDigits(const char* text) {
  if (!*text) return false;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

// The process id in a UUCP lock file: ten ASCII digits padded with spaces and a newline, or the
// four bytes of an int as older programs wrote it; 0 when the file holds neither.
long LockOwner(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.size() == sizeof(std::int32_t)) {
    std::int32_t binary = 0;
    std::memcpy(&binary, text.data(), sizeof binary);
    return binary > 0 ? binary : 0;
  }
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text.c_str() + start, &end, 10);
  if (end == text.c_str() + start || pid <= 0) return 0;
  for (; *end; ++end)
    if (*end != ' ' && *end != '\t' && *end != '\n' && *end != '\r') return 0;
  return pid;
}

// A lock file whose process is gone is left over from a program that ended without removing it
// (a crash): it locks nothing. One whose owner cannot be read is kept as a lock.
bool LockIsStale(const std::string& path) {
  const long pid = LockOwner(path);
  return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

std::vector<DeviceHolder> DeviceHolders(const std::string& devicePath) {
  std::vector<DeviceHolder> holders;
  const std::string real = RealPathOf(devicePath);
  if (real.empty()) return holders;
  const int pty = PtyNumber(real);
  const std::string self = std::to_string(getpid());
  DIR* processes = opendir("/proc");
  if (!processes) return holders;
  while (dirent* process = readdir(processes)) {
    if (!AllDigits(process->d_name) || self == process->d_name) continue;
    const std::string pid = process->d_name;
    const std::string fdFolder = "/proc/" + pid + "/fd";
    DIR* fds = opendir(fdFolder.c_str());
    if (!fds) continue;  // another user's process, or one that has just ended
    bool holds = false, farEnd = false;
    while (dirent* fd = readdir(fds)) {
      if (!AllDigits(fd->d_name)) continue;
      const std::string target = LinkTarget(fdFolder + "/" + fd->d_name);
      if (target == real) holds = true;
      if (pty >= 0 && (target == "/dev/ptmx" || target == "/dev/pts/ptmx") &&
          MasterIndex("/proc/" + pid + "/fdinfo/" + fd->d_name) == pty)
        farEnd = true;
    }
    closedir(fds);
    if (holds && !farEnd) holders.push_back({std::atoi(pid.c_str()), ProgramName(pid)});
  }
  closedir(processes);
  return holders;
}

std::string DeviceLockFile(const std::string& devicePath) {
  // Terminal programs name the lock after the device node itself (ttyUSB0), never after a
  // link to it.
  const std::string real = RealPathOf(devicePath);
  const std::string node = real.empty() ? devicePath : real;
  const std::size_t slash = node.rfind('/');
  const std::string base = slash == std::string::npos ? node : node.substr(slash + 1);
  if (base.empty()) return std::string();
  for (const char* folder : {"/run/lock", "/var/lock"}) {
    const std::string path = std::string(folder) + "/LCK.." + base;
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && !LockIsStale(path)) return path;
  }
  return std::string();
}

}  // namespace platform
