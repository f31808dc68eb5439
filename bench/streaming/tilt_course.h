// The stream the benchmark sends: the hand tilted on both axes, each axis turned over in turn so
// that every packet moves the pointer to a new place, and where the pointer rules put it after
// each packet, worked out by the program's own glove record and rules.
#pragma once

#include <cstddef>
#include <vector>

#include "tools/sim/glove_packet.h"

class DataGlove;

namespace bench {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

struct Course {
  std::vector<sim::Packet> packets;
  std::vector<Point> after;  // the pointer after each packet
  std::vector<bool> moves;   // whether the packet moves the pointer
  std::size_t moving = 0;    // packets that move it
  Point low, high;           // the corners of the area the pointer covers
  int buttonActions = 0;     // presses and releases the rules would make (none)
};

// A level, open hand: the pointer stays where it is.
sim::Packet LevelPacket();

// `count` packets after `settle` level ones (which empty the glove's averaging window), with
// the pointer at `start` on a `width` x `height` screen when the course begins. Each axis turns
// over every `halfPeriod` packets, the vertical one half a period after the horizontal one, so
// that while one axis passes the dead zone the other still moves.
Course ZigZag(const DataGlove& glove, int settle, std::size_t count, Point start, int width,
              int height, int halfPeriod);

}  // namespace bench
