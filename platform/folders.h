// The folder face of the platform layer: where the program keeps its files.
#pragma once

#include <string>

namespace platform {

// The folder that holds the project file and the port links (the place of the Windows
// directory); it need not exist yet.
std::string ConfigFolder();

// `name` inside the config folder, joined with the system's separator.
std::string ConfigPath(const std::string& name);

}  // namespace platform
