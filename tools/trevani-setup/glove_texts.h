// The window's texts about gloves, ports and the project file: each failure one sentence with
// its fix.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <string>

#include "glove/project.h"
#include "glove/shown_label.h"

// A project file that was there but could not be read whole, and what to do.
std::string UnreadableProjectText(const Project::FileState& state);

// The set-up library's texts (lower case, for a command's "zervo-project: " prefix) as a
// sentence of their own: a capital first letter and a full stop.
std::string Sentence(const std::string& text);

// A port that did not open, with the reason the sampler gave.
std::string PortFailedText(std::int32_t comport, const std::string& reason);

// A glove that sent nothing for 4 s.
std::string SilentGloveText(std::int32_t comport);
