// The status icon's pictures: the application icon with a mark for each kind of state, so that
// the state shows at a glance, also to a user who cannot tell the colours apart.
#pragma once

#include <wx/image.h>

#include <string>

enum class StatusKind { Idle, Running, Paused, Waiting, Scrolling, DragHeld };

// The picture's name, for the tray ("trevani-paused").
std::string StatusPictureName(StatusKind kind);
// 32 x 32 pixels with an alpha channel: no run greyed, the others in colour with their mark
// in the lower right corner (a dot, two bars, a ring, two arrows, a square).
wxImage StatusPicture(StatusKind kind);
