// What the Pointer dialog's tilt dial writes beside its picture: the speed as whole pixels per
// second, and a legend that names each colour drawn.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tools/trevani-setup/tilt_dial.h"

namespace {

using testing::HasSubstr;
using testing::Not;

TEST(TiltDial, speedBelowHalfAPixel_isZeroWithoutASign) {
  TiltDialView view;
  view.live = true;
  view.speed[0] = -0.3;
  view.speed[1] = -0.49;
  EXPECT_THAT(DescribeTiltDial(view), HasSubstr(": 0, 0 px/s"));
  view.speed[0] = -0.6;
  EXPECT_THAT(DescribeTiltDial(view), HasSubstr(": -1, 0 px/s"));
}

TEST(TiltDial, legendNamesEachColourDrawn) {
  struct Case {
    bool fitted, measuring;
    const char* legend;
  };
  const Case cases[] = {
      {false, false, "grey: dead zone"},
      {true, false, "grey: dead zone; blue: reaches"},
      {true, true, "grey: dead zone; blue: reaches; green: the tilts seen"},
      {false, true, "grey: dead zone; green: the tilts seen"},
  };
  for (const Case& c : cases) {
    TiltDialView view;
    view.fitted = c.fitted;
    view.measuring = c.measuring;
    EXPECT_EQ(TiltDialLegend(view), c.legend);
  }
}

}  // namespace
