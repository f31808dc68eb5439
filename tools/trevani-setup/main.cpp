#include "tools/trevani-setup/setup_app.h"

wxIMPLEMENT_APP(SetupApp);
