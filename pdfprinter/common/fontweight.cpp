// Whether a font family has a bold face (8-bit build).
#include "common/fontweight.h"

#include <windows.h>

#include "base/gdi.h"

namespace {

int CALLBACK SeeFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM found) {
  if (font->lfWeight < FW_BOLD) return 1;
  *reinterpret_cast<int*>(found) = 1;
  return 0;
}

}  // namespace

int FontHasBoldWeight(const char* face) {
  if (!face) return 0;
  LOGFONTA font{};  // all zero but the face: the ANSI character set
  lstrcpynA(font.lfFaceName, face, LF_FACESIZE);
  int found = 0;
  gdi::WindowDC screen;
  EnumFontFamiliesExA(screen.get(), &font, SeeFace, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}
