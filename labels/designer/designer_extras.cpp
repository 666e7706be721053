// The designer's commands around layout files that are not open or save: the conversion of the old
// fixed pictures into data-path pictures, the import of a layout kept in an older config.ini, the
// backup copy of config.ini, the layout information and the online layout collection; and the
// designer's file-dialog purposes.
//
// The import changes the designer's layout path and name only once both a file and a name are
// chosen, and writes nothing into the chosen file before that: otherwise a later save would write
// the open layout into config.ini or into the old file.
#include <windows.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "designer/designer.h"
#include "designer/designer_Datenfeld_Auswahl.h"
#include "designer/designer_InfoText.h"
#include "designer/designer_datei.h"
#include "designer/designer_layout_kopieren.h"
#include "forms/globals.h"
#include "foundation/Datei_oeffnen_speichern_Dialog.h"
#include "foundation/config.h"
#include "foundation/oberflaeche.h"
#include "layoutfile/layout_format.h"
#include "layoutfile/layout_sichern.h"

using etikettenlayout::Art;

void Designer_Dateidialoge_anmelden(designer& d) {
  namespace dd = dateidialog;
  auto besitzer = [&d]() -> HWND { return d.hWnd(); };
  dd::Zweckziel ziel;
  ziel.besitzer = besitzer;
  ziel.ablegen = [&d](const std::string& pfad) {
    if (forms::PictureBox* b = d.Img_eigene.at(d.img_Feldnr); b && d.img_Feldnr > 0) b->ToolTipText(pfad);
  };
  dd::Zweckziel_anmelden("designer", ziel);
  ziel.ablegen = [&d](const std::string& pfad) { d.Hintergrundbild_Grafik.ToolTipText(pfad); };
  dd::Zweckziel_anmelden("designer_Hintergrundbild_Grafik", ziel);
  // The data-field picker owns its own dialog; a picker that is not open gets no answer.
  dd::Zweckziel picker;
  picker.besitzer = []() -> HWND {
    auto& p = forms::Instance<designer_Datenfeld_Auswahl>();
    return p.Loaded() ? p.hWnd() : nullptr;
  };
  picker.ablegen = [](const std::string& pfad) {
    auto& p = forms::Instance<designer_Datenfeld_Auswahl>();
    if (p.Loaded()) p.txt_feld.Text(pfad);
  };
  dd::Zweckziel_anmelden("designer_Datenfeld_Auswahl", picker);
  ziel.ablegen = [&d](const std::string& pfad) { d.DATEI_SPEICHERN = pfad; };
  ziel.leeren_bei_abbruch = true;
  for (const char* zweck :
       {"Designer_Layout_oeffnen", "Designer_config_ini_oeffnen", "Designer_Layout_speichern_unter", "Designer"})
    dd::Zweckziel_anmelden(zweck, ziel);
}

// ---- fixed pictures into data-path pictures ----

void designer::mnu_konvert_old_bilder_in_new_bilder_Objects_Click() {
  // Ten times the default format's canvas, in the window's unit (millimetres).
  picSource.Width(2100);
  picSource.Height(750);

  struct Quelle {
    forms::PictureBox* box;
    const char* pfad;
    bool rahmen;
  };
  const auto alt = Altbilder();
  const Quelle quellen[10] = {
      {alt[0], "{BLOB{<<aBild_Daten>>}}", true},  {alt[1], "{BLOB{<<bBild_Daten>>}}", true},
      {alt[2], "{BLOB{<<cBild_Daten>>}}", false}, {alt[3], "{BLOB{<<dBild_Daten>>}}", true},
      {alt[4], "{BLOB{<<eBild_Daten>>}}", true},  {alt[5], "{BLOB{<<fBild_Daten>>}}", true},
      {alt[6], "{BLOB{<<gBild_Daten>>}}", true},  {alt[7], "{BLOB{<<hBild_Daten>>}}", true},
      {alt[8], "{BLOB{<<iBild_Daten>>}}", true},  {alt[9], "{BLOB{<<Patientenfoto_Daten>>}}", true},
  };
  // Geometry is copied as numbers between two children of the canvas: the unit does not matter.
  struct Satz {
    std::string pfad;
    double left, top, width, height;
    int rahmen;
    bool mit_rahmen;
  };
  // The new picture is made first: making it sets the canvas's scale, in which the values are
  // then read and written.
  auto neu_aus = [this](const std::function<Satz()>& quelle) {
    Neues_Objekt(Art::Img_eigene_Datenpfad);
    forms::PictureBox* b = Img_eigene_Datenpfad.at(Bilder_GESAMT_Datenpfad);
    if (!b || Bilder_GESAMT_Datenpfad < 1) return;
    const Satz s = quelle();
    b->ToolTipText(s.pfad);
    b->Left(s.left);
    b->Top(s.top);
    b->Width(s.width);
    b->Height(s.height);
    if (s.mit_rahmen) b->BorderStyle(s.rahmen);
  };
  auto satz = [](forms::PictureBox& b, std::string pfad, bool mit_rahmen) {
    return Satz{std::move(pfad), b.Left(), b.Top(), b.Width(), b.Height(), b.props().border_style, mit_rahmen};
  };
  for (const Quelle& q : quellen) neu_aus([&] { return satz(*q.box, q.pfad, q.rahmen); });

  // No current object: the deletes below then act on the own picture alone.
  for (Art art : etikettenlayout::Alle_Arten) Aktuell(art) = 0;
  akt_Bildname.clear();

  // Each own picture present now, once, as it is now. A delete moves the last picture into the
  // gap, so `lage` follows where each of them stands.
  const int n = Bilder_GESAMT;
  std::vector<Satz> eigene;
  std::vector<int> lage;
  for (int i = 1; i <= n; ++i) {
    forms::PictureBox* b = Img_eigene.at(i);
    eigene.push_back(b ? satz(*b, b->ToolTipText(), true) : Satz{});
    lage.push_back(i);
  }
  for (int k = 0; k < n; ++k) {
    neu_aus([&] { return eigene[static_cast<std::size_t>(k)]; });
    const int i = lage[static_cast<std::size_t>(k)], letztes = Bilder_GESAMT;
    img_Feldnr = i;
    mnu_Feld_loeschen_Click();
    img_Feldnr = 0;
    for (int& l : lage)
      if (l == letztes) l = i;
  }
}

