// The toolkit for in-process GUI tests: a virtual X server of the process's own, the toolkit
// started on it with an application object that shows nothing, failed toolkit assertions turned
// into test failures, and the toolkit's log recorded instead of shown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/log.h>

class TrevaniApp;

namespace gui_test {

// The application object: the program's own, whose OnInit has not run.
TrevaniApp& App();

struct LogRecord {
  wxLogLevel level;
  std::string text;
};

// What the toolkit's log received since the last ClearLog.
std::vector<LogRecord> LoggedRecords();
void ClearLog();

// Lets the toolkit run (X events, queued calls, idle work such as deferred deletion) until
// `done` holds or `timeoutMs` has passed; returns `done()`.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Lets the toolkit run for about `ms` milliseconds.
void RunFor(int ms);

}  // namespace gui_test
