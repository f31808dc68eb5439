// The test's own view of an X server, through a connection of its own: where the pointer is,
// which buttons are down, the screen-saver settings. Every read first syncs this connection.
// The server orders requests only within one connection, so a request that another connection
// has just flushed may still be waiting: the Await reads look again until the expected state
// shows or a second has passed, and return what they saw last.
#pragma once

#include <ostream>
#include <string>

namespace testing_support {

struct PointerState {
  int x = 0;
  int y = 0;
  bool left = false;   // Button1Mask
  bool right = false;  // Button3Mask
};

struct ScreenSaver {
  int timeout = 0;
  int interval = 0;
  int blanking = 0;
  int exposures = 0;
};
bool operator==(const ScreenSaver& a, const ScreenSaver& b);
bool operator==(const PointerState& a, const PointerState& b);
void PrintTo(const ScreenSaver& s, std::ostream* os);
void PrintTo(const PointerState& p, std::ostream* os);

class XProbe {
 public:
  // Throws when the display cannot be opened.
  explicit XProbe(const std::string& display);
  ~XProbe();
  XProbe(const XProbe&) = delete;
  XProbe& operator=(const XProbe&) = delete;

  int width() const;
  int height() const;

  PointerState Pointer();
  PointerState AwaitPointer(const PointerState& expected);
  void WarpPointer(int x, int y);
  // Releases the left and right buttons if the server holds them.
  void ReleaseButtons();

  ScreenSaver GetScreenSaver();
  ScreenSaver AwaitScreenSaver(const ScreenSaver& expected);
  void SetScreenSaver(const ScreenSaver& saver);
  // The server's defaults, as `xset s on` sets them; returns what the server then reports.
  ScreenSaver ResetScreenSaver();

  // Values for ScreenSaver::blanking and ::exposures other than the server defaults.
  static int DontPreferBlankingValue();
  static int DontAllowExposuresValue();

 private:
  struct Connection;
  Connection* connection_;
};

}  // namespace testing_support
