// The desktop face of the platform layer: the system pointer, its buttons and the screen saver.
//
// Threading: a Desktop is a connection of the thread that opened it and is used by that thread
// only (X11 connections are not shared between threads).
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>

namespace platform {

enum class MouseButton { Left, Right, Middle };

class Desktop {
 public:
  virtual ~Desktop() = default;
  // The pointer position in screen coordinates; false when it cannot be read.
  virtual bool GetCursorPos(int& x, int& y) = 0;
  // Puts the pointer at (x, y), kept on the screen.
  virtual void SetCursorPos(int x, int y) = 0;
  // Moves the pointer by (dx, dy) from where it is, kept on the screen; nothing when the
  // position cannot be read. This one reads the position and sets it; a desktop that can move
  // the pointer relative to where it is in one step does so.
  virtual void MoveCursorBy(int dx, int dy) {
    int x = 0;
    int y = 0;
    if (GetCursorPos(x, y)) SetCursorPos(Offset(x, dx), Offset(y, dy));
  }
  // The size of the whole desktop (all screens together), pixels; false when it is not known.
  virtual bool GetDesktopSize(int& width, int& height) {
    (void)width;
    (void)height;
    return false;
  }
  // Puts the pointer at a place of the whole desktop given as fractions of its width and
  // height ((0, 0) the top left pixel, (1, 1) the bottom right one), held within 0 to 1. This
  // one sets the pixel through SetCursorPos; nothing when the size is not known.
  virtual void PlaceCursor(double across, double down) {
    int width = 0;
    int height = 0;
    if (GetDesktopSize(width, height)) SetCursorPos(PixelOf(across, width), PixelOf(down, height));
  }
  // Presses or releases a button at the current pointer position.
  virtual void SendButton(MouseButton button, bool down) = 0;
  // Scrolls by `up` and `right` 1/120 lines (below 0: down, left) at the pointer; what is less
  // than a line is carried where the desktop counts whole lines only.
  virtual void Scroll(int up, int right) {
    (void)up;
    (void)right;
  }
  // Switches the system screen saver on or off, without touching the user's saved settings.
  virtual void SetScreenSaverActive(bool active) = 0;
  // With `deferred` on, the calls above may leave their requests queued, in the order made,
  // until Flush; off (the start), each call sends its own at once. A desktop whose calls
  // always take effect at once needs neither. True when the calls now wait for Flush.
  virtual bool DeferFlush(bool deferred) {
    (void)deferred;
    return false;
  }
  // Sends whatever the calls queued.
  virtual void Flush() {}

 protected:
  // Position plus offset without a signed overflow: a step held at the int's limit ends at the
  // limit, and SetCursorPos keeps the pointer on the screen.
  static int Offset(int position, int delta) {
    const long long sum = static_cast<long long>(position) + delta;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
  }
  // The pixel of `fraction` (held within 0 to 1; not-a-number is 0) along `size` pixels.
  static int PixelOf(double fraction, int size) {
    if (!(fraction > 0)) return 0;
    return static_cast<int>(std::lround(std::min(fraction, 1.0) * (std::max(size, 1) - 1)));
  }
  // The whole lines of `pending + units` 1/120 lines, toward zero; the rest stays pending.
  static int WholeLines(int units, int& pending) {
    constexpr int kUnitsPerLine = 120;
    pending += units;
    const int lines = pending / kUnitsPerLine;
    pending -= lines * kUnitsPerLine;
    return lines;
  }
};

// Opens the system desktop for the calling thread. Never null: when no display can be reached
// every call of the desktop returned does nothing and GetCursorPos fails. When the pointer cannot
// be moved, or may not be, `problem` (if given) says so and why, in words for the user; it is
// empty otherwise.
std::unique_ptr<Desktop> OpenSystemDesktop(std::string* problem = nullptr);

// Gets the system desktop ready ahead of the first run, from the thread that starts the program:
// where the pointer goes through a virtual input device, the device is made here, since a
// desktop takes a while to pick up a new device and drops what it sends before that. Nothing
// elsewhere. Failures are told by the run that needs the desktop.
void PrepareSystemDesktop();

}  // namespace platform
