/*
 * Draws a glove's state as a block of rows redrawn in place on a terminal, or as one line per
 * showing elsewhere. Show() drops a call that comes too soon, then takes one of the two forms. The
 * terminal form builds its lines, fits them to the window and hands them to ConsoleOutput with the
 * count of rows drawn before, so each showing depends on the counts the last one left.
 */
#include "tools/zervo-project/live_view.h"

#include <cmath>
#include <cstdio>

#include "setup/calibration.h"
#include "tools/zervo-project/terminal_rows.h"

namespace {

constexpr auto kTerminalPeriod = std::chrono::milliseconds(200);  // five redraws a second
constexpr auto kPlainPeriod = std::chrono::milliseconds(500);     // two lines a second
constexpr int kBarWidth = 20;
// The finger rows' widths: the full row with its bar, and the narrow one without the bar.
constexpr int kFullRow = 67;
constexpr int kNarrowRow = 24;

std::string Bar(float percent, int width) {
  // The clamp keeps both repeat counts below from going negative. At width 20, 37 percent gives
  // 7.4, so 7 marks and 13 dots; 130 percent fills all 20, and a value that is not finite fills
  // none.
  const double clamped = std::isfinite(percent) ? std::fmin(std::fmax(percent, 0.0), 100.0) : 0;
  const int filled = static_cast<int>(std::lround(clamped * width / 100.0));
  return "[" + std::string(filled, '#') + std::string(width - filled, '.') + "]";
}

std::string Percent(float percent) {
  if (!std::isfinite(percent)) return "  -- %";
  char text[16];
  std::snprintf(text, sizeof text, "%4.0f %%", percent);
  return text;
}

}  // namespace

// terminal_ reads output_, so output_ must stay declared before it in the class.
LiveView::LiveView(const std::string& title, const std::string& hint)
    : terminal_(output_.terminal()), title_(title), hint_(hint) {}

LiveView::~LiveView() { End(); }

void LiveView::Show(const DataGlove& glove, double seconds, std::uint64_t packets, bool started,
                    bool force) {
  const Clock::time_point now = Clock::now();
  // A dropped call leaves last_ alone, so the period runs from the last real showing.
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
  // A row never wider than the terminal (less its last column, where a terminal would wrap):
  // a narrow one keeps the numbers and gives the bar what room is left.
  const ConsoleOutput::Size size = output_.WindowSize();
  const int columns = size.columns - 1;
  const bool full = columns >= kFullRow;
  // The 9 is what surrounds the bar: two brackets, a space and the six characters of the
  // percentage. With 40 usable columns the bar gets 40 - 24 - 9 = 7; below 5 it is left out.
  const int bar = full ? kBarWidth : std::min(kBarWidth, columns - kNarrowRow - 9);
  lines.push_back(full ? "finger   raw average   range          flexion"
                       : "finger   raw   range      flexion");
  for (int f = 0; f < DataGlove::kFingers; ++f) {
    const std::string flexion =
        (bar >= 5 ? Bar(started ? glove.flex[f] : 0, bar) + " " : std::string()) +
        (started ? Percent(glove.flex[f]) : "");
    std::snprintf(line, sizeof line,
                  full ? "  %d        %6.1f      %4d - %-4d    %s" : "  %d  %6.1f  %4d-%-4d  %s",
                  f + 1, setup::FingerAverage(glove, f), glove.fmin[f], glove.fmax[f],
                  flexion.c_str());
    lines.push_back(line);
  }
  std::snprintf(line, sizeof line, "tilt     x %6.1f deg   y %6.1f deg", glove.angle[0],
                glove.angle[1]);
  lines.push_back(line);
  lines.insert(lines.end(), extra_.begin(), extra_.end());

  std::vector<std::string> rows = TerminalRows(lines, columns);
  // A view taller than the window could not be gone back over: its foot is left out.
  if (static_cast<int>(rows.size()) > size.rows - 1)
    rows.resize(static_cast<std::size_t>(std::max(1, size.rows - 1)));
  // After a change of width the rows on the screen were laid out for other columns, which Redraw
  // has to know before it goes back over them.
  const bool resized = drawnLines_ > 0 && size.columns != drawnColumns_;
  output_.Redraw(rows, drawnLines_, resized);
  drawnLines_ = static_cast<int>(rows.size());
  drawnColumns_ = size.columns;
}

void LiveView::End() {
  if (terminal_ && drawnLines_ > 0) std::fflush(stdout);
  // With the count at 0 a second call, such as the destructor's after an explicit End(), does
  // nothing more, and a later Show() draws afresh.
  drawnLines_ = 0;
}
