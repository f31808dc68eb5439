// What a Wayland client was sent, from the log of `wev` (one line for each event of each
// object): the pointer's motions, in surface coordinates, its buttons and its scrolling.
#pragma once

#include <string>
#include <vector>

namespace kernel_test {

// Linux's button codes, as wl_pointer carries them.
constexpr int kLeft = 272;
constexpr int kRight = 273;
constexpr int kMiddle = 274;

struct PointerEvent {
  enum Kind { Motion, Button, Axis } kind;
  double x = 0, y = 0;  // Motion
  int button = 0;       // Button
  bool pressed = false;
  int axis = 0;  // Axis: 0 vertical, 1 horizontal; the value positive down or right
  double value = 0;
};

// The pointer's events in `text`, in their order.
std::vector<PointerEvent> ParsePointerEvents(const std::string& text);

// The client's log as the file holds it now.
class ClientLog {
 public:
  explicit ClientLog(std::string path) : path_(std::move(path)) {}
  std::vector<PointerEvent> Events() const;
  // Waits until the log holds more than `count` events, and then until no more have come for
  // `quietMs`; returns them all. Gives what there is after `timeoutMs`.
  std::vector<PointerEvent> AwaitQuiet(std::size_t count, int quietMs, int timeoutMs) const;
  // True once the client has been told what its seat has (it is connected and has bound it).
  bool HasSeat() const;
  // True once the seat has a pointer for the client (the compositor took up a pointing device).
  bool HasPointer() const;

 private:
  std::string path_;
};

}  // namespace kernel_test
