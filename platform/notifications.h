// Desktop notifications: notes that ask for no click and go away by themselves.
//
// Threading: GUI thread only.
#pragma once

namespace platform {

// Whether a notification can be shown now without waiting on the outside world: on Linux the
// desktop's notification service is reached over the session bus, which must have answered us.
bool CanNotify();

}  // namespace platform
