/*
 * Runs a command through a shell line that leaves its output and exit status in files, then polls
 * for the status file and reads both back. File names join the process id and a counter, so calls
 * within one process keep apart. Each path has two spellings: the shell gets /tmp/x, the Win32 and
 * stream calls get Z:\tmp\x.
 */
#include "tests/windows/unix_command.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace wine_test {
namespace {

std::string DosPath(const std::string& unixPath) {
  std::string dos = "Z:" + unixPath;
  for (char& c : dos)
    if (c == '/') c = '\\';
  return dos;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

bool RunUnixCommand(const std::string& command, int& status, std::string& output, int timeoutMs) {
  // The command sits inside the quoted argument of sh -c, where a double quote would end that
  // argument early.
  if (command.find('"') != std::string::npos)
    throw std::invalid_argument("no double quotes in a command for Wine's command line");
  static std::atomic<unsigned> counter{0};
  const std::string base = "/tmp/trevani-wine-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(counter++);
  // The status file appears whole, by a rename, once the command has ended.
  std::string line = "Z:\\bin\\sh -c \"( " + command + " ) >" + base + ".out 2>&1; echo $? >" +
                     base + ".tmp; mv " + base + ".tmp " + base + ".rc\"";
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  // Closing the handles does not stop the process; its end is seen only through the status file.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  const std::string rc = DosPath(base + ".rc");
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  while (GetFileAttributesA(rc.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // Checked only after a look for the file, so a timeout of 0 still looks once.
    if (GetTickCount64() >= deadline) return false;
    Sleep(10);
  }
  // atoi stops at the newline that echo adds: "3\n" gives 3.
  status = std::atoi(ReadWhole(rc).c_str());
  output = ReadWhole(DosPath(base + ".out"));
  DeleteFileA(rc.c_str());
  DeleteFileA(DosPath(base + ".out").c_str());
  return true;
}

std::string WinePrefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  return prefix ? prefix : "";
}

}  // namespace wine_test
