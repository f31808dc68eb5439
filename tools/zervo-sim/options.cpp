/*
 * Turns the command line into an Options and holds the help text that describes it. ParseOptions
 * walks the arguments once, splits off a value attached with '=', and stores each checked value
 * straight away, so a later option overrides an earlier one. Lists of numbers go through
 * ParseNumbers and, where integers are needed, Whole, before anything is cast or stored. Options
 * that exclude each other are compared only after the walk. The first problem ends the parse with
 * false and a message in error.
 */
#include "tools/zervo-sim/options.h"

#include <cmath>
#include <sstream>
#include <vector>

namespace zervo_sim {

// A const array at namespace scope is private to its file by default; the extern declaration in
// options.h is what lets main.cpp link to it. The ranges and defaults in the text are copies of
// those in ParseOptions and Options, so a change there needs one here. The raw string ends at the
// first closing parenthesis followed by a double quote, so the text must not contain that pair.
const char kUsage[] = R"(Usage: zervo-sim [options]

A simulated Zervo data glove. It opens a pseudo-terminal and prints the path of its other end
(the device a program opens as the glove's serial port) on the first line of standard output.
Like the glove, it starts streaming 20-byte packets when it receives "ssss" and stops on "eeee".

Options:
  --link N          make ${XDG_CONFIG_HOME:-$HOME/.config}/zervo/ports/COMN a link to the
                    simulated glove, so that a glove set to port N uses it; the link is
                    removed at exit (a link that was there before is put back)
  --device PATH     be the glove on the serial device PATH (for instance one end of a
                    null-modem cable) instead of a new pseudo-terminal
  --socket PATH     be the glove at the far end of the stream socket PATH, which a virtual
                    machine listens on for its serial adapter's cable (qemu's -chardev
                    socket,server=on with -device usb-serial); waits up to a minute for it
  --rate N          packets per second while streaming (0.1 ... 10000; default 100)
  --tilt X,Y        tilt in degrees (-180 ... 180): X on axis 0, Y on axis 1 (default 0,0)
  --bend F1,F2,F3,F4,F5
                    bend of each finger in percent (0 ... 100; default 0, an open hand)
  --raw A0,A1,A2,F0,F1,F2,F3,F4
                    raw readings: axes -32767 ... 32767, fingers 0 ... 1023
  --timeline FILE   values over time, replayed from the start at each "ssss" (see below)
  --replay FILE     send again, from the start at each "ssss", the bytes of a recording made
                    by zervo-project monitor --record, each at the moment it arrived then;
                    not with --timeline or --interactive
  -i, --interactive drive the glove from the keyboard (see below); not with --timeline
  -v, --verbose     print the commands received and the number of packets sent
  -h, --help        show this text
  --version         show the version

Values given more than once: the later one counts; --tilt and --bend change only their own part
of what --raw set before them.

Timeline file: one change per line, "<seconds> <what> <numbers>", with the seconds counted
from "ssss" and never going back; a value holds until a later line changes it. '#' starts a
comment. What:
  tilt X Y                   tilt in degrees
  bend F1 F2 F3 F4 F5        bend of each finger in percent
  finger N PERCENT           bend of finger N (1 ... 5) alone
  raw A0 A1 A2 F0 F1 F2 F3 F4   raw readings
  sweep N LOW HIGH PERIOD    finger N opens and closes between raw LOW and HIGH: a quarter
                             of each PERIOD (seconds) rising, a quarter at HIGH, a quarter
                             falling, a quarter at LOW; until a later line sets that finger
For example:
  0.0 tilt 0 0
  0.5 tilt 40 0        # the pointer moves left
  1.5 tilt 0 0
  2.0 finger 1 60      # the left button goes down (right hand)
  2.5 finger 1 0       # and up again

Interactive keys: Left and Right arrows tilt axis 0 by 10 degrees (Left moves the pointer
left), Up and Down tilt axis 1 (Down moves it down), 1 to 5 bend or straighten that finger,
space or 0 levels the hand and opens it, q quits.

Ctrl-C or SIGTERM ends the program cleanly (the link is removed, the terminal restored).

Exit status: 0 done, 1 the terminal, device or link could not be set up, 2 bad arguments.
)";

namespace {

// Reads exactly count numbers separated by commas. An empty item, as in "1,,2", makes stod throw
// and is refused like any other text that is no number. After a failure, values may hold the items
// read so far.
bool ParseNumbers(const std::string& text, std::size_t count, std::vector<double>& values) {
  values.clear();
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    std::size_t used = 0;
    double v = 0;
    try {
      v = std::stod(item, &used);
    } catch (const std::exception&) {
      return false;
    }
    // stod stops at the first character it cannot use: for "40x" used is 2 and the size 3, so the
    // item is refused. It also accepts "nan" and "inf"; a NaN would slip through range tests such
    // as v[0] < 0.1 || v[0] > 10000, where both comparisons are false.
    if (used != item.size() || !std::isfinite(v)) return false;
    values.push_back(v);
  }
  // getline yields no item after a final comma, so "1,2," would count as two numbers without the
  // second test. Empty text gives no values, and as count is at least 1 here, back() is not
  // reached on an empty string.
  return values.size() == count && text.back() != ',';
}

