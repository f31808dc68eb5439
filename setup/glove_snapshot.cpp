/*
 * Copies a glove's values and the rules' outcome into one plain record, and turns such a record
 * into a line of text. The text depends on the record's two flags: without packets it is one fixed
 * sentence, and with unknown ranges each finger shows its raw value alone.
 */
#include "setup/glove_snapshot.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "setup/calibration.h"
#include "setup/rules_preview.h"

// Sets live to true and leaves packets at 0 and rangesKnown at true; LiveGlove::OnSample then
// overwrites all three from its sample.
GloveSnapshot TakeSnapshot(const DataGlove& glove, const RulesPreview& preview) {
  GloveSnapshot shot;
  shot.live = true;
  shot.type = glove.type;
  for (int f = 0; f < DataGlove::kFingers; ++f) {
    shot.raw[f] = setup::FingerAverage(glove, f);
    shot.fmin[f] = glove.fmin[f];
    shot.fmax[f] = glove.fmax[f];
    shot.flex[f] = glove.flex[f];
  }
  shot.angle[0] = glove.angle[0];
  shot.angle[1] = glove.angle[1];
  shot.dx = preview.dx();
  shot.dy = preview.dy();
  shot.leftHeld = preview.leftHeld();
  shot.rightHeld = preview.rightHeld();
  return shot;
}

std::string DescribeSnapshot(const GloveSnapshot& shot) {
  if (!shot.live) return "no packets from the glove";
  std::string text;
  char part[160];
  for (int f = 0; f < DataGlove::kFingers; ++f) {
    // An infinite or NaN flexion is left out together with its range, so the text never shows one
    // as a percentage.
    if (shot.rangesKnown && std::isfinite(shot.flex[f]))
      std::snprintf(part, sizeof part, "finger %d: raw %.0f, range %d-%d, %.0f %%; ", f + 1,
                    shot.raw[f], shot.fmin[f], shot.fmax[f], shot.flex[f]);
    else
      std::snprintf(part, sizeof part, "finger %d: raw %.0f; ", f + 1, shot.raw[f]);
    text += part;
  }
  std::snprintf(part, sizeof part, "tilt %.1f, %.1f degrees, step %d, %d px; ", shot.angle[0],
                shot.angle[1], shot.dx, shot.dy);
  text += part;
  text += std::string("left button ") + (shot.leftHeld ? "held" : "released") + ", right button " +
          (shot.rightHeld ? "held" : "released");
  return text;
}
