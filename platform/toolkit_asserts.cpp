/*
 * Turns each failed toolkit check into one line of text and sends it to the trace when tracing is
 * on, otherwise straight to standard error.
 */
#include "platform/toolkit_asserts.h"

#include <wx/debug.h>
#include <wx/string.h>

#include <cstdio>

#include "platform/trace.h"

namespace platform {

namespace {

// Holds the caller's pointer, not a copy, so that string must outlive every later assertion.
const char* program_ = "trevani";

void Report(const wxString& file, int line, const wxString& function, const wxString& condition,
            const wxString& message) {
  const wxString text = wxString::Format("%s:%d in %s: \"%s\" failed%s%s", file, line, function,
                                         condition, message.empty() ? "" : ": ", message);
  const std::string utf8 = text.utf8_string();
  // The trace goes to standard error too: the line once.
  if (TraceEnabled()) {
    Trace("the toolkit's check %s", utf8.c_str());
    return;
  }
  std::fprintf(stderr, "%s: the toolkit's check %s\n", program_, utf8.c_str());
  std::fflush(stderr);
}

}  // namespace

void ReportToolkitAssertsOnStandardError(const char* program) {
  // Set before the handler is installed, so the first report already carries the name.
  program_ = program;
  wxSetAssertHandler(Report);
}

}  // namespace platform