// ---- a layout from an older config.ini ----

void designer::mnu_import_layouts_Click() {
  try {
    dateidialog::Datei_oeffnen_nach_Zweck("Designer_config_ini_oeffnen");
    if (DATEI_SPEICHERN.empty()) return;
    const std::string datei = DATEI_SPEICHERN;

    // Only the name chosen now counts: the open layout's name comes back when none is chosen.
    const std::string bisher = layout_nr;
    layout_nr.clear();
    config::INI_Zieldatei = datei;
    auto& wahl = forms::Instance<designer_layout_kopieren>();
    wahl.layout_nr_bez.clear();
    wahl.Show(forms::vbModal);
    if (layout_nr.empty()) {
      layout_nr = bisher;
      config::INI_Zieldatei.clear();
      return;
    }
    config::INI_schreiben(layoutdatei::Abschnitt_Einstellungen, layoutdatei::Schluessel_Layout_Name, layout_nr);
    layout_Dateipfad = datei;
    Caption(Entwurf_Titel(layout_nr, datei));
    Layoutdatei_oeffnen();
    config::INI_Zieldatei.clear();
    if (forms::MsgBox("Das Layout " + layout_nr +
                          " wurde geöffnet. Soll es nun als neues Layout übernommen werden?",
                      forms::vbYesNo, "Layout übernehmen") == forms::vbYes)
      Layout_speichern_unter_Click();
  } catch (const std::exception& e) {
    config::INI_Zieldatei.clear();
    forms::MsgBox("Fehlerteufel im Programm! \r\rFehler: " + std::string(e.what()));
  }
}

// ---- backup of config.ini ----

namespace {

bool gleiche_Datei(const std::string& a, const std::string& b) {
  char voll_a[MAX_PATH], voll_b[MAX_PATH];
  if (!GetFullPathNameA(a.c_str(), MAX_PATH, voll_a, nullptr) || !GetFullPathNameA(b.c_str(), MAX_PATH, voll_b, nullptr))
    return false;
  return lstrcmpiA(voll_a, voll_b) == 0;
}

}  // namespace

void designer::mnu_Konfiguration_sichern_Click() {
  dateidialog::Datei_speichern_nach_Zweck("Designer");
  if (DATEI_SPEICHERN.empty()) return;
  const std::string ziel = DATEI_SPEICHERN;
  const std::string quelle = forms::App().Path() + "\\config.ini";
  // A copy that did not happen is reported as such, never as saved; config.ini onto itself is no backup.
  if (gleiche_Datei(quelle, ziel) || !CopyFileA(quelle.c_str(), ziel.c_str(), FALSE)) {
    forms::MsgBox(layoutdatei::Nicht_gespeichert_Meldung(ziel), forms::vbExclamation, "");
    return;
  }
  forms::MsgBox("Datei wurde gespeichert in: " + ziel);
  Caption(Entwurf_Titel(layout_nr, ziel));
}

// ---- layout information, online layouts ----

void designer::cmd_info_Click() {
  if (layout_nr.empty()) {
    forms::MsgBox("Infotext kann nur von einem bereits existierenden Layout gespeichert werden.", forms::vbInformation,
                  "Speichern Info Text");
    return;
  }
  auto& info = forms::Instance<designer_InfoText>();
  info.mainfenster = "Designer";
  info.Show(forms::vbModal);
}

void designer::mnu_online_layouts_download_Click() { oberflaeche::Online_Layouts_suchen(); }
