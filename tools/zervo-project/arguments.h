// The command line of zervo-project, read into one request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Request {
  enum Kind { kHelp, kVersion, kList, kAdd, kRemove };
  Kind kind = kHelp;
  std::string label;      // add: bytes exactly as given
  std::int32_t port = 0;  // add: COMn
  std::int32_t type = 0;  // add: 0 right hand, 1 left hand
  std::string device;     // add: empty when no link is asked for
  std::int32_t id = 0;    // remove
};

// The usage lines, and what --help prints after them.
extern const char kSynopsis[];
extern const char kDetails[];

// Reads the arguments after the program name. False, with the reason in `error`, when they do
// not make one request.
bool ParseArguments(const std::vector<std::string>& args, Request& request, std::string& error);
