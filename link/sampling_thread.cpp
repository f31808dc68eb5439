#include "link/sampling_thread.h"

#include "glove/data_glove.h"
#include "glove/project.h"
#include "platform/sound.h"
#include "pointer/pointer_actions.h"
#include "pointer/pointer_rules.h"

SamplingThread::SamplingThread(DataGlove& glove, Project& project, platform::Messages& frame)
    : SamplingThread(glove, project, frame, platform::SystemSound(),
                     [&frame] { return OpenSystemPointer(&frame); }) {}

SamplingThread::SamplingThread(DataGlove& glove, Project& project, platform::Messages& frame,
                               platform::Sound& sound, PointerFactory pointer)
    : wxThread(wxTHREAD_JOINABLE),
      glove(glove),
      project(project),
      frame(frame),
      port(this->frame),
      sound_(sound),
      pointer_(std::move(pointer)) {}

wxThread::ExitCode SamplingThread::Entry() {
  running = false;
  if (!port.OpenPort(glove)) return 0;
  running = true;

  const std::unique_ptr<PointerActions> pointer = pointer_();
  PointerRules rules(*pointer);
  rules.Start();
  port.SendCommand("ssss");
  while (glove.sampling && !TestDestroy()) {
    port.ReadPacket(glove);
    if (project.current) rules.Apply(*project.current);
  }
  // A button still held would stay down on the desktop (every later move a drag) with the
  // screen saver off, and the user has no other mouse to release it with.
  rules.ReleaseHeld();
  port.SendCommand("eeee");
  port.ClosePort();
  sound_.Beep(1500, 50);
  running = false;
  return 0;
}
