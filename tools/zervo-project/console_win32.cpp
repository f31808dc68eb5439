// The console on Windows: the view redrawn through the console's own cursor calls (which every
// console has, Wine's too), keys as the console's input events (no line editing, no echo), and
// standard input that is no console read by a thread of its own (a pipe under Wine cannot be
// asked how much it holds).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "tools/zervo-project/console.h"

namespace {

bool IsEndKey(wchar_t key) { return key == L'\n' || key == L'\r' || key == L'q' || key == L'Q'; }

// The end keys that the reader of standard input has seen so far.
std::atomic<unsigned> endKeysRead{0};

// Reads standard input to its end, counting the end keys; started once, left to the process's
// end (a read of a pipe cannot be called off).
void StartInputReader() {
  static std::once_flag started;
  std::call_once(started, [] {
    std::thread([] {
      const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
      char chunk[64];
      DWORD got = 0;
      while (ReadFile(input, chunk, sizeof chunk, &got, nullptr) && got > 0)
        for (DWORD i = 0; i < got; ++i)
          if (IsEndKey(static_cast<unsigned char>(chunk[i]))) ++endKeysRead;
    }).detach();
  });
}

}  // namespace

struct ConsoleOutput::Saved {
  HANDLE output;
  UINT codePage;
};

ConsoleOutput::ConsoleOutput() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (output == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(output, &info)) return;
  saved_.reset(new Saved{output, GetConsoleOutputCP()});
  SetConsoleOutputCP(CP_UTF8);
  terminal_ = true;
}

ConsoleOutput::~ConsoleOutput() {
  if (saved_ && saved_->codePage) SetConsoleOutputCP(saved_->codePage);
}

ConsoleOutput::Size ConsoleOutput::WindowSize() const {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!saved_ || !GetConsoleScreenBufferInfo(saved_->output, &info)) return {80, 24};
  return {std::max(1, info.srWindow.Right - info.srWindow.Left + 1),
          std::max(1, info.srWindow.Bottom - info.srWindow.Top + 1)};
}

void ConsoleOutput::Redraw(const std::vector<std::string>& lines, int drawnBefore, bool startOver) {
  const HANDLE output = saved_->output;
  std::fflush(stdout);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output, &info)) return;
  if (startOver) {
    // The window's top: the console may have rewrapped the rows drawn before the resize.
    SetConsoleCursorPosition(output, COORD{0, info.srWindow.Top});
  } else if (drawnBefore > 0) {
    const SHORT top = static_cast<SHORT>(std::max(0, info.dwCursorPosition.Y - drawnBefore));
    SetConsoleCursorPosition(output, COORD{0, top});
  }
  for (const std::string& text : lines) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    // The rest of the line blanked, where a longer line stood before.
    if (GetConsoleScreenBufferInfo(output, &info) && info.dwCursorPosition.X < info.dwSize.X) {
      DWORD written = 0;
      FillConsoleOutputCharacterW(output, L' ',
                                  static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X),
                                  info.dwCursorPosition, &written);
    }
    std::fputs("\n", stdout);
  }
  std::fflush(stdout);
  // Rows that a longer view left below, to the window's foot.
  if (GetConsoleScreenBufferInfo(output, &info) &&
      info.dwCursorPosition.Y <= info.srWindow.Bottom) {
    DWORD written = 0;
    const int rows = info.srWindow.Bottom - info.dwCursorPosition.Y + 1;
    FillConsoleOutputCharacterW(output, L' ', static_cast<DWORD>(rows * info.dwSize.X),
                                COORD{0, info.dwCursorPosition.Y}, &written);
  }
}

struct KeyInput::Saved {
  HANDLE input = INVALID_HANDLE_VALUE;
  DWORD mode = 0;        // the console's input mode, put back at the end
  bool console = false;  // keys come as console events; otherwise from the reader
  unsigned endKeysSeen = 0;
};

KeyInput::KeyInput() : saved_(new Saved) {
  saved_->input = GetStdHandle(STD_INPUT_HANDLE);
  if (saved_->input != INVALID_HANDLE_VALUE && GetConsoleMode(saved_->input, &saved_->mode)) {
    // Keys as they are pressed and not echoed; Ctrl-C stays a control event.
    saved_->console = SetConsoleMode(
        saved_->input, (saved_->mode | ENABLE_PROCESSED_INPUT) &
                           ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  }
  if (!saved_->console && saved_->input != INVALID_HANDLE_VALUE && saved_->input != nullptr) {
    StartInputReader();
    saved_->endKeysSeen = endKeysRead;
  }
}

KeyInput::~KeyInput() {
  if (saved_->console) SetConsoleMode(saved_->input, saved_->mode);
}

bool KeyInput::EndPressed() {
  if (!saved_->console) {
    const unsigned read = endKeysRead;
    const bool end = read != saved_->endKeysSeen;
    saved_->endKeysSeen = read;
    return end;
  }
  bool end = false;
  // The wait, not the count alone, has the console take in what was typed (Wine's console
  // reads its terminal only then); it says at once whether an event waits.
  DWORD waiting = 0;
  while (WaitForSingleObject(saved_->input, 0) == WAIT_OBJECT_0 &&
         GetNumberOfConsoleInputEvents(saved_->input, &waiting) && waiting > 0) {
    INPUT_RECORD events[16];
    DWORD got = 0;
    if (!ReadConsoleInputW(saved_->input, events, 16, &got) || got == 0) break;
    for (DWORD i = 0; i < got; ++i)
      if (events[i].EventType == KEY_EVENT && events[i].Event.KeyEvent.bKeyDown &&
          IsEndKey(events[i].Event.KeyEvent.uChar.UnicodeChar))
        end = true;
  }
  return end;
}
