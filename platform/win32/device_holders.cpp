// Who holds a device on Windows: a COM port that another program has open refuses every other
// opening with "access denied", so there is nothing to look for beforehand.
#include "platform/device_holders.h"

namespace platform {

std::vector<DeviceHolder> DeviceHolders(const std::string&) { return {}; }

std::string DeviceLockFile(const std::string&) { return std::string(); }

}  // namespace platform
