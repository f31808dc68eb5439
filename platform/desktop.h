// The desktop face of the platform layer: the system pointer, its buttons and the screen saver.
//
// Threading: a Desktop is a connection of the thread that opened it and is used by that thread
// only (X11 connections are not shared between threads).
#pragma once

#include <memory>

namespace platform {

enum class MouseButton { Left, Right };

class Desktop {
 public:
  virtual ~Desktop() = default;
  // The pointer position in screen coordinates; false when it cannot be read.
  virtual bool GetCursorPos(int& x, int& y) = 0;
  // Puts the pointer at (x, y), kept on the screen.
  virtual void SetCursorPos(int x, int y) = 0;
  // Presses or releases a button at the current pointer position.
  virtual void SendButton(MouseButton button, bool down) = 0;
  // Switches the system screen saver on or off, without touching the user's saved settings.
  virtual void SetScreenSaverActive(bool active) = 0;
};

// Opens the system desktop for the calling thread. Never null: when no display can be reached
// every call of the desktop returned does nothing and GetCursorPos fails.
std::unique_ptr<Desktop> OpenSystemDesktop();

}  // namespace platform
