// The toolkit's entry point, once the session bus has been looked at: a bus that takes the
// connection and never answers would otherwise hold up the toolkit's start without a limit.
// Windows has no session bus; there the look is nothing.
#include <wx/app.h>

#include "platform/session_instance.h"
#include "platform/toolkit_asserts.h"
#include "tools/trevani-setup/setup_app.h"

wxIMPLEMENT_APP_NO_MAIN(SetupApp);

int main(int argc, char** argv) {
  platform::ReportToolkitAssertsOnStandardError("trevani-setup");
  platform::PrepareSession();
  return wxEntry(argc, argv);
}
