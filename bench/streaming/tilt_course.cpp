/*
 * Builds a stream of tilt packets and predicts where each one leaves the pointer. ZigZag feeds
 * every packet it makes to a copy of the caller's glove, and the pointer rules then act on a model
 * pointer instead of the desktop.
 */
#include "bench/streaming/tilt_course.h"

#include <algorithm>

#include "glove/data_glove.h"
#include "pointer/pointer_rules.h"

namespace bench {

namespace {

constexpr double kTilt = 90.0;  // degrees: 10 pixels a pass on each axis

// The pointer as the desktop keeps it: moved by the rules' steps, held on the screen.
class ModelPointer : public PointerActions {
 public:
  ModelPointer(Point start, int width, int height) : at(start), width_(width), height_(height) {}
  int MoveCursorBy(int dx, int dy) override {
    // At x = 3 a step of -10 ends at 0, not -7; a further step left changes nothing, and ZigZag
    // then counts no move on that axis.
    at.x = std::clamp(at.x + dx, 0, width_ - 1);
    at.y = std::clamp(at.y + dy, 0, height_ - 1);
    return 1;
  }
  int LeftDown() override { return ++buttons, 0; }
  int LeftUp() override { return ++buttons, 0; }
  int RightDown() override { return ++buttons, 0; }
  int RightUp() override { return ++buttons, 0; }

  Point at;
  int buttons = 0;

 private:
  int width_;
  int height_;
};

sim::Packet TiltPacket(double x, double y) {
  sim::RawSample sample;
  sim::SetTilt(sample, x, y);
  return sim::EncodePacket(sample);
}

void Feed(DataGlove& glove, PointerRules& rules, const sim::Packet& packet) {
  // ProcessPacket takes the payload alone, so the header is skipped.
  glove.ProcessPacket(packet.data() + sizeof sim::kHeader);
  rules.Apply(glove);
}

}  // namespace

sim::Packet LevelPacket() { return TiltPacket(0, 0); }

Course ZigZag(const DataGlove& glove, int settle, std::size_t count, Point start, int width,
              int height, int halfPeriod) {
  DataGlove model(glove);
  ModelPointer pointer(start, width, height);
  PointerRules rules(pointer);
  rules.Start();
  for (int i = 0; i < settle; ++i) Feed(model, rules, LevelPacket());
  // Undoes any movement from the settling packets; the button count is not reset, so it covers
  // them too.
  pointer.at = start;

  Course course;
  course.low = course.high = start;
  // Used as a divisor below, so halfPeriod must be at least 1.
  const std::size_t half = static_cast<std::size_t>(halfPeriod);
  for (std::size_t i = 0; i < count; ++i) {
    // Left and down first, so that the course stays to the left of and below its start.
    const double x = (i / half) % 2 == 0 ? kTilt : -kTilt;
    // With half = 10, x turns at packets 10 and 20, y at 5, 15 and 25.
    const double y = ((i + half / 2) / half) % 2 == 0 ? kTilt : -kTilt;
    course.packets.push_back(TiltPacket(x, y));
    const Point before = pointer.at;
    Feed(model, rules, course.packets.back());
    course.after.push_back(pointer.at);
    const bool moved = !(pointer.at == before);
    course.moves.push_back(moved);
    if (moved) ++course.moving;
    course.low = {std::min(course.low.x, pointer.at.x), std::min(course.low.y, pointer.at.y)};
    course.high = {std::max(course.high.x, pointer.at.x), std::max(course.high.y, pointer.at.y)};
  }
  course.buttonActions = pointer.buttons;
  return course;
}

}  // namespace bench
