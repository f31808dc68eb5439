#include "tools/zervo-project/live_view.h"

#include <cmath>
#include <cstdio>

#include "setup/calibration.h"

namespace {

constexpr auto kTerminalPeriod = std::chrono::milliseconds(200);  // five redraws a second
constexpr auto kPlainPeriod = std::chrono::milliseconds(500);     // two lines a second
constexpr int kBarWidth = 20;

std::string Bar(float percent) {
  const double clamped = std::isfinite(percent) ? std::fmin(std::fmax(percent, 0.0), 100.0) : 0;
  const int filled = static_cast<int>(std::lround(clamped * kBarWidth / 100.0));
  return "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "]";
}

std::string Percent(float percent) {
  if (!std::isfinite(percent)) return "  -- %";
  char text[16];
  std::snprintf(text, sizeof text, "%4.0f %%", percent);
  return text;
}

}  // namespace

LiveView::LiveView(const std::string& title, const std::string& hint)
    : terminal_(output_.terminal()), title_(title), hint_(hint) {}

LiveView::~LiveView() { End(); }

void LiveView::Show(const DataGlove& glove, double seconds, std::uint64_t packets, bool started,
                    bool force) {
  const Clock::time_point now = Clock::now();
  if (shown_ && !force && now - last_ < (terminal_ ? kTerminalPeriod : kPlainPeriod)) return;
  shown_ = true;
  last_ = now;
  char line[256];
  if (!terminal_) {
    std::string text;
    std::snprintf(line, sizeof line, "%6.1f s %6llu packets  raw", seconds,
                  static_cast<unsigned long long>(packets));
    text = line;
    for (int f = 0; f < DataGlove::kFingers; ++f) {
      std::snprintf(line, sizeof line, " %4.0f", setup::FingerAverage(glove, f));
      text += line;
    }
    if (started) {
      text += "  ranges";
      for (int f = 0; f < DataGlove::kFingers; ++f) {
        std::snprintf(line, sizeof line, " %d-%d", glove.fmin[f], glove.fmax[f]);
        text += line;
      }
    }
    std::snprintf(line, sizeof line, "  tilt %.1f %.1f\n", glove.angle[0], glove.angle[1]);
    std::fputs((text + line).c_str(), stdout);
    std::fflush(stdout);
    return;
  }

  std::vector<std::string> lines;
  lines.push_back(title_);
  if (!hint_.empty()) lines.push_back(hint_);
  std::snprintf(line, sizeof line, "%.1f s, %llu packets%s", seconds,
                static_cast<unsigned long long>(packets),
                started ? "" : " (waiting for the first ten samples)");
  lines.push_back(line);
  lines.push_back("");
  lines.push_back("finger   raw average   range          flexion");
  for (int f = 0; f < DataGlove::kFingers; ++f) {
    std::snprintf(line, sizeof line, "  %d        %6.1f      %4d - %-4d    %s %s", f + 1,
                  setup::FingerAverage(glove, f), glove.fmin[f], glove.fmax[f],
                  Bar(started ? glove.flex[f] : 0).c_str(),
                  started ? Percent(glove.flex[f]).c_str() : "");
    lines.push_back(line);
  }
  std::snprintf(line, sizeof line, "tilt     x %6.1f deg   y %6.1f deg", glove.angle[0],
                glove.angle[1]);
  lines.push_back(line);
  lines.insert(lines.end(), extra_.begin(), extra_.end());

  output_.Redraw(lines, drawnLines_);
  drawnLines_ = static_cast<int>(lines.size());
}

void LiveView::End() {
  if (terminal_ && drawnLines_ > 0) std::fflush(stdout);
  drawnLines_ = 0;
}
