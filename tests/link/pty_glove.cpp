/*
 * Links COM port names to devices in the test's config folder and measures the calling thread's
 * CPU time.
 */
#include "tests/link/pty_glove.h"

#include <sys/resource.h>

#include <filesystem>

#include "platform/folders.h"

namespace link_test {

std::string TestHome::Link(int comport, const std::string& target) const {
  const std::filesystem::path folder = std::filesystem::path(platform::ConfigFolder()) / "ports";
  std::filesystem::create_directories(folder);
  const std::filesystem::path link = folder / ("COM" + std::to_string(comport));
  // create_symlink fails on an existing name; remove takes away the old link, not its target.
  std::filesystem::remove(link);
  std::filesystem::create_symlink(target, link);
  return link.string();
}

std::chrono::microseconds ThreadCpuTime() {
  rusage usage{};
  // RUSAGE_THREAD leaves out the work of other threads.
  getrusage(RUSAGE_THREAD, &usage);
  const auto us = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  return us(usage.ru_utime) + us(usage.ru_stime);
}

}  // namespace link_test
