#include "platform/probes.h"

#include <windows.h>

namespace platform {

bool ProbeDesktop(std::string& detail) {
  if (GetSystemMetrics(SM_CXSCREEN) <= 0) {
    detail = "no screen";
    return false;
  }
  detail = "the Windows desktop";
  return true;
}

bool ProbeSoundDevice(std::string& detail) {
  detail = "the system's tone";
  return true;
}

}  // namespace platform
