/*
 * Turns the words of the command line into one Request, or into a reason for refusing them.
 * ParseArguments starts from an empty error and a fresh Request, looks for a help option first and
 * then goes by the first word; `add` has its own loop in ParseAdd, which takes its label and
 * options in any order. Nothing here looks at the project, so an id that reads well may still
 * belong to no glove. After a failure the Request may be partly filled.
 */
#include "tools/zervo-project/arguments.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

// The header declares this `extern`; without that include, a const array at namespace scope would
// be private to this file and others could not link to it.
const char kSynopsis[] =
    "Usage: zervo-project list\n"
    "       zervo-project add LABEL --port N --hand right|left [--device PATH]\n"
    "       zervo-project remove ID\n"
    "       zervo-project --help | --version\n";

const char kDetails[] =
    "Manages the gloves of the project file zervo.ini in ${XDG_CONFIG_HOME:-$HOME/.config}/zervo.\n"
    "\n"
    "  list              each glove: id, hand, port, the device the port stands for, the\n"
    "                    finger ranges and the label\n"
    "  add LABEL         registers a glove under the next free id\n"
    "    --port N        its serial port COMn (1 is the first port)\n"
    "    --hand H        right or left\n"
    "    --device PATH   also points COMn at PATH (a link ports/COMn in the folder above)\n"
    "  remove ID         removes the glove with that id\n";

namespace {

// Takes the whole text or nothing, and leaves `value` alone on failure: "3x" stops at the x and is
// refused, and 2147483648 fits a long long but not 32 bits.
bool ParseInt32(const std::string& text, std::int32_t& value) {
  if (text.empty()) return false;
  // strtoll() sets errno on overflow but does not clear it on success, so an old value would
  // refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < std::numeric_limits<std::int32_t>::min() ||
      parsed > std::numeric_limits<std::int32_t>::max())
    return false;
  value = static_cast<std::int32_t>(parsed);
  return true;
}

// "--name value" or "--name=value"; advances `i` past what it took.
bool OptionValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                 std::string& value, bool& matched, std::string& error) {
  // False only when the value is missing. An argument that is some other option gives true with
  // `matched` false, and the caller tries the next name.
  const std::string& arg = args[i];
  matched = false;
  if (arg == name) {
    matched = true;
    if (i + 1 >= args.size()) {
      error = name + " needs a value";
      return false;
    }
    value = args[++i];
    return true;
  }
  // The "=" is part of the comparison, so "--ports=3" does not match "--port"; "--port=" matches
  // with an empty value.
  if (arg.compare(0, name.size() + 1, name + "=") == 0) {
    matched = true;
    value = arg.substr(name.size() + 1);
    return true;
  }
  return true;
}

bool ParseAdd(const std::vector<std::string>& args, Request& request, std::string& error) {
  bool haveLabel = false, havePort = false, haveHand = false, optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // After "--" every word is taken as a label, so one that starts with a dash can be given: add
    // --port 3 --hand left -- -spare.
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || arg.empty() || arg[0] != '-') {
      if (haveLabel) {
        error = "add takes one label; put a label with spaces in quotes";
        return false;
      }
      request.label = arg;
      haveLabel = true;
      continue;
    }
    std::string value;
    bool matched = false;
    if (!OptionValue(args, i, "--port", value, matched, error)) return false;
    if (matched) {
      if (!ParseInt32(value, request.port) || request.port < 1) {
        error = "bad port '" + value + "': give the number n of COMn, 1 or more";
        return false;
      }
      havePort = true;
      continue;
    }
    if (!OptionValue(args, i, "--hand", value, matched, error)) return false;
    if (matched) {
      if (value == "right") {
        request.type = 0;
      } else if (value == "left") {
        request.type = 1;
      } else {
        error = "bad hand '" + value + "': give right or left";
        return false;
      }
      haveHand = true;
      continue;
    }
    if (!OptionValue(args, i, "--device", value, matched, error)) return false;
    if (matched) {
#ifdef _WIN32
      error =
          "--device is for Linux, where a port is a link to a device; on Windows the glove's "
          "port is its COM port: give that with --port";
      return false;
#endif
      // An empty device in the Request means that no link is asked for, so "--device=" would
      // otherwise pass as if it had not been given.
      if (value.empty()) {
        error = "--device needs a path";
        return false;
      }
      request.device = value;
      continue;
    }
    error = "unknown option '" + arg + "'";
    return false;
  }
  if (!haveLabel)
    error = "add needs a label";
  else if (!havePort)
    error = "add needs --port N";
  else if (!haveHand)
    error = "add needs --hand right|left";
  // Still empty unless one of the three lines above set it: ParseArguments cleared it, and each
  // failure in the loop has already returned.
  return error.empty();
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, Request& request, std::string& error) {
  error.clear();
  request = Request();
  if (args.empty()) {
    error = "no command given";
    return false;
  }
  // Help wins over mistakes in the rest: "add --port --help" asks for help and is not a bad port.
  // The search ends at "--", so that "--help" can be a label after it.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      request.kind = Request::kHelp;
      return true;
    }
  }
  if (args.size() == 1 && args[0] == "--version") {
    request.kind = Request::kVersion;
    return true;
  }
  const std::string& command = args[0];
  if (command == "help") {
    request.kind = Request::kHelp;
    return true;
  }
  if (command == "list") {
    request.kind = Request::kList;
    if (args.size() > 1) {
      error = "list takes no arguments";
      return false;
    }
    return true;
  }
  if (command == "add") {
    request.kind = Request::kAdd;
    return ParseAdd(args, request, error);
  }
  if (command == "remove") {
    request.kind = Request::kRemove;
    if (args.size() != 2) {
      error = "remove needs one glove id";
      return false;
    }
    if (!ParseInt32(args[1], request.id)) {
      error = "bad glove id '" + args[1] + "'";
      return false;
    }
    return true;
  }
  error = "unknown command '" + command + "'";
  return false;
}
