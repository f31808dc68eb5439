// A plain Win32 window of a test: its class, with the arrow cursor and the window colour.
#pragma once

#include <windows.h>

namespace wine_test {

// Registers the class `name` whose windows `procedure` serves; false when it fails.
inline bool RegisterPlainWindowClass(const char* name, WNDPROC procedure) {
  WNDCLASSA windowClass;
  ZeroMemory(&windowClass, sizeof windowClass);
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = name;
  return RegisterClassA(&windowClass) != 0;
}

}  // namespace wine_test
