// The commands that stream a glove: calibrate and monitor.
#pragma once

#include <cstdint>
#include <string>

#include "glove/project.h"

// Streams the glove of `id` until Enter, q or `seconds` (0: no limit), calibrating its finger
// ranges, then saves them. Ctrl-C, a port that cannot be opened or a glove silent for 4 s leave
// the project file untouched, with exit status 1.
int CalibrateGlove(const Project& project, const Project::FileState& state, std::int32_t id,
                   double seconds);

// The same live view without calibrating or saving; with `record`, every byte received goes to
// that file with its arrival time.
int MonitorGlove(const Project& project, std::int32_t id, const std::string& record,
                 double seconds);

// Streams the glove of `id` with the live view and measures its feel: the hand at rest for two
// seconds gives the centre, then the furthest tilt each way each direction's reach. Enter, q or
// `seconds` (0: no limit) saves them in feel.ini and switches the glove to the fitted motion;
// Ctrl-C, a port that cannot be opened or a glove silent for 4 s change nothing (exit status 1).
int MeasureFeel(const Project& project, std::int32_t id, double seconds);
