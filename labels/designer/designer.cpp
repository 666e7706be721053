#include "designer/designer.h"

#include <algorithm>

#include "foundation/einstellungen_katalog.h"
#include "foundation/oberflaeche.h"

designer::designer() {
  Caption("Entwurf Layout");
  ScaleMode(forms::vbMillimeters);
  Move(0, 0, 15000, 10000);
  picSource.Move(10, 20, 210, 130);
  picSource.ScaleMode(forms::vbMillimeters);
  VScroll_picsource.Move(230, 20, 5, 130);
  Combo_Schriftart.Move(10, 2, 60, 6);
  txt_schriftgroesse.Move(75, 2, 20, 6);
  Combo_Schriftart.on.Click = [this] { Combo_Schriftart_Click(); };
}

designer::~designer() = default;

void designer::Form_Load() {
  oberflaeche::Schriftarten_auflisten(Combo_Schriftart);
  oberflaeche::Schriftart_anwenden(*this, Combo_Schriftart, txt_schriftgroesse);
  Combo_Schriftart.Text(einstellungen::Einstellung_lesen(einstellungen::Combo_Schriftart));

  Msg = std::make_unique<MsgHook>();
  Msg->Before = [this](UINT& m, WPARAM& w, LPARAM& l, LRESULT& r) { Msg_Before(m, w, l, r); };
  Msg->Hook(hWnd(), {WM_MOUSEWHEEL});
}

void designer::Combo_Schriftart_Click() { oberflaeche::Schriftart_anwenden(*this, Combo_Schriftart, txt_schriftgroesse); }

void designer::Msg_Before(UINT& uMsg, WPARAM& wParam, LPARAM& lParam, LRESULT& retVal) {
  (void)uMsg;
  (void)lParam;
  (void)retVal;
  const int step = VScroll_picsource.LargeChange();
  const bool nach_unten = static_cast<short>(HIWORD(wParam)) < 0;
  VScroll_picsource.Value(std::clamp(VScroll_picsource.Value() + (nach_unten ? step : -step), VScroll_picsource.Min(),
                                     VScroll_picsource.Max()));
}
