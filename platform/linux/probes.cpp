/*
 * Answers whether an X desktop and a sound output can be used, by opening each one and closing it
 * again at once. Each probe fills `detail` either way, with the reason for a failure or with what
 * was found.
 */
#include "platform/probes.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdlib>

namespace platform {
namespace {

void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

bool ProbeDesktop(std::string& detail) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    detail = "no X display: DISPLAY is not set";
    return false;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    detail = std::string("the X display ") + name + " does not open";
    return false;
  }
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  const bool hasXTest = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
  XCloseDisplay(display);
  if (!hasXTest) {
    detail = std::string("the X display ") + name + " has no XTest extension";
    return false;
  }
  detail = std::string("X display ") + name + ", with the XTest extension";
  return true;
}

bool ProbeSoundDevice(std::string& detail) {
  // The handler holds for the whole process and stays set after the probe; ALSA's default one
  // would print to stderr.
  snd_lib_error_set_handler(&QuietAlsaErrors);
  snd_pcm_t* pcm = nullptr;
  // Non-blocking, so that a device in use fails at once instead of holding up the probe.
  const int err = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (err < 0) {
    detail = std::string("ALSA's \"default\" device does not open: ") + snd_strerror(err);
    return false;
  }
  snd_pcm_close(pcm);
  detail = "ALSA's \"default\" device";
  return true;
}

}  // namespace platform
