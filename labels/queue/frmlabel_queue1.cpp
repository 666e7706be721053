#include "queue/frmlabel_queue1.h"

#include "forms/globals.h"
#include "forms/vb_convert.h"
#include "foundation/debug1.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/feiern.h"
#include "foundation/helfer.h"
#include "foundation/oberflaeche.h"
#include "foundation/programm_bezeichnungen.h"

namespace pb = programm_bezeichnungen;

frmlabel_queue1::frmlabel_queue1() : Hauptfenster_Dienste(this) {
  Move(0, 0, einstellungen::Hauptfenster_Breite_Vorgabe, 9000);
  VScroll_picsource.Move(14800, 600, 255, 6000);
  VScroll_grid.Move(14800, 6700, 255, 2000);
  Combo_suche_in_Spalte.Visible(false);
  Hauptfenster_anmelden(this);
}

frmlabel_queue1::~frmlabel_queue1() = default;

void frmlabel_queue1::Form_Load() {
  // The wheel hook comes first; a new one replaces (and unhooks) the one of an earlier load.
  Msg = std::make_unique<MsgHook>();
  Msg->Before = [this](UINT& m, WPARAM& w, LPARAM& l, LRESULT& r) { Msg_Before(m, w, l, r); };
  Msg->Hook(hWnd(), {WM_MOUSEWHEEL});

  Caption(pb::Produktname + " " + pb::Anzeigeversion + " [" + layout_nr + "] ");
  pb::Editionsdaten_setzen();
  if (pb::Edition == "ORVESSA") feiern::Feiertagsbild_anzeigen();

  debug_test = vb::Val(einstellungen::Einstellung_roh(einstellungen::DEBUG));
  if (debug_test == 1) {
    auto& d = forms::Loaded<debug1>();
    d.Show(forms::vbModeless);
    d.Left(0);
    d.Top(forms::Screen().Height() - d.Height());
    d.Width(forms::Screen().Width());
  }
  Caption(pb::Produktname + " " + pb::Anzeigeversion + " [" + layout_nr + "] ");
}

void frmlabel_queue1::Form_Unload(int& Cancel) {
  (void)Cancel;
  if (vb::Val(einstellungen::Einstellung_roh(einstellungen::Check_dasi)) == 1) oberflaeche::Datensicherung_starten();
  helfer::Fensterprozedur_wiederherstellen(hWnd());
}

void frmlabel_queue1::Msg_Before(UINT& uMsg, WPARAM& wParam, LPARAM& lParam, LRESULT& retVal) {
  (void)uMsg;
  (void)lParam;
  (void)retVal;
  forms::ScrollBar* bar = Mausrad_Ziel == "vorschau" ? static_cast<forms::ScrollBar*>(&VScroll_picsource)
                          : Mausrad_Ziel == "grid"   ? static_cast<forms::ScrollBar*>(&VScroll_grid)
                                                     : nullptr;
  if (!bar) return;
  const int step = bar->props().large_change;
  const bool zum_Benutzer = static_cast<short>(HIWORD(wParam)) < 0;
  int wert = bar->Value() + (zum_Benutzer ? step : -step);
  wert = std::clamp(wert, bar->Min(), bar->Max());
  bar->Value(wert);
  forms::DoEvents();
}
