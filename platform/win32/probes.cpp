#include "platform/probes.h"

#include <windows.h>

#include "platform/win32/win32_error.h"

namespace platform {

namespace {

std::string DesktopName(HDESK desktop) {
  char name[256] = "";
  DWORD needed = 0;
  if (!GetUserObjectInformationA(desktop, UOI_NAME, name, sizeof name - 1, &needed))
    return std::string();
  name[sizeof name - 1] = '\0';
  return name;
}

}  // namespace

bool ProbeDesktop(std::string& detail) {
  // SendInput reaches the desktop that takes the input only from a thread on that desktop: not
  // while the computer is locked, and not from another desktop than the one the user sees.
  const HDESK input = OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
  if (!input) {
    detail = "the desktop that takes the input cannot be reached (" +
             Win32ErrorText("OpenInputDesktop", GetLastError()) +
             "): the computer is locked, or the sign-in desktop is shown";
    return false;
  }
  const std::string inputName = DesktopName(input);
  CloseDesktop(input);
  const std::string ownName = DesktopName(GetThreadDesktop(GetCurrentThreadId()));
  if (!inputName.empty() && !ownName.empty() && inputName != ownName) {
    detail = "this program runs on the desktop \"" + ownName + "\", the input goes to \"" +
             inputName + "\"";
    return false;
  }
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  if (width <= 0 || height <= 0) {
    detail = "the input desktop has no screen";
    return false;
  }
  detail = "the input desktop \"" + inputName + "\", a screen of " + std::to_string(width) + " x " +
           std::to_string(height);
  return true;
}

bool ProbeSoundDevice(std::string& detail) {
  detail = "the system's tone";
  return true;
}

}  // namespace platform
