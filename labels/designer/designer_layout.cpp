// The designer's objects as a layout value and back.
#include "designer/designer.h"

etikettenlayout::Layout designer::Layout_aus_Objekten() const {
  etikettenlayout::Layout l;
  l.name = layout_nr;
  return l;
}

void designer::Objekte_aus_Layout(const etikettenlayout::Layout& layout) { layout_nr = layout.name; }
