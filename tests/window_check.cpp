// Questions about the Wine session's screen that the fresh-machine check and the tests ask from
// outside a program:
//   window_check <caption start>     exits with 0 when a visible top-level window of the session
//                                    has a caption that begins with the text, else with 1 (is the
//                                    label program's main window up?)
//   window_check --caption-buttons   exits with 0 when the prefix has the symbol font Marlett, else
//                                    with 1. Windows draw the caption buttons (minimise, maximise,
//                                    close), scroll arrows and check marks as characters of that
//                                    font; where it is missing another face stands in and the
//                                    buttons show the letters "0 1 r".
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "base/gdi.h"

namespace {

struct Search {
  const char* start;
  bool found;
};

BOOL CALLBACK look(HWND h, LPARAM p) {
  auto* s = reinterpret_cast<Search*>(p);
  char caption[256];
  if (IsWindowVisible(h) && GetWindowTextA(h, caption, sizeof caption) > 0 &&
      std::strncmp(caption, s->start, std::strlen(s->start)) == 0) {
    std::printf("window: %s\n", caption);
    s->found = true;
    return FALSE;
  }
  return TRUE;
}

// The face the system gives a request for Marlett: the font itself, or whatever stands in for it.
int caption_buttons() {
  LOGFONTA lf{};
  lf.lfHeight = -13;
  lf.lfCharSet = SYMBOL_CHARSET;
  std::strcpy(lf.lfFaceName, "Marlett");
  gdi::Font font(CreateFontIndirectA(&lf));
  gdi::WindowDC screen;
  gdi::Selection selected(screen.get(), font.get());
  char face[LF_FACESIZE] = "";
  if (!font || !screen.get() || GetTextFaceA(screen.get(), sizeof face, face) == 0) {
    std::fprintf(stderr, "caption buttons: no font could be selected\n");
    return 1;
  }
  if (lstrcmpiA(face, lf.lfFaceName) != 0) {
    std::printf("caption buttons: the font Marlett is missing, %s stands in (the buttons show letters)\n", face);
    return 1;
  }
  std::printf("caption buttons: drawn with Marlett\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_check <caption start> | --caption-buttons\n");
    return 2;
  }
  if (std::strcmp(argv[1], "--caption-buttons") == 0) return caption_buttons();
  Search s{argv[1], false};
  EnumWindows(look, reinterpret_cast<LPARAM>(&s));
  return s.found ? 0 : 1;
}
