// An ini text read through the toolkit's wxFileConfig whole or not at all. The parser itself
// skips what it cannot read (a group name without its ']', a line without '=', text after a
// group name, a value given twice), drops everything after a NUL byte or of a text that is not
// UTF-8, and stops on an assertion at a group written twice; here each of these is found first
// and named by its line, and whatever the parser still complains of counts the same.
//
// Threading: any thread; the parser's complaints are caught on the calling thread only.
#pragma once

#include <wx/fileconf.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct WholeIni {
  std::unique_ptr<wxFileConfig> config;  // empty when the text was not read whole
  std::string damage;                    // "line 3: ..." when it was not; empty otherwise
};

WholeIni ReadWholeIni(const std::vector<std::uint8_t>& bytes);
// An empty config, as a missing file gives.
std::unique_ptr<wxFileConfig> EmptyIni();
