// The operations that put the pointer rules' decisions into the desktop.
//
// Threading: called from the sampling worker's thread only.
#pragma once

#include <memory>

namespace platform {
class Desktop;
class Messages;
}  // namespace platform

class PointerActions {
 public:
  virtual ~PointerActions() = default;
  virtual int MoveCursorBy(int dx, int dy) = 0;
  virtual int LeftDown() = 0;
  virtual int LeftUp() = 0;
  virtual int RightDown() = 0;
  virtual int RightUp() = 0;
  // Puts the pointer at a place of the whole desktop, as fractions of its width and height
  // ((0, 0) top left, (1, 1) bottom right). Operations that cannot place it ignore it.
  virtual int MoveCursorTo(double across, double down) {
    (void)across;
    (void)down;
    return 0;
  }
  // The middle button and the wheel, which only a finger map uses; a sink that does not note
  // them may leave them out.
  virtual int MiddleDown() { return 0; }
  virtual int MiddleUp() { return 0; }
  // Scrolls by `up` and `right` 1/120 lines (below 0: down, left).
  virtual int Scroll(int up, int right) {
    (void)up;
    (void)right;
    return 0;
  }
  // While deferred, the operations' events may wait, in order, until Flush sends them; not
  // deferred (the start), each goes out at once. Operations that cannot wait ignore both.
  // True when the events now wait for Flush.
  virtual bool DeferFlush(bool deferred) {
    (void)deferred;
    return false;
  }
  virtual void Flush() {}
};

// The injection operations on the system desktop: a relative or an absolute move, and button events
// that switch the screen saver off after a press and on after a release.
class DesktopPointerActions : public PointerActions {
 public:
  explicit DesktopPointerActions(platform::Desktop& desktop) : desktop_(desktop) {}
  int MoveCursorBy(int dx, int dy) override;              // 1
  int LeftDown() override;                                // 0
  int LeftUp() override;                                  // 0
  int RightDown() override;                               // 0
  int RightUp() override;                                 // 0
  int MiddleDown() override;                              // 0
  int MiddleUp() override;                                // 0
  int Scroll(int up, int right) override;                 // 0
  int MoveCursorTo(double across, double down) override;  // 1
  bool DeferFlush(bool deferred) override;
  void Flush() override;

 private:
  platform::Desktop& desktop_;
};

// The injection operations on a desktop connection of the calling thread's own. When the pointer
// cannot be moved there (no desktop to drive, or not the one the user's session needs), one
// message to `messages`, if given, says so and why; the operations then go on doing what they
// can.
std::unique_ptr<PointerActions> OpenSystemPointer(platform::Messages* messages = nullptr);
