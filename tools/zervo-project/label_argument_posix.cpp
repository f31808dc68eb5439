#include "tools/zervo-project/label_argument.h"

// The terminal's own bytes: UTF-8 is taken as text, other bytes are kept as given.
std::string LabelArgument(const std::string& given) { return given; }
