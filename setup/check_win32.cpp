// What of the set-up check is Windows' own: a port is the system's COMn itself, and the
// desktop is the input desktop that SendInput reaches. No sound line: the tone goes through the
// system's own Beep, which has nothing to check. No screen saver line: a run switches it off
// through the system's settings, which always works.
#include <string>

#include "setup/check_report.h"

namespace setup {

std::string PortChain(const std::string& port, const std::string& device) {
  return device == port ? port : port + " (" + device + ")";
}

std::string PortOpensText() {
  return "a serial port that this user can open for reading and writing";
}

std::string ReconnectFix(const DataGlove& glove) {
  return "find the port that the glove is on with zervo-project detect, then move the glove "
         "there: zervo-project edit " +
         std::to_string(glove.id) + " --port N";
}

std::string MissingPortFix(const DataGlove& glove) {
  return "plug the glove in (its port comes with its adapter); or " + ReconnectFix(glove);
}

void CheckDesktopLines(CheckReport& report) {
  CheckProbedDesktop(report,
                     "unlock the computer and start the program on the desktop that you work on");
}

}  // namespace setup
