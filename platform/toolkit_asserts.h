// The toolkit's assertions (and the program's own wxASSERTs) in a released program: each goes to
// standard error and the trace, and the program goes on. The toolkit's own handler opens a box
// that waits for a click, which a glove user may not be able to give, and which holds up the
// start of a run.
//
// Threading: call once, first thing in main(); the handler then runs on whichever thread
// asserts.
#pragma once

namespace platform {

// `program`: the name the lines begin with ("trevani").
void ReportToolkitAssertsOnStandardError(const char* program);

}  // namespace platform
