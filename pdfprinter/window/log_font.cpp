/*
 * Makes font descriptions that start with the common default face and assigns them field by field,
 * so a new field must be added to the assignment operator as well.
 */
#include "window/log_font.h"

#include "common/globals.h"

CLASSLIB_IMPLEMENT_RUNTIME(CLogFont, CObject)

CLogFont::CLogFont() : FaceName(CommonGlobals.DefaultFontFace) {}

CLogFont::CLogFont(const CLogFont& other) = default;

CLogFont& CLogFont::operator=(const CLogFont& other) {
  if (this == &other) return *this;
  FaceName = other.FaceName;
  Size = other.Size;
  Bold = other.Bold;
  Underline = other.Underline;
  Italic = other.Italic;
  StrikeOut = other.StrikeOut;
  Escapement = other.Escapement;
  CharSet = other.CharSet;
  return *this;
}

CLogFont::~CLogFont() = default;
