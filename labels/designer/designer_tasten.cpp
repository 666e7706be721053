// The keys of a layout object that has the focus: Ctrl with an arrow key nudges it by half a unit
// of the canvas's current scale (only that object; marked objects stay; the kind table says which
// kinds keys move), Ctrl alone puts the caret of a text object at its start and shows the current
// object's place in the toolbar, and F2 switches its frame (the kinds the table names in every
// format, the others only in the A4 card format). The object's own handling of the key follows.
#include <string>

#include "designer/designer.h"
#include "designer/designer_leiste.h"
#include "layoutfile/layout_format.h"

void designer::Objekt_KeyDown(Art art, int Index, int KeyCode, int Shift) {
  forms::Control* e = Element(art, Index);
  if (!e || Index == 0) return;
  const auto& b = etikettenlayout::Beschreibung(art);
  const bool textart = b.familie == etikettenlayout::Familie::Text;

  if (Shift == forms::vbCtrlMask && b.entwurf.tasten_schieben) {
    const float links = static_cast<float>(e->Left()), oben = static_cast<float>(e->Top());
    // The document moves the object first; the element then shows it.
    auto nach_links = [&](float x) {
      dokument.Platz_setzen({art, Index}, Stelle_mm(x), std::nullopt);
      e->Left(x);
    };
    auto nach_oben = [&](float y) {
      dokument.Platz_setzen({art, Index}, std::nullopt, Stelle_mm(y, false));
      e->Top(y);
    };
    if (KeyCode == VK_LEFT) nach_links(links - 0.5f);
    if (KeyCode == VK_UP) nach_oben(oben - 0.5f);
    if (KeyCode == VK_RIGHT) nach_links(links + 0.5f);
    if (KeyCode == VK_DOWN) nach_oben(oben + 0.5f);
    if (textart) {
      auto& t = static_cast<forms::TextBox&>(*e);
      t.SelStart(0);
      t.SelLength(0);
    }
    if (Index == Aktuell(art)) designer_leiste::Positionsfelder_mm(*this, *e);
  }

  if (KeyCode == VK_F2 && (b.entwurf.rahmen_immer || layoutdatei::ist_A4_Listentext(Combo_varo_hoehe.Text()))) {
    // A new frame makes a new window: the object keeps the focus it had.
    const bool fokus = e->window() && GetFocus() == e->window();
    Rahmen(*e, e->props().border_style == 1 ? 0 : 1);
    if (fokus) e->SetFocus();
  }
}
