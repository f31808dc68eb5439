#include "platform/file_lock.h"

namespace platform {

std::string LockPathFor(const std::string& file) { return file + ".lock"; }

}  // namespace platform
