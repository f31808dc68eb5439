#include "platform/toolkit_output.h"

namespace platform {

// The toolkit writes its texts to standard error here already.
void SendToolkitTextsToTheConsole() {}

}  // namespace platform
