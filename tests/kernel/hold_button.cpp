// Makes the virtual mouse, presses the left button and holds it: prints the device's kernel name
// and waits to be killed.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/linux/desktop_backend.h"

int main() {
  std::string problem;
  auto desktop = platform::OpenDesktop(platform::DesktopBackend::Uinput, &problem);
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  // Whoever reads the device opens it first, then says so on standard input.
  std::printf("%s\n", platform::VirtualMouseSysName().c_str());
  std::fflush(stdout);
  char go = 0;
  if (read(0, &go, 1) != 1) return 1;
  desktop->SendButton(platform::MouseButton::Left, true);
  std::printf("held\n");
  std::fflush(stdout);
  for (;;) pause();
}