// Tests the value and not the spelling, so "1e3" passes as 1000. Both bounds are included, which
// keeps the casts to int that follow in range.
bool Whole(double v, double low, double high) {
  return v == std::floor(v) && v >= low && v <= high;
}

}  // namespace

// Writes into options as it goes, so after a false return they may be partly changed and should
// not be used.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  std::vector<double> v;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool hasValue = false;
    const std::size_t equals = arg.find('=');
    // Splits at the first '=' only, so a path may contain more of them: "--device=/a=b" gives
    // "/a=b". Short options are not split, so "-v=1" ends up as an unknown option.
    if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
      hasValue = true;
    }
    // Uses the attached value, even an empty one, or else moves i on to the next argument. That
    // argument is taken even when it starts with a dash, which is what lets "--tilt -10,0" work.
    auto takeValue = [&]() {
      if (hasValue) return true;
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      value = argv[++i];
      return true;
    };
    // Returns false so that a branch can return it directly. Call it after takeValue, since the
    // message quotes value.
    auto bad = [&](const char* what) {
      error = "bad value for " + arg + ": \"" + value + "\" (" + what + ")";
      return false;
    };
    // Refuses an attached value, so "--verbose=yes" is an error and not silently taken as on.
    auto flag = [&]() {
      if (!hasValue) return true;
      error = arg + " takes no value";
      return false;
    };

    if (arg == "--help" || arg == "-h") {
      if (!flag()) return false;
      options.help = true;
    } else if (arg == "--version") {
      if (!flag()) return false;
      options.version = true;
    } else if (arg == "--verbose" || arg == "-v") {
      if (!flag()) return false;
      options.verbose = true;
    } else if (arg == "--interactive" || arg == "-i") {
      if (!flag()) return false;
      options.interactive = true;
    } else if (arg == "--link") {
      if (!takeValue()) return false;
      // The order matters: v[0] is read only once ParseNumbers has confirmed that there is exactly
      // one number.
      if (!ParseNumbers(value, 1, v) || !Whole(v[0], 1, 9999))
        return bad("a port number 1 ... 9999");
      options.link = static_cast<int>(v[0]);
    } else if (arg == "--device") {
      if (!takeValue()) return false;
      if (value.empty()) return bad("a device path");
      options.device = value;
    } else if (arg == "--socket") {
      if (!takeValue()) return false;
      if (value.empty()) return bad("a socket's path");
      options.socket = value;
    } else if (arg == "--rate") {
      if (!takeValue()) return false;
      if (!ParseNumbers(value, 1, v) || v[0] < 0.1 || v[0] > 10000)
        return bad("packets per second, 0.1 ... 10000");
      options.rate = v[0];
    } else if (arg == "--tilt") {
      if (!takeValue()) return false;
      if (!ParseNumbers(value, 2, v) || std::fabs(v[0]) > 180 || std::fabs(v[1]) > 180)
        return bad("two angles in degrees, -180 ... 180, such as 40,0");
      sim::SetTilt(options.sample, v[0], v[1]);
    } else if (arg == "--bend") {
      if (!takeValue()) return false;
      if (!ParseNumbers(value, 5, v)) return bad("five percentages, such as 0,60,0,0,0");
      for (double p : v)
        if (p < 0 || p > 100) return bad("five percentages 0 ... 100");
      sim::SetBend(options.sample, {v[0], v[1], v[2], v[3], v[4]});
    } else if (arg == "--raw") {
      if (!takeValue()) return false;
      if (!ParseNumbers(value, 8, v)) return bad("eight raw readings: three axes, five fingers");
      // All eight readings are checked before the first is stored, so a refused --raw leaves the
      // sample as it was.
      for (int k = 0; k < 8; ++k)
        if (k < 3 ? !Whole(v[k], -32767, 32767) : !Whole(v[k], 0, 1023))
          return bad("axes -32767 ... 32767, fingers 0 ... 1023");
      // Replaces all the axes and fingers, and with them the effect of any --tilt or --bend given
      // earlier. Items 3 to 7 become fingers 0 to 4: "0,0,0,512,0,0,0,0" sets fingers[0] to 512.
      for (int a = 0; a < 3; ++a) options.sample.axes[a] = static_cast<int>(v[a]);
      for (int f = 0; f < 5; ++f) options.sample.fingers[f] = static_cast<int>(v[3 + f]);
    } else if (arg == "--replay") {
      if (!takeValue()) return false;
      if (value.empty()) return bad("a recording's path");
      options.replay = value;
    } else if (arg == "--timeline") {
      if (!takeValue()) return false;
      options.timeline = value;
    } else {
      // Quotes argv[i] and not arg, so an attached value shows in the message too.
      error = "unknown option \"" + std::string(argv[i]) + "\"";
      return false;
    }
  }
  // Checked after the loop so that the order of the options makes no difference.
  if (!options.replay.empty() && (options.interactive || !options.timeline.empty())) {
    error = "--replay goes with neither --interactive nor --timeline";
    return false;
  }
  if (!options.device.empty() && !options.socket.empty()) {
    error = "--device and --socket do not go together";
    return false;
  }
  if (options.interactive && !options.timeline.empty()) {
    error = "--interactive and --timeline do not go together";
    return false;
  }
  return true;
}

}  // namespace zervo_sim
