// The toolkit's entry point: creates the application object and runs it.
#include "app/trevaniapp.h"

wxIMPLEMENT_APP(TrevaniApp);
