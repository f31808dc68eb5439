// A window for the end-to-end runs under Wine: it lies at the given place above the others,
// takes the focus back whenever another window has it, and writes each wheel message (with
// its delta) and each middle press and release it receives to a file, one line each:
// "wheel D", "hwheel D", "middle down", "middle up".
//
//   wheel_recorder.exe FILE X Y WIDTH HEIGHT
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "tests/windows/plain_window.h"

namespace {

FILE* g_out = nullptr;
const UINT_PTR kFocusTimer = 1;

void Record(const char* what, int value, bool withValue) {
  if (withValue)
    std::fprintf(g_out, "%s %d\n", what, value);
  else
    std::fprintf(g_out, "%s\n", what);
  std::fflush(g_out);
}

LRESULT CALLBACK RecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEWHEEL:
      Record("wheel", GET_WHEEL_DELTA_WPARAM(wParam), true);
      return 0;
    case WM_MOUSEHWHEEL:
      Record("hwheel", GET_WHEEL_DELTA_WPARAM(wParam), true);
      return 0;
    case WM_MBUTTONDOWN:
      Record("middle down", 0, false);
      return 0;
    case WM_MBUTTONUP:
      Record("middle up", 0, false);
      return 0;
    case WM_TIMER:
      if (wParam == kFocusTimer && GetForegroundWindow() != window) {
        SetForegroundWindow(window);
        SetFocus(window);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: wheel_recorder FILE X Y WIDTH HEIGHT\n");
    return 2;
  }
  g_out = std::fopen(argv[1], "wb");
  if (!g_out) {
    std::fprintf(stderr, "wheel_recorder: cannot write %s\n", argv[1]);
    return 1;
  }
  const char className[] = "TrevaniWheelRecorder";
  if (!wine_test::RegisterPlainWindowClass(className, RecorderProc)) return 1;
  HWND window =
      CreateWindowExA(WS_EX_TOPMOST, className, "Wheel recorder", WS_POPUP | WS_VISIBLE,
                      std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                      std::atoi(argv[5]), nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window) return 1;
  SetForegroundWindow(window);
  SetFocus(window);
  SetTimer(window, kFocusTimer, 100, nullptr);
  std::fprintf(g_out, "ready\n");
  std::fflush(g_out);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  std::fclose(g_out);
  return 0;
}
