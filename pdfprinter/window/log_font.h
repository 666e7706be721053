// The package's storable description of a font (the text items of the print job name carry one):
// face, point size and the style numbers, with the package's user-interface face by default.
#pragma once

#include "classlib/window.h"

// Its runtime record names it "CLogFont", the name under which the description is stored.
class CLogFont : public CObject {
  CLASSLIB_DECLARE_RUNTIME(CLogFont)

 public:
  // The user-interface face (resource string 10047, read at the common library's start), 12
  // points, regular, the default character set.
  CLogFont();
  CLogFont(const CLogFont& other);
  // Copies the face and the seven numbers.
  CLogFont& operator=(const CLogFont& other);
  ~CLogFont() override;

  CString FaceName;
  int Size = 12;
  int Bold = 0;       // 1 = weight 700, 0 = weight 400
  int Underline = 0;
  int Italic = 0;
  int StrikeOut = 0;
  int Escapement = 0;  // tenths of a degree
  int CharSet = 1;     // DEFAULT_CHARSET
};
