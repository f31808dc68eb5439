// The position way's steadying on scripted hands, without a desktop: what the pointer does on a
// 1920-pixel-wide desktop (reach 40, dead zone 8: 30 pixels a degree) for a resting hand with a
// tremor, a click whose wrist slips while the finger bends, and a quick move to a target. The
// tilt goes through a ten-packet mean first, as the glove's averaging gives it, at 100 packets
// a second. Prints a table; asserts nothing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "pointer/feel.h"
#include "pointer/position_motion.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kPacket = 0.01;
constexpr double kWidth = 1920;

struct Hand {
  double tilt;  // angle[0] in degrees
  bool nearing;
  bool press;  // a press (or a release) on this packet
};

// The pointer's x in pixels over a hand of `packets` packets.
std::vector<double> Drive(const Feel& feel, int packets, const std::function<Hand(double)>& hand) {
  PositionMotion motion(feel);
  std::deque<double> window;
  std::vector<double> xs;
  double x = kWidth / 2;
  for (int i = 0; i < packets; ++i) {
    const Hand h = hand(i * kPacket);
    window.push_back(h.tilt);
    if (window.size() > 10) window.pop_front();
    double mean = 0;
    for (double t : window) mean += t;
    mean /= window.size();
    if (const std::optional<DesktopPlace> place = motion.Advance(mean, 0, kPacket, h.nearing))
      x = place->across * (kWidth - 1);
    if (h.press) motion.Clicked();
    xs.push_back(x);
  }
  return xs;
}

double Swing(const std::vector<double>& xs, std::size_t from) {
  double low = 1e9, high = -1e9;
  for (std::size_t i = from; i < xs.size(); ++i) {
    low = std::min(low, xs[i]);
    high = std::max(high, xs[i]);
  }
  return high - low;
}

struct Setting {
  const char* name;
  double minCutoff, beta, still, clickHold;
};

}  // namespace

int main() {
  const Feel defaults;
  const Setting settings[] = {
      {"all off", 0, 0, 0, 0},
      {"smoothing only", defaults.minCutoff, defaults.beta, 0, 0},
      {"defaults", defaults.minCutoff, defaults.beta, defaults.still, defaults.clickHold},
      {"no beta", defaults.minCutoff, 0, defaults.still, defaults.clickHold},
      {"beta 0.1", defaults.minCutoff, 0.1, defaults.still, defaults.clickHold},
      {"beta 0.2", defaults.minCutoff, 0.2, defaults.still, defaults.clickHold},
      {"still 1", defaults.minCutoff, defaults.beta, 1, defaults.clickHold},
      {"still 2", defaults.minCutoff, defaults.beta, 2, defaults.clickHold},
      {"cut-off 2 Hz", 2, defaults.beta, defaults.still, defaults.clickHold},
      {"cut-off 0.5 Hz", 0.5, defaults.beta, defaults.still, defaults.clickHold},
  };
  std::printf("%-17s %9s %9s %9s %9s %9s %9s\n", "setting", "5Hz 2deg", "10Hz 2deg", "5Hz 4deg",
              "click px", "move lag", "settle s");
  std::printf("%-17s %9s %9s %9s %9s %9s %9s\n", "", "swing px", "swing px", "swing px", "", "px",
              "");
  for (const Setting& s : settings) {
    Feel feel;
    feel.way = Feel::Way::kPosition;
    feel.minCutoff = s.minCutoff;
    feel.beta = s.beta;
    feel.still = s.still;
    feel.clickHold = s.clickHold;
    const auto tremor = [&](double hz, double degrees) {
      const std::vector<double> xs = Drive(feel, 400, [&](double t) {
        return Hand{16 + degrees * std::sin(2 * kPi * hz * t), false, false};
      });
      return Swing(xs, 100);
    };
    // A finger bends over 0.2 s from 0.5 s on while the wrist slips 3 degrees; the press is at
    // its end. How far the pointer is at the press from where it was when the bend began.
    std::vector<double> click = Drive(feel, 120, [&](double t) {
      const double bend = std::clamp((t - 0.5) / 0.2, 0.0, 1.0);
      return Hand{16 + 3 * bend, bend > 0.5 && bend < 1, std::fabs(t - 0.7) < kPacket / 2};
    });
    const double slip = std::fabs(click[70] - click[50]);
    // A move of 20 degrees in 0.25 s, then rest: how far behind at the end of the move, and how
    // long until the pointer is within 3 pixels of where the hand points.
    const std::vector<double> move = Drive(feel, 200, [&](double t) {
      return Hand{-std::min(t / 0.25, 1.0) * 20, false, false};
    });
    const double target = (0.5 + 0.5 * 12 / 32) * (kWidth - 1);
    const double lag = std::fabs(target - move[25]);
    int settled = 199;
    while (settled > 0 && std::fabs(move[settled - 1] - target) <= 3) --settled;
    std::printf("%-17s %9.1f %9.1f %9.1f %9.1f %9.1f %9.2f\n", s.name, tremor(5, 2), tremor(10, 2),
                tremor(5, 4), slip, lag, (settled - 25) * kPacket);
  }
  return 0;
}
