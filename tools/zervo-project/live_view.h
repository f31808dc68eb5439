// The live view of a streaming glove on the user's terminal: redrawn in place a few times a
// second when standard output is a terminal (fitted to its width, which may change meanwhile),
// plain lines (at most two a second) otherwise; and the keys that end it (see console.h).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "glove/data_glove.h"
#include "tools/zervo-project/console.h"

class LiveView {
 public:
  // `title` heads the view; `hint` (what the user should do) follows it on a terminal.
  LiveView(const std::string& title, const std::string& hint);
  ~LiveView();
  LiveView(const LiveView&) = delete;
  LiveView& operator=(const LiveView&) = delete;

  // Shows the glove as it is now, when the last showing was long enough ago (or `force`):
  // per finger the raw average, the range and a bar of the flexion; the two tilt angles.
  // `rangesFollow` says whether the ranges are the ones being calibrated.
  void Show(const DataGlove& glove, double seconds, std::uint64_t packets, bool started,
            bool force = false);
  // Lines shown under the glove on a terminal from the next showing on (what a step asks of the
  // user, what it found); plain output leaves them to the caller.
  void SetExtra(const std::vector<std::string>& lines) { extra_ = lines; }
  // Leaves the view: the cursor goes below it.
  void End();
  bool terminal() const { return terminal_; }

 private:
  using Clock = std::chrono::steady_clock;
  ConsoleOutput output_;
  bool terminal_;
  std::string title_, hint_;
  std::vector<std::string> extra_;
  int drawnLines_ = 0;  // rows on the terminal
  int drawnColumns_ = 0;
  bool shown_ = false;
  Clock::time_point last_;
};
