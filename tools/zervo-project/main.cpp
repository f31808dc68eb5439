// zervo-project: registers the gloves of the project file and takes a real glove from the box to
// a working pointer: finds it, checks the set-up, calibrates its fingers and shows what it sends.
// This is how a glove gets registered and changed: the main window offers no editing.
#include <wx/init.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "glove/project.h"
#include "platform/toolkit_asserts.h"
#include "setup/detect.h"
#include "setup/edit_glove.h"
#include "tools/zervo-project/autostart_command.h"
#include "tools/zervo-project/commands.h"
#include "tools/zervo-project/feel_command.h"
#include "tools/zervo-project/fingers_command.h"
#include "tools/zervo-project/setup_commands.h"
#include "tools/zervo-project/stderr_messages.h"
#include "tools/zervo-project/stream_commands.h"
#include "trevani_version.h"

namespace {

const char kFooter[] =
    "Commands:\n"
    "  zervo-project detect [--all] [DEVICE...]\n"
    "  zervo-project add LABEL --port N --hand right|left [--device PATH]\n"
    "  zervo-project autostart ID | --off\n"
    "  zervo-project calibrate ID [--seconds N]\n"
    "  zervo-project check\n"
    "  zervo-project edit ID [--label LABEL] [--port N] [--hand right|left] [--device PATH]\n"
    "  zervo-project feel ID [--fitted | --classic] [VALUES...] | --measure [--seconds N]\n"
    "  zervo-project fingers ID [--finger N ACTION]... [--scroll-slowest V]\n"
    "                [--scroll-fastest V] [--scroll-reverse on|off] [--map | --classic]\n"
    "  zervo-project monitor ID [--record FILE] [--seconds N]\n"
    "  zervo-project list\n"
    "  zervo-project remove ID\n"
    "Each command has its own --help.\n"
    "\n"
#ifdef _WIN32
    "The project file is zervo.ini in the Windows directory; a port COMn is the system's serial\n"
    "port COMn (--device is not needed there).\n"
#else
    "The project file is zervo.ini in ${XDG_CONFIG_HOME:-$HOME/.config}/zervo; a port COMn stands\n"
    "for the device that the link ports/COMn there points at (otherwise /dev/ttyS<n-1>).\n"
#endif
    "Exit status: 0 done, 1 failed, 2 bad arguments.";

#ifdef _WIN32
// Both branches define the same three names, so main builds the detect command without asking for
// the system.
const char kDetectHelp[] =
    "finds the gloves attached (the system's COM ports, or the DEVICEs named: COM3, ...); skips "
    "a port that another program has open, and leaves each line's settings as it found them. "
    "Opening a port raises its DTR line, which resets some boards (their program starts "
    "again): the built-in and the USB modem-class ports, where such boards or a modem sit, are "
    "probed only when named or with --all";
const char kDevicesHelp[] = "ports to look at (COM3, ...), instead of all of them";
const char kAllHelp[] =
    "also probes the built-in and the USB modem-class ports, which are otherwise only listed";
#else
const char kDetectHelp[] =
    "finds the gloves attached (USB serial adapters, port links, or DEVICEs); skips a device "
    "that another program has open, and leaves each line's settings as it found them. "
    "Opening a port raises its DTR line, which resets some boards (their program "
    "starts again): the USB modem devices (ttyACM*), where such boards sit, are probed only when "
    "named or with --all";
const char kDevicesHelp[] = "devices to look at, instead of the USB serial ones";
const char kAllHelp[] =
    "also probes the USB modem devices (ttyACM*), which are otherwise only listed";
#endif

// Reads the whole text as a decimal number of 32 bits. `value` is written only on success, so the
// caller's default survives empty or bad text; main counts on that for commands that take no id.
bool ParseInt32(const std::string& text, std::int32_t& value) {
  if (text.empty()) return false;
  // strtoll reports an overflow through errno but never clears it, so a value left by an earlier
  // call would make a good number look bad.
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  // `end` stands at the first character not used: "12x" leaves it at the x and is refused. The two
  // limits catch what fits a long long but not 32 bits, such as 3000000000.
  if (errno != 0 || *end != '\0' || parsed < std::numeric_limits<std::int32_t>::min() ||
      parsed > std::numeric_limits<std::int32_t>::max())
    return false;
  value = static_cast<std::int32_t>(parsed);
  return true;
}

// A validator with a message of its own, for values CLI11 would otherwise report in its terms.
CLI::Validator Checked(std::function<std::string(const std::string&)> check) {
  // The check is copied into the validator because it runs later, within app.parse. CLI11 takes an
  // empty result as success and other text as the error message.
  return CLI::Validator([check](std::string& value) { return check(value); }, "");
}

// Judges only the form of the id. Zero and negative numbers pass, and whether a glove has that id
// is left to the command, once the project is loaded. The number read here is dropped; main reads
// it again after the parse.
CLI::Validator GloveId() {
  return Checked([](const std::string& value) {
    std::int32_t id = 0;
    return ParseInt32(value, id) ? std::string() : "bad glove id '" + value + "'";
  });
}

CLI::Validator Seconds() {
  return Checked([](const std::string& value) {
    char* end = nullptr;
    const double seconds = std::strtod(value.c_str(), &end);
    // Written as !(seconds > 0) so that "nan", which strtod accepts and which compares false with
    // everything, is refused too; "inf" fails the upper bound. Zero must not pass, since main uses
    // it for "no limit given".
    if (value.empty() || *end != '\0' || !(seconds > 0) || seconds > 86400)
      return "bad time '" + value + "': give seconds, more than 0";
    return std::string();
  });
}

// A number for a value of the feel; its range is checked with the others, since a reach's
// depends on the dead zone.
CLI::Validator FeelNumber() {
  return Checked([](const std::string& value) {
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    // strtod also takes "inf" and "nan", and turns "1e999" into infinity; isfinite refuses all
    // three.
    if (value.empty() || *end != '\0' || !std::isfinite(number))
      return "bad number '" + value + "'";
    return std::string();
  });
}

// Splits at the first comma: "3,-4.5" gives x 3 and y -4.5, while "1,2,3" fails because the second
// part "2,3" is not read to its end. It serves both as the check of --centre and to read it
// afterwards. On failure x and y may already have been overwritten, so they count only when the
// result is true.
bool ParseCentre(const std::string& text, double& x, double& y) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  const std::string first = text.substr(0, comma), second = text.substr(comma + 1);
  char* end = nullptr;
  x = std::strtod(first.c_str(), &end);
  if (first.empty() || *end != '\0' || !std::isfinite(x)) return false;
  y = std::strtod(second.c_str(), &end);
  return !second.empty() && *end == '\0' && std::isfinite(y);
}

