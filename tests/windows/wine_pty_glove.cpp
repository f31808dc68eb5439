// The link tests' helpers for their run under Wine: the glove is the Linux peer's
// pseudo-terminal, reached as COM<n> through Wine's dosdevices folder.
#include <windows.h>

#include <stdexcept>

#include "tests/link/pty_glove.h"

namespace link_test {

std::string TestHome::Link(int, const std::string&) const {
  throw std::runtime_error("Windows has no port links: COM<n> is the system's own name");
}

std::chrono::microseconds ThreadCpuTime() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user))
    return std::chrono::microseconds(0);
  const auto us = [](const FILETIME& t) {
    const ULONGLONG ticks = (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    return std::chrono::microseconds(ticks / 10);  // 100 ns ticks
  };
  return us(kernel) + us(user);
}

}  // namespace link_test
