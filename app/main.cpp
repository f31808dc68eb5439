// The toolkit's entry point: creates the application object and runs it, once the session has
// been looked at (see PrepareSession).
#include <wx/app.h>

#include "app/trevaniapp.h"
#include "platform/session_instance.h"

wxIMPLEMENT_APP_NO_MAIN(TrevaniApp);

int main(int argc, char** argv) {
  platform::PrepareSession();
  return wxEntry(argc, argv);
}
