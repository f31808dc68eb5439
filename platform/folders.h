// The folder face of the platform layer: where the program keeps its files.
#pragma once

#include <string>

namespace platform {

// The folder that holds the project file and the port links (the place of the Windows
// directory); it need not exist yet.
std::string ConfigFolder();

// `name` inside the config folder, joined with the system's separator.
std::string ConfigPath(const std::string& name);

// The folder of the user's own data (measurements the program keeps for the user):
// ${XDG_DATA_HOME:-$HOME/.local/share}/trevani on Linux, %LOCALAPPDATA%\Trevani on Windows; it
// need not exist yet. Empty when the system names no such folder.
std::string DataFolder();

// `name` inside the data folder, joined with the system's separator; empty when there is none.
std::string DataPath(const std::string& name);

}  // namespace platform