// The check also stores the number: ParseInt32 writes it through the reference while CLI11
// validates the text. The variable passed in must therefore live until app.parse is over, as
// main's locals do. On a refusal it may hold a number below 1, but then no command runs.
CLI::Validator PortNumber(std::int32_t& port) {
  return Checked([&port](const std::string& value) {
    if (!ParseInt32(value, port) || port < 1)
      return "bad port '" + value + "': give the number n of COMn, 1 or more";
    return std::string();
  });
}

CLI::Validator HandName() {
  return Checked([](const std::string& value) {
    return value == "right" || value == "left" ? std::string()
                                               : "bad hand '" + value + "': give right or left";
  });
}

CLI::Validator DevicePath() {
  return Checked([](const std::string& value) {
#ifdef _WIN32
    (void)value;
    return std::string(
        "--device is for Linux, where a port is a link to a device; on Windows the "
        "glove's port is its COM port: give that with --port");
#else
    // An empty path is refused, which lets the edit command take an empty change.device as "not
    // given".
    return value.empty() ? std::string("--device needs a path") : std::string();
#endif
  });
}

}  // namespace

int main(int argc, char** argv) {
  platform::ReportToolkitAssertsOnStandardError("zervo-project");
  CLI::App app{"Manages the gloves of the project file and sets a glove up for a run.",
               "zervo-project"};
  app.set_version_flag("--version", std::string("zervo-project ") + TREVANI_VERSION);
  // Exactly one command is parsed in a run, which is why the commands can share variables and why
  // the chain at the end of main finds a single match.
  app.require_subcommand(1);
  app.footer(kFooter);

  Request request;
  // Several commands bind the same string, such as id or seconds. An option that was not given
  // leaves its string empty, and the code after the parse goes by that.
  std::string port, hand, id, seconds, record;
  setup::DetectOptions detectOptions;

  CLI::App* list = app.add_subcommand(
      "list", "lists each glove: id, label, hand, port and its device, finger ranges");

  CLI::App* add = app.add_subcommand("add", "registers a glove under the next free id");
  add->add_option("label", request.label, "the name shown in the glove list")
      ->type_name("LABEL")
      ->required();
  // The text lands in `port`, which is not read again; the number the command uses is put into
  // request.port by the check.
  add->add_option("--port", port, "its serial port COMn: the number n, 1 or more")
      ->type_name("N")
      ->required()
      ->check(PortNumber(request.port));
  add->add_option("--hand", hand, "right or left")
      ->type_name("right|left")
      ->required()
      ->check(HandName());
  add->add_option("--device", request.device,
                  "also points COMn at PATH (a link ports/COMn in the config folder)")
      ->type_name("PATH")
      ->check(DevicePath());

  setup::EditRequest change;
  std::string newLabel, newHand;
  // Apart from request.port, so that the number for edit goes into `change` only after the parse
  // and only when --port was given.
  std::int32_t newPort = 0;
  CLI::App* edit = app.add_subcommand(
      "edit",
      "changes the label, hand or port of the glove with that id, which keeps its id, "
      "finger ranges and feel");
  edit->add_option("id", id, "the glove's id (see list)")
      ->type_name("ID")
      ->required()
      ->check(GloveId());
  CLI::Option* editLabel =
      edit->add_option("--label", newLabel, "the name shown in the glove list")->type_name("LABEL");
  CLI::Option* editPort = edit->add_option("--port", port, "its serial port COMn: the number n")
                              ->type_name("N")
                              ->check(PortNumber(newPort));
  CLI::Option* editHand = edit->add_option("--hand", newHand, "right or left")
                              ->type_name("right|left")
                              ->check(HandName());
  edit->add_option("--device", change.device,
                   "points the glove's port (the new one, with --port) at PATH")
      ->type_name("PATH")
      ->check(DevicePath());
  // Runs within app.parse, after the options of edit are read. The ValidationError it throws is a
  // ParseError, so it ends in the handler below with status 2, like other bad arguments.
  edit->callback([&] {
    if (editLabel->count() + editPort->count() + editHand->count() == 0 && change.device.empty())
      throw CLI::ValidationError("give one or more of --label, --port, --hand and --device");
  });

  CLI::App* remove = app.add_subcommand("remove", "removes the glove with that id");
  remove->add_option("id", id, "the glove's id (see list)")
      ->type_name("ID")
      ->required()
      ->check(GloveId());

  CLI::App* detect = app.add_subcommand("detect", kDetectHelp);
  detect->add_option("devices", detectOptions.devices, kDevicesHelp)->type_name("DEVICE");
  detect->add_flag("--all", detectOptions.all, kAllHelp);

  bool autostartOff = false;
  CLI::App* autostart =
      app.add_subcommand("autostart", "starts trevani on the glove ID at each login, or no more");
  // Not required here, unlike in the other commands that take an id, because --off goes without
  // one; the callback below sorts out the combinations.
  autostart->add_option("id", id, "the glove's id (see list)")->type_name("ID")->check(GloveId());
  autostart->add_flag("--off", autostartOff,
                      "removes the entry: trevani no longer starts at login");
  autostart->callback([&] {
    // True when both or neither were given. With neither, id.empty() and !autostartOff are both
    // true; with both, they are both false. A lone id gives false against true and passes.
    if (id.empty() == !autostartOff) throw CLI::ValidationError("give either a glove ID or --off");
  });

  CLI::App* check = app.add_subcommand(
      "check", "checks what a run needs: project file, glove devices, desktop, sound");

  CLI::App* calibrate = app.add_subcommand(
      "calibrate", "sets the glove's finger ranges from an open hand and a fist, and saves them");
  calibrate->add_option("id", id, "the glove's id (see list)")
      ->type_name("ID")
      ->required()
      ->check(GloveId());
  calibrate->add_option("--seconds", seconds, "end after N seconds")
      ->type_name("N")
      ->check(Seconds());

  CLI::App* monitor = app.add_subcommand(
      "monitor", "shows what the glove sends, live; can record it for zervo-sim --replay");
  monitor->add_option("id", id, "the glove's id (see list)")
      ->type_name("ID")
      ->required()
      ->check(GloveId());
  monitor
      ->add_option("--record", record,
                   "also writes every byte received, with its arrival time, to FILE (which "
                   "zervo-sim --replay plays back)")
      ->type_name("FILE");
  monitor->add_option("--seconds", seconds, "end after N seconds")
      ->type_name("N")
      ->check(Seconds());

  FeelRequest feelRequest;
  bool measure = false;
  // The numbers stay text through the parse, because 0 is a value some of them allow and could not
  // mean "not given". FeelNumber refuses empty text, so an empty string can only mean that the
  // option was absent.
  std::string feelValues[kFeelValues], steadyValues[kSteadyValues], reachAll, centre;
  CLI::App* feel = app.add_subcommand(
      "feel",
      "shows or sets how the glove's tilt moves the pointer: the classic rules, the fitted "
      "motion, or the position way, with their values (kept in feel.ini beside the project "
      "file)");
  feel->add_option("id", id, "the glove's id (see list)")
      ->type_name("ID")
      ->required()
      ->check(GloveId());
  CLI::Option* fitted =
      feel->add_flag("--fitted", feelRequest.fitted, "moves the pointer by the fitted motion");
  CLI::Option* classic = feel->add_flag(
      "--classic", feelRequest.classic,
      "moves it by the classic rules again (a step of a ninth of the tilt on each packet beyond "
      "30 degrees); the fitted values are kept");
  CLI::Option* position = feel->add_flag(
      "--position", feelRequest.position,
      "puts the pointer where the hand points: the tilt from the centre to each direction's "
      "reach spans the desktop to its edge; the other values are kept");
  // CLI11 applies an exclusion in both directions, so this line and the next cover the three
  // pairs, and at most one way of moving can be asked for.
  fitted->excludes(classic);
  position->excludes(fitted)->excludes(classic);
  // Ties each option to the value it sets, so that one loop after the parse can hand them all over
  // with the option's own name for messages.
  std::vector<std::pair<CLI::Option*, FeelValue>> valueOptions;
  // CLI11 writes to the string by reference during the parse, so feelValues must stay in place
  // until then. Each FeelValue serves as the index of its own string.
  const auto value = [&](const char* name, FeelValue which, const char* type, const char* help) {
    CLI::Option* option = feel->add_option(name, feelValues[static_cast<int>(which)], help)
                              ->type_name(type)
                              ->check(FeelNumber());
    valueOptions.emplace_back(option, which);
    return option;
  };
  value("--dead-zone", FeelValue::kDeadZone, "D",
        "degrees either side of the centre that move nothing (0 to 60; 8 at first)");
  // Kept out of valueOptions because it stands for four values at once; it is spread over the
  // directions after the parse.
  CLI::Option* reach =
      feel->add_option("--reach", reachAll,
                       "the tilt from the centre, in degrees, at which the pointer moves "
                       "fastest, in all four directions (the dead zone + 2 to 90; 40 at first)")
          ->type_name("D")
          ->check(FeelNumber());
  for (auto [name, which] : {std::pair{"--reach-left", FeelValue::kReachLeft},
                             std::pair{"--reach-right", FeelValue::kReachRight},
                             std::pair{"--reach-up", FeelValue::kReachUp},
                             std::pair{"--reach-down", FeelValue::kReachDown}})
    value(name, which, "D", "the reach of that direction alone (over --reach for that one)");
  value("--slowest", FeelValue::kSlowest, "V",
        "pixels per second just outside the dead zone (1 to 500; 10 at first)");
  value("--fastest", FeelValue::kFastest, "V",
        "pixels per second at the reach and beyond (the slowest to 5000; 1000 at first)");
  value("--curve", FeelValue::kCurve, "C",
        "how the speed grows from the slowest to the fastest: 1 evenly, more slowly at first "
        "above 1 (0.5 to 4; 2 at first)");
  // A list of its own, since SteadyValue numbers its values separately from FeelValue and its
  // numbers index steadyValues.
  std::vector<std::pair<CLI::Option*, SteadyValue>> steadyOptions;
  for (auto [name, which, type, help] :
       {std::tuple{"--min-cutoff", SteadyValue::kMinCutoff, "F",
                   "the position way's smoothing of a still hand, Hz: lower is steadier, 0 "
                   "smooths nothing (0 to 30; 1 at first)"},
        std::tuple{"--beta", SteadyValue::kBeta, "B",
                   "how fast the smoothing gives way as the hand moves faster (0 to 10; 0.05 at "
                   "first)"},
        std::tuple{"--still", SteadyValue::kStill, "D",
                   "degrees the resting hand may wander without moving the pointer, 0 for none "
                   "(0 to 10; 0.5 at first)"},
        std::tuple{"--click-hold", SteadyValue::kClickHold, "MS",
                   "milliseconds the pointer holds after a press and after a release, 0 for "
                   "none (0 to 1000; 150 at first)"}}) {
    CLI::Option* option = feel->add_option(name, steadyValues[static_cast<int>(which)], help)
                              ->type_name(type)
                              ->check(FeelNumber());
    steadyOptions.emplace_back(option, which);
  }
  // The check reads the pair only to judge its form; the numbers are read once more after the
  // parse.
  feel->add_option("--centre", centre,
                   "the resting hand's tilt, in degrees (-60 to 60 each; 0,0 at first)")
      ->type_name("X,Y")
      ->check(Checked([](const std::string& text) {
        double x = 0, y = 0;
        return ParseCentre(text, x, y) ? std::string()
                                       : "bad centre '" + text + "': give two numbers X,Y";
      }));
  CLI::Option* measureOption = feel->add_flag(
      "--measure", measure,
      "measures the centre (the hand at rest for 2 seconds) and each direction's reach (the "
      "hand tilted as far as is comfortable) with the live view; Enter saves them and switches "
      "to the fitted motion, Ctrl-C changes nothing");
  // `needs` turns --seconds without --measure into an error, as showing or setting values has
  // nothing to time.
  feel->add_option("--seconds", seconds, "with --measure: end and save after N seconds")
      ->type_name("N")
      ->check(Seconds())
      ->needs(measureOption);
  // Refuses whatever else was given along with --measure. Without this such values would be
  // dropped silently, since main goes to MeasureFeel without looking at feelRequest. The id is
  // compared without dashes because it is a positional argument.
  feel->callback([&] {
    if (!measure) return;
    for (const CLI::Option* option : feel->get_options())
      if (option->count() > 0 && option != measureOption && option->get_name() != "id" &&
          option->get_name() != "--seconds")
        throw CLI::ValidationError("--measure takes no other value than --seconds");
  });

  FingersRequest fingersRequest;
  std::string scrollSlowest, scrollFastest, scrollReverse;
  CLI::App* fingers = app.add_subcommand(
      "fingers",
      "shows or sets what each finger does: the classic buttons of the glove's hand, or a map "
      "of one action per finger (kept in feel.ini beside the project file)");
  fingers->add_option("id", id, "the glove's id (see list)")
      ->type_name("ID")
      ->required()
      ->check(GloveId());
  // Repeated options add up to one flat list: "--finger 1 left --finger 3 scroll" gives 1, left,
  // 3, scroll, which SetFingers reads two at a time. Finger numbers and actions are not checked
  // here but there.
  fingers
      ->add_option("--finger", fingersRequest.fingers,
                   "what finger N (1-5, as zervo-sim --bend numbers them) does: left, right, "
                   "middle, double, drag, scroll, pause or none; may be given again for another "
                   "finger, and switches to the map")
      ->type_name("N ACTION")
      ->expected(2)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  fingers
      ->add_option("--scroll-slowest", scrollSlowest,
                   "lines per second of a scroll just outside the dead zone (0.1 to 100; 1 "
                   "at first)")
      ->type_name("V")
      ->check(FeelNumber());
  fingers
      ->add_option("--scroll-fastest", scrollFastest,
                   "lines per second at the reach and beyond (the slowest to 200; 20 at "
                   "first)")
      ->type_name("V")
      ->check(FeelNumber());
  fingers
      ->add_option("--scroll-reverse", scrollReverse,
                   "on: a tilt that would move the pointer down scrolls up (off at first)")
      ->type_name("on|off")
      ->check(Checked([](const std::string& value) {
        return value == "on" || value == "off" ? std::string()
                                               : "bad value '" + value + "': give on or off";
      }));
  // Only --classic excludes it. A --finger may go with either flag: SetFingers then stores the
  // action and lets the flag decide whether the map is used.
  CLI::Option* mapOption =
      fingers->add_flag("--map", fingersRequest.map, "uses the finger map again, as it is kept");
  fingers
      ->add_flag("--classic", fingersRequest.classic,
                 "back to the classic fingers of the glove's hand; the map is kept for later")
      ->excludes(mapOption);

  const auto badArguments = [](const std::string& text) {
    std::fprintf(stderr, "zervo-project: %s\nTry 'zervo-project --help'.\n", text.c_str());
    return 2;
  };
  // This test and the next come before the parse, where CLI11 would report a missing or unknown
  // command in its own words.
  if (argc < 2) return badArguments("no command given");
  const std::string first = argv[1];
  // Arguments that begin with a dash go on to the parser, so that --help and --version work
  // without a command.
  if (!first.empty() && first[0] != '-') {
    bool known = false;
    // With an empty filter get_subcommands returns every command registered; without an argument
    // it would return those already parsed, of which there are none yet.
    for (const CLI::App* command : app.get_subcommands({})) known |= command->get_name() == first;
    if (!known) return badArguments("unknown command '" + first + "'");
  }
  try {
    // The checks and callbacks set up above run in here, so the port numbers are stored and the
    // errors they raise are thrown before this returns.
    app.parse(argc, argv);
  } catch (const CLI::CallForVersion& e) {
    // CallForVersion is itself a kind of ParseError, so its handler has to stand before the
    // general one.
    std::printf("%s\n", e.what());
    return 0;
  } catch (const CLI::ParseError& e) {
    // A call for help arrives as an exception with exit code 0, and app.exit prints the text. Real
    // errors carry CLI11's own codes, which badArguments replaces by 2.
    if (e.get_exit_code() == 0) return app.exit(e);  // --help
    return badArguments(e.what());
  }
  // HandName let only "right" or "left" through. For commands without --hand this gives 0, which
  // does no harm because only AddGlove receives the request.
  request.type = hand == "left" ? 1 : 0;
  std::int32_t gloveId = 0;
  // The result needs no test: GloveId has already accepted any text given, and without one gloveId
  // stays 0.
  ParseInt32(id, gloveId);
  // --reach sets the four directions; one given by itself goes over it.
  if (!reachAll.empty())
    for (FeelValue which : {FeelValue::kReachLeft, FeelValue::kReachRight, FeelValue::kReachUp,
                            FeelValue::kReachDown})
      feelRequest.Give(which, std::strtod(reachAll.c_str(), nullptr), reach->get_name());
  // Must follow --reach so that a single direction overwrites it: "--reach 40 --reach-up 25"
  // leaves 40 for left, right and down and 25 for up, each remembered with the option that gave
  // it.
  for (const auto& [option, which] : valueOptions) {
    const std::string& text = feelValues[static_cast<int>(which)];
    if (!text.empty())
      feelRequest.Give(which, std::strtod(text.c_str(), nullptr), option->get_name());
  }
  // The type of `which` picks the other overload of Give, the one that fills the steadying values.
  for (const auto& [option, which] : steadyOptions) {
    const std::string& text = steadyValues[static_cast<int>(which)];
    if (!text.empty())
      feelRequest.Give(which, std::strtod(text.c_str(), nullptr), option->get_name());
  }
  double centreX = 0, centreY = 0;
  // Without --centre the text is empty and has no comma, so ParseCentre fails and the zeros above
  // are not passed on as a wish for 0,0.
  if (ParseCentre(centre, centreX, centreY)) {
    feelRequest.Give(FeelValue::kCentreX, centreX, "--centre");
    feelRequest.Give(FeelValue::kCentreY, centreY, "--centre");
  }
  // Shared by calibrate, monitor and feel --measure; 0 stands for no --seconds, which Seconds()
  // keeps apart from a real time by refusing 0.
  const double limit = seconds.empty() ? 0 : std::strtod(seconds.c_str(), nullptr);
  if (!scrollSlowest.empty())
    fingersRequest.scrollSlowest = std::strtod(scrollSlowest.c_str(), nullptr);
  if (!scrollFastest.empty())
    fingersRequest.scrollFastest = std::strtod(scrollFastest.c_str(), nullptr);
  // The optional is left empty when the option is absent, so "off" as a wish differs from no wish
  // at all.
  if (!scrollReverse.empty()) fingersRequest.scrollReverse = scrollReverse == "on";

  // wxBase only: strings and the translation lookup, no display.
  wxInitializer initializer;
  // Help, the version and bad arguments have returned by now, so they need neither the toolkit nor
  // the project file.
  if (!initializer.IsOk()) {
    std::fputs("zervo-project: cannot initialise the toolkit\n", stderr);
    return 1;
  }

  // Declared before the project, which is given it, so that it is destroyed after the project.
  StderrMessages messages;
  Project project(messages);
  const Project::FileState state = project.Load();
  WarnIfDamaged(project, state);
  // An App used as a condition tells whether that command was parsed. The result of the command
  // becomes the exit status of the program.
  if (*list) return ListGloves(project, state);
  if (*add) return AddGlove(project, state, request);
  if (*remove) return RemoveGlove(project, state, gloveId);
  if (*edit) {
    // count() asks whether the option was given, not what it holds, so an empty label still
    // reaches EditGlove. Fields that were not asked for are left unset.
    if (editLabel->count()) change.label = newLabel;
    if (editPort->count()) change.port = newPort;
    if (editHand->count()) change.type = newHand == "left" ? 1 : 0;
    return EditGlove(project, state, gloveId, change);
  }
  if (*autostart) return autostartOff ? AutostartOff() : AutostartGlove(project, gloveId);
  if (*detect) return DetectGloves(project, detectOptions);
  if (*check) return CheckSetup(project, state);
  if (*calibrate) return CalibrateGlove(project, state, gloveId, limit);
  if (*monitor) return MonitorGlove(project, gloveId, record, limit);
  if (*feel) {
    // Goes first because the callback of feel has made sure that no other value came with
    // --measure.
    if (measure) return MeasureFeel(project, gloveId, limit);
    return feelRequest.any() ? SetFeel(project, gloveId, feelRequest) : ShowFeel(project, gloveId);
  }
  // "fingers 3" alone shows the map; any option that any() knows of makes it a change.
  if (*fingers)
    return fingersRequest.any() ? SetFingers(project, gloveId, fingersRequest)
                                : ShowFingers(project, gloveId);
  // Reached only if no command matched, which require_subcommand(1) rules out as long as each
  // command has its branch above. A new command needs one too.
  return 2;
}
