// Writes the pictures of "APP_ICON" as PNG files for the desktop entry, at build time:
//   xpm_to_png OUT32.png OUT16.png
// Needs no display: only the toolkit's image code runs.
#include <cstdio>

#include <wx/image.h>
#include <wx/init.h>

#include "resources/app_icon.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: xpm_to_png OUT32.png OUT16.png\n");
    return 2;
  }
  wxInitializer toolkit;
  if (!toolkit.IsOk()) return 1;
  wxImage::AddHandler(new wxPNGHandler);
  const char* const* pictures[2] = {APP_ICON_xpm, APP_ICON_16_xpm};
  for (int i = 0; i < 2; ++i) {
    wxImage image(pictures[i]);
    if (!image.IsOk() || !image.SaveFile(argv[1 + i], wxBITMAP_TYPE_PNG)) {
      std::fprintf(stderr, "xpm_to_png: cannot write %s\n", argv[1 + i]);
      return 1;
    }
  }
  return 0;
}
