/*
 * Builds the status pictures from the application icon: StatusPicture() greys it for Idle and
 * otherwise paints a mark over its lower right quarter. MarkOf() gives that mark as a colour and a
 * test of single pixels, so the painting loop needs to know nothing of shapes. StatusPictureName()
 * finds the name by the kind's position in the enumeration.
 */
#include "app/status_pictures.h"

#include <cmath>
#include <cstdlib>
#include <functional>

#include "resources/app_icon.h"

namespace {

struct Colour {
  unsigned char r, g, b;
};

struct Mark {
  Colour colour;
  // Whether the mark covers a pixel, in the mark's own square of kSize pixels.
  std::function<bool(int x, int y)> covers;
};

constexpr int kPicture = 32;
constexpr int kSize = 16;  // the mark's square, in the picture's lower right corner
// This is 7.5, between the two central pixels, so that the round marks come out symmetrical.
constexpr double kMiddle = (kSize - 1) / 2.0;

double FromMiddle(int x, int y) { return std::hypot(x - kMiddle, y - kMiddle); }

Mark MarkOf(StatusKind kind) {
  switch (kind) {
    case StatusKind::Running:
      return {{0, 150, 60}, [](int x, int y) { return FromMiddle(x, y) <= 6.5; }};
    case StatusKind::Paused:
      return {{220, 140, 0}, [](int x, int y) {
                return y >= 2 && y <= 13 && ((x >= 3 && x <= 6) || (x >= 9 && x <= 12));
              }};
    case StatusKind::Waiting:
      return {{230, 90, 0}, [](int x, int y) {
                const double r = FromMiddle(x, y);
                return r <= 6.5 && r >= 3.5;
              }};
    case StatusKind::Scrolling:
      // An arrow up over an arrow down.
      return {{0, 90, 210}, [](int x, int y) {
                // The value of half grows away from the middle: at y = 6 it is 1 and the arrow
                // spans x = 2 to 12, at y = 1 it is 6 and only the tip at x = 7 is left.
                const int half = y < 8 ? 7 - y : y - 8;
                return std::abs(x - 7) <= 6 - half && half <= 6 && (y < 7 || y > 8);
              }};
    case StatusKind::DragHeld:
      return {{200, 0, 0}, [](int x, int y) { return x >= 2 && x <= 13 && y >= 2 && y <= 13; }};
    case StatusKind::Idle:
      break;
  }
  return {{0, 0, 0}, [](int, int) { return false; }};
}

}  // namespace

std::string StatusPictureName(StatusKind kind) {
  // In the order of StatusKind.
  static const char* const kNames[] = {"trevani-idle",    "trevani-running",   "trevani-paused",
                                       "trevani-waiting", "trevani-scrolling", "trevani-drag"};
  // The kind is the index, so a kind added to the enumeration needs its name at the same place, or
  // this reads past the array.
  return kNames[static_cast<int>(kind)];
}

wxImage StatusPicture(StatusKind kind) {
  wxImage picture(APP_ICON_xpm);
  // SetAlpha() below needs an alpha channel to write to.
  if (!picture.HasAlpha()) picture.InitAlpha();
  if (kind == StatusKind::Idle) return picture.ConvertToGreyscale();
  const Mark mark = MarkOf(kind);
  const int left = kPicture - kSize;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      if (mark.covers(x, y)) {
        picture.SetRGB(left + x, left + y, mark.colour.r, mark.colour.g, mark.colour.b);
        picture.SetAlpha(left + x, left + y, 255);
        continue;
      }
      // A white edge around the mark keeps it apart from the hand beneath.
      bool nearMark = false;
      // A pixel outside the mark turns white when one of its eight neighbours is covered; places
      // outside the square count as not covered.
      for (int dy = -1; dy <= 1 && !nearMark; ++dy)
        for (int dx = -1; dx <= 1 && !nearMark; ++dx) {
          const int nx = x + dx, ny = y + dy;
          nearMark = nx >= 0 && ny >= 0 && nx < kSize && ny < kSize && mark.covers(nx, ny);
        }
      if (nearMark) {
        picture.SetRGB(left + x, left + y, 255, 255, 255);
        picture.SetAlpha(left + x, left + y, 255);
      }
    }
  return picture;
}
