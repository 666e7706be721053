// The designer window: its design, start-up, resizing, wheel and scroll-bar scrolling, shortcuts
// and context menus.
#include "designer/designer.h"

#include <algorithm>
#include <cmath>

#include "designer/designer_bilder.h"
#include "designer/designer_datei.h"
#include "forms/globals.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/frmSplash.h"
#include "foundation/oberflaeche.h"
#include "foundation/programm_bezeichnungen.h"
#include "layoutfile/layout_format.h"
#include "queue/frmlabel_queue1.h"

using designer_bilder::Icon;
using designer_bilder::Symbol;

namespace {

constexpr std::uint32_t Eingabefarbe = 0x00FBE0DF;  // back colour of the toolbar's boxes
constexpr std::uint32_t Toolbar_Schrift = 0x00404040;

// Starts from a fresh Font, so whatever isn't passed in takes the default of forms::Font and not
// the control's former setting.
void Schrift(forms::Control& c, const char* name, double groesse, bool fett = false) {
  forms::Font f;
  f.Name = name;
  f.Size = groesse;
  f.Bold = fett;
  c.SetFont(f);
}

// The toolbar's buttons are picture boxes without a border that show an icon. Position and size
// are in the units of their container, twips while the constructor runs.
void Knopf(forms::PictureBox& k, double left, double top, double w, double h, Symbol symbol, const char* tipp) {
  k.Move(left, top, w, h);
  k.BorderStyle(0);
  k.Picture(Icon(symbol));
  k.ToolTipText(tipp);
}

}  // namespace

// Builds the window in three stages: place and style the controls in twips, switch the scales to
// millimetres, then attach the handlers. A Move added after a switch is read in the new unit, and
// because the handlers come last, the starting values set here run none of them.
designer::designer() {
  Designer_Dateidialoge_anmelden(*this);
  // Design in twips; the window and the canvas then switch to millimetres.
  Caption("Entwurf");
  StartUpPosition(2);
  // The outer size is the client size plus an allowance for the frame: 19080 + 240 = 19320 wide
  // and 10710 + 660 = 11370 high.
  Move(0, 0, 19080 + 240, 10710 + 660);  // client 19080 x 10710 with frame, caption and menu bar

  auto& leiste = Picture1[0];
  leiste.Move(0, 0, 19095, 615);
  leiste.BorderStyle(0);
  leiste.Picture(oberflaeche::Verlauf(1627, 36, RGB(67, 102, 255), RGB(236, 233, 216)));
  // The toolbar's labels lie over each other ("Einzug oben:" over "Einzug links:"): drawn onto one
  // surface, each shows the other's text under its own, as labels without a background do.
  leiste.OneSurface(true);
  Knopf(cmd_layout_oeffnen_jetzt, 120, 120, 300, 300, Symbol::oeffnen, "Vorlage öffnen");
  Knopf(cmd_SPEICHERN, 480, 120, 300, 300, Symbol::speichern, "OK");
  Knopf(cmd_info, 960, 120, 300, 300, Symbol::info, "Information zum aktuellen Layout");
  Knopf(cmd_feld_erzeugen, 1560, 0, 300, 300, Symbol::erzeugen, "Wert übernehmen");
  cmd_feld_erzeugen.Visible(false);
  Knopf(Bildfarbe_waehlen, 9070, 120, 280, 330, Symbol::farbe, "Textfarbe ändern");
  Knopf(cmd_Benutzerdef_Varo_Format_Einstellungen, 13320, 120, 300, 300, Symbol::format,
        "Einstellungen benutzerdefiniertes Etikett ändern");
  cmd_Benutzerdef_Varo_Format_Einstellungen.Enabled(false);

  // Label1(0) "Länge:" is the template; Label1(2) "Pos. X/Y:" is loaded with the form.
  Label1[0].Move(3720, 180, 615, 255);
  Label1[0].Caption("Länge:");
  Schrift(Label1[0], "Courier New", 8.25);
  Label1[0].ForeColor(Toolbar_Schrift);
  Label1[0].BackStyle(0);
  lbl_position_info.Move(2880, 180, 135, 255);
  lbl_position_info.Caption("x");
  Schrift(lbl_position_info, "Courier New", 8.25, true);
  lbl_position_info.BackStyle(0);

  // Gives the toolbar's text boxes their common look; the values are the container's twips.
  auto feld = [](forms::TextBox& t, double l, double tp, double w, double h, const char* text, const char* tipp) {
    t.Move(l, tp, w, h);
    t.Text(text);
    t.BorderStyle(0);
    t.BackColor(Eingabefarbe);
    t.ForeColor(Toolbar_Schrift);
    Schrift(t, "Courier New", 8.25);
    t.ToolTipText(tipp);
  };
  feld(txt_position_info_x, 2280, 150, 540, 300, "0", "[SHIFT]+linke Maustaste");
  txt_position_info_x.Alignment(1);
  feld(txt_position_info_y, 3000, 150, 585, 300, "0", "[STRG]+linke Maustaste");
  feld(txt_laenge, 4335, 150, 615, 300, "10", "Länge des aktuellen Objektes in mm. [ALT]+linke Maustaste");

  cmd_alle_felder_loeschen.Move(2280, 0, 255, 255);
  cmd_alle_felder_loeschen.Caption("x");
  cmd_alle_felder_loeschen.Visible(false);
  cmd_kopiere_Layot.Move(2640, -120, 255, 375);
  cmd_kopiere_Layot.Caption("c");
  cmd_kopiere_Layot.Visible(false);

  const std::pair<forms::CommandButton*, const char*> schalter[] = {
      {&cmd_fett, "F"}, {&cmd_kursiv, "K"}, {&cmd_underline, "U"}};
  // Goes with the table above by index: a further switch needs an entry in both and a higher loop
  // limit.
  const double links[] = {5040, 5325, 5640};
  for (int i = 0; i < 3; ++i) {
    schalter[i].first->Move(links[i], 150, 300, 300);
    schalter[i].first->Caption(schalter[i].second);
    Schrift(*schalter[i].first, "MS Sans Serif", 8.25);
  }

  Combo_Schriftart.Move(6000, 120, 2130, 330);
  Combo_Schriftart.BackColor(Eingabefarbe);
  Schrift(Combo_Schriftart, "Courier New", 8.25);
  txt_schriftgroesse.Move(8160, 120, 810, 330);
  txt_schriftgroesse.BackColor(Eingabefarbe);
  txt_schriftgroesse.Text("8");
  txt_schriftgroesse.ToolTipText("Schriftgröße");
  Schrift(txt_schriftgroesse, "Courier New", 8.25);
  lbl_schriftart.Visible(false);

  // Label2(0) "Etikett Format:" is the template; 1 and 2 name the feed boxes.
  Label2[0].Move(9465, 180, 1095, 255);
  Label2[0].Caption("Etikett Format:");
  Schrift(Label2[0], "Arial", 8.25);
  Label2[0].BackStyle(0);
  Combo_varo_hoehe.Move(10440, 120, 2775, 300);
  Combo_varo_hoehe.BackColor(Eingabefarbe);
  Schrift(Combo_varo_hoehe, "Arial", 6.75);
  for (auto format : layoutdatei::Etikettenformate) Combo_varo_hoehe.AddItem(std::string(format));
  // The first format is the starting choice. Form_Load sets Etikettformat from the same entry, so
  // list and field agree at the start.
  Combo_varo_hoehe.Text(std::string(layoutdatei::Etikettenformate[0]));
  check_Druck_als_text.Move(10680, 360, 2295, 195);
  check_Druck_als_text.Caption("Druck als Grafik (standard)");
  check_Druck_als_text.Value(forms::vbChecked);
  check_Druck_als_text.BackColor(0x00C0C0C0);
  // Hidden, but not without effect: Form_Load still passes this box to the document through
  // Leiste_gemeldet.
  check_Druck_als_text.Visible(false);
  Label_layout.Move(11190, 945, 2055, 255);
  Label_layout.Caption("-----------------------------------");
  Label_layout.Alignment(2);
  feld(txt_einzug_oben, 14880, 0, 375, 285, "0", "Etikett Vorschub oben in mm");
  feld(txt_einzug_links, 14880, 270, 375, 225, "0", "Etikett Vorschub links in mm");

  // The canvas and what lies on it.
  picSource.Move(0, 600, 17895, 9735);
  picSource.BorderStyle(0);
  picSource.BackColor(0x00FFFFFF);
  Hintergrundbild_Grafik.Visible(false);
  Hintergrundbild_Grafik.BorderStyle(0);
  Hintergrundbild_Grafik.AutoSize(true);
  Picture_benutzerdef.Move(360, 4440, 3000, 1500);
  Picture_benutzerdef.BackColor(0x00C0C0C0);
  Picture_benutzerdef.BorderStyle(0);
  Picture_benutzerdef.ScaleMode(forms::vbMillimeters);
  Picture_benutzerdef.Visible(false);
  Img_eigene_Datenpfad_temp.Visible(false);

  // Each kind's hidden template, as its family makes it, at its row's size, colour and text.
  for (const Art art : etikettenlayout::Alle_Arten) {
    const auto& b = etikettenlayout::Beschreibung(art);
    const auto& v = b.entwurf;
    // Index 0 is the template of each kind and is used without a null check, so each kind must own
    // an element 0 when the constructor runs.
    forms::Control& muster = *Element(art, 0);
    muster.Move(0, 0, v.muster_breite, v.muster_hoehe);
    // The family decides the control's class, and the casts below rely on it: a Text kind must be
    // backed by a text box, the other two by picture boxes.
    switch (b.familie) {
      case etikettenlayout::Familie::Text: {
        auto& t = static_cast<forms::TextBox&>(muster);
        t.BackColor(v.neu_farbe);
        t.ForeColor(0x000000);
        t.BorderStyle(0);
        t.Text(std::string(v.muster_text));
        break;
      }
      case etikettenlayout::Familie::Bild: {
        auto& p = static_cast<forms::PictureBox&>(muster);
        p.BackColor(0x80000005);
        p.BorderStyle(0);
        p.ScaleMode(forms::vbMillimeters);
        p.AutoSize(true);
        // The placeholder is drawn in pixels, at 15 twips each: a template 1500 twips wide gets a
        // picture of 100 pixels.
        p.Picture(designer_bilder::Platzhalter(static_cast<int>(v.muster_breite / 15),
                                               static_cast<int>(v.muster_hoehe / 15)));
        p.ToolTipText("Maus Doppelklick -> Bild ändern ...");
        break;
      }
      case etikettenlayout::Familie::Barcode: {
        auto& p = static_cast<forms::PictureBox&>(muster);
        p.BackColor(v.neu_farbe);
        p.BorderStyle(0);
        p.ScaleMode(forms::vbMillimeters);
        p.AutoRedraw(true);
        break;
      }
    }
    muster.Visible(false);
  }

  const char* const medikation_tipp[] = {"Medikation A", "Medikation B", "Medikation C", "Medikation D", "Medikation E",
                                         "Medikation F", "Medikation G", "Medikation H", "Medikation I"};
  const double medikation_links[] = {10800, 11010, 11235, 11520, 11730, 11970, 12210, 12450, 12690};
  // The loop below depends on the order of this array: entries 0 to 8 are the small pictures with
  // a tip and a left position from the tables, entry 9 is the one large picture.
  auto alt = Altbilder();
  for (int i = 0; i < 10; ++i) {
    forms::PictureBox& b = *alt[i];
    if (i < 9) {
      b.Move(medikation_links[i], 9075, 255, 255);
      b.ToolTipText(medikation_tipp[i]);
      // 17 pixels match the box of 255 twips at 15 twips per pixel; the large box below follows
      // the same rule with 975 / 15 = 65 and 1215 / 15 = 81.
      b.Picture(designer_bilder::Platzhalter(17, 17));
    } else {
      b.Move(10920, 7200, 975, 1215);
      b.BackColor(0x80000010);
      b.Picture(designer_bilder::Platzhalter(65, 81));
    }
    b.BorderStyle(0);
    b.ScaleMode(forms::vbMillimeters);
    b.Visible(false);
  }

  VScroll_hoehe.Min(0);
  VScroll_hoehe.Max(120);
  // Starts in the middle of its range, 60 of 0 to 120, as the bar below does with 2 of 0 to 4. The
  // range is set first so that the value lies within it.
  VScroll_hoehe.Value(60);
  VScroll_hoehe.Move(0, 0, 195, 255);
  VScroll_hoehe.Visible(false);
  HScroll_breite.Min(0);
  HScroll_breite.Max(4);
  HScroll_breite.Value(2);
  HScroll_breite.Move(0, 255, 1575, 195);
  HScroll_breite.Visible(false);
  temp_load.Visible(false);
  List_zu_loeschen.Visible(false);
  List_STRING_loeschen_from_file.Visible(false);
  for (forms::Line* l : {&Line1, &Line2, &Line3, &Line4}) l->Visible(false);
  cmdCreate.Visible(false);
  cmd_suche_Bild.Visible(false);
  // From here on the canvas counts in millimetres. Its own place and the templates' sizes were
  // given in twips above and must stay before this line.
  picSource.ScaleMode(forms::vbMillimeters);

  VScroll_picsource.Move(17880, 600, 198, 9615);
  // A provisional limit: VScroll_picsource_Change lowers it to 245 when the bar first changes.
  VScroll_picsource.Max(32767);
  HScroll_picsource.Move(14640, 9720, 5175, 180);
  HScroll_picsource.Max(240);

  picture_Status_Leiste_unten.Move(0, 10440, 19095, 255);
  picture_Status_Leiste_unten.OneSurface(true);  // its labels lie over each other's ends
  picture_Status_Leiste_unten.BorderStyle(0);
  picture_Status_Leiste_unten.Picture(oberflaeche::Verlauf(1627, 36, RGB(21, 12, 36), RGB(234, 232, 232)));
  const std::pair<forms::Label*, double> status[] = {{&l1, 360}, {&Lbl_akt_obj, 1680}, {&XYPOS1, 5040}, {&XYPOS, 6360}};
  for (auto [l, x] : status) {
    // The widths reach over the next label's start: the first ends at 360 + 1455 = 1815, while the
    // second begins at 1680. Only the label for the current object gets the larger width.
    l->Move(x, 0, l == &Lbl_akt_obj ? 3015 : 1455, 255);
    l->BackStyle(0);
    l->ForeColor(0x8000000E);
  }
  l1.Caption("aktuelles Objekt:");
  Lbl_akt_obj.Caption("aktuelles Objekt:");
  XYPOS1.Caption("X/Y Position:");
  XYPOS.Caption("X/Y Position:");
  picture_Status_Leiste_unten.ScaleMode(forms::vbMillimeters);

  const std::pair<forms::PictureBox*, designer_bilder::Format> hintergruende[] = {
      {&BG75, designer_bilder::Format::BG75},
      {&BG150, designer_bilder::Format::BG150},
      {&BG_ELTRON, designer_bilder::Format::BG_ELTRON},
      {&BG_10_5x14_8, designer_bilder::Format::BG_10_5x14_8},
      {&BG_Pellano, designer_bilder::Format::BG_Pellano}};
  for (auto [halter, format] : hintergruende) {
    // These boxes are never shown; they hold the ready background of each format. Form_Load takes
    // the canvas's first picture from BG75.
    halter->Move(19000, 0, 60, 60);
    halter->Picture(designer_bilder::Hintergrund(format));
    halter->Visible(false);
  }

  for (Art art : etikettenlayout::Alle_Arten)
    if (etikettenlayout::Beschreibung(art).entwurf.eintrag_verborgen) Eintrag(art).Visible(false);
  for (forms::Menu* m : {&mnu_Hintergrundbild, &mnu_Sicherung}) m->Visible(false);
  // Last of the scale switches: Form_Resize reads and sets positions in millimetres because of it.
  ScaleMode(forms::vbMillimeters);

  // Handlers.
  Picture1.on.KeyDown = [this](int i, int& k, int s) { Picture1_KeyDown(i, k, s); };
  // Picture1 is an array of controls, so its handlers receive the element's index ahead of the
  // usual arguments.
  Picture1.on.MouseMove = [this](int, int, int, double, double) { Zeiger_normal(); };
  cmd_layout_oeffnen_jetzt.on.MouseMove = [this](int, int, double, double) { Zeiger_normal(); };
  cmd_SPEICHERN.on.MouseMove = [this](int, int, double, double) { Zeiger_normal(); };
  cmd_layout_oeffnen_jetzt.on.Click = [this] { cmd_layout_oeffnen_jetzt_Click(); };
  cmd_SPEICHERN.on.Click = [this] { cmd_SPEICHERN_Click(); };
  cmd_info.on.Click = [this] { cmd_info_Click(); };
  on.MouseMove = [this](int, int, double, double) { Zeiger_normal(); };
  VScroll_picsource.on.Change = [this] { VScroll_picsource_Change(); };
  // Change and Scroll are both attached. Change first adjusts the bar's range and then calls the
  // Scroll handler, so the canvas moves by the same code in both cases.
  VScroll_picsource.on.Scroll = [this] { VScroll_picsource_Scroll(); };
  HScroll_picsource.on.Change = [this] { HScroll_picsource_Change(); };
  HScroll_picsource.on.Scroll = [this] { HScroll_picsource_Scroll(); };
  Combo_Schriftart.on.Click = [this] { Combo_Schriftart_Click(); };
  Combo_varo_hoehe.on.Click = [this] { Combo_varo_hoehe_Click(); };
  Combo_varo_hoehe.on.DblClick = [this] { Combo_varo_hoehe_Click(); };
  cmd_Benutzerdef_Varo_Format_Einstellungen.on.Click = [this] { cmd_Benutzerdef_Varo_Format_Einstellungen_Click(); };
  cmd_feld_erzeugen.on.Click = [this] { cmd_feld_erzeugen_Click(); };
  cmd_alle_felder_loeschen.on.Click = [this] { cmd_alle_felder_loeschen_Click(); };
  cmdCreate.on.Click = [this] { cmdCreate_Click(); };
  VScroll_hoehe.on.Change = [this] { VScroll_hoehe_Change(); };
  HScroll_breite.on.Change = [this] { HScroll_breite_Change(); };
  txt_position_info_x.on.KeyDown = [this](int& k, int s) { txt_position_info_x_KeyDown(k, s); };
  txt_position_info_y.on.KeyDown = [this](int& k, int s) { txt_position_info_y_KeyDown(k, s); };
  txt_position_info_x.on.GotFocus = [this] { txt_position_info_x_GotFocus(); };
  txt_position_info_y.on.GotFocus = [this] { txt_position_info_y_GotFocus(); };
  txt_laenge.on.Change = [this] { txt_laenge_Change(); };

  mnu_neu.on.Click = [this] { mnu_neu_Click(); };
  menu_externes_layouit_laden.on.Click = [this] { menu_externes_layouit_laden_Click(); };
  Layout_speichern.on.Click = [this] { Layout_speichern_Click(); };
  Layout_speichern_unter.on.Click = [this] { Layout_speichern_unter_Click(); };
  Layout_oeffnen.on.Click = [this] { Layout_oeffnen_Click(); };
  mnu_exit.on.Click = [this] { mnu_exit_Click(); };
  mnu_akt_layout_laden.on.Click = [this] { mnu_akt_layout_laden_Click(); };
  // The kind is captured by value, since the loop variable no longer exists when the entry is
  // clicked.
  for (Art art : etikettenlayout::Alle_Arten) Eintrag(art).on.Click = [this, art] { Neues_Objekt(art); };
  mnu_objekt_markieren.on.Click = [this] { mnu_objekt_markieren_Click(); };
  mnu_Feld_loeschen.on.Click = [this] { mnu_Feld_loeschen_Click(); };
  mnu_alle_objekte_markieren.on.Click = [this] { mnu_alle_objekte_markieren_Click(); };
  markierte_objekte_loeschen.on.Click = [this] { markierte_objekte_loeschen_Click(); };
  mnu_objekt_nicht_markieren.on.Click = [this] { mnu_objekt_nicht_markieren_Click(); };
  mnu_import_layouts.on.Click = [this] { mnu_import_layouts_Click(); };
  mnu_konvert_old_bilder_in_new_bilder_Objects.on.Click = [this] { mnu_konvert_old_bilder_in_new_bilder_Objects_Click(); };
  Mnu_Org_layout_in_ersatz_layout_nach_Medi_anzahl_pruefung_konvertieren.on.Click = [this] {
    Mnu_Org_layout_in_ersatz_layout_nach_Medi_anzahl_pruefung_konvertieren_Click();
  };
  mnu_online_layouts_download.on.Click = [this] { mnu_online_layouts_download_Click(); };
  mnu_Konfiguration_sichern.on.Click = [this] { mnu_Konfiguration_sichern_Click(); };
  mnu_info.on.Click = [this] { mnu_info_Click(); };
  Bearbeitung_verbinden();
  Inhalt_verbinden();
}

designer::~designer() = default;

// The pointers lead to members of this window and are valid as long as it is. The order is fixed,
// because the constructor treats the last entry differently from the first nine.
std::array<forms::PictureBox*, 10> designer::Altbilder() {
  return {&img__bild_a, &img__bild_b, &img__bild_c, &img__bild_d, &img__bild_e,
          &img__bild_f, &img__bild_g, &img__bild_h, &img__bild_i, &Image1bildpatient};
}

// The arrays of the kinds hold different control classes; the stated return type brings them all
// to one base pointer. The result can be null for an index that isn't loaded, which
// Aktuelles_Objekt checks for.
forms::Control* designer::Element(Art art, int index) {
  return mit_Feld(art, [&](auto& feld) -> forms::Control* { return feld.at(index); });
}

// Hands out the stored number itself, so callers can assign to it. The lambda must state int& as
// its result; without that it would return a copy.
int& designer::Aktuell(Art art) {
  return Arten.mit(art, [](auto& a) -> int& { return a.aktuell; });
}

forms::Menu& designer::Eintrag(Art art) {
  return Einfuegemenue.an(art);
}

bool designer::Element_entladen(Art art, int index) {
  return mit_Feld(art, [&](auto& feld) { return feld.Unload(index); });
}

// Converts a length. Subtracting the position of 0 removes any shift of the canvas's origin, so
// only the scale counts: a difference of 1440 twips gives 25.4 mm.
double designer::Strecke_mm(double strecke, bool x_achse) {
  const double twips = x_achse ? picSource.ToTwipsX(strecke) - picSource.ToTwipsX(0)
                               : picSource.ToTwipsY(strecke) - picSource.ToTwipsY(0);
  return twips / forms::TwipsPerUnit(forms::vbMillimeters);
}

// Converts a position, so in contrast to Strecke_mm the canvas's origin stays in the result. Using
// one for the other goes wrong as soon as the origin isn't 0.
double designer::Stelle_mm(double stelle, bool x_achse) {
  const double twips = x_achse ? picSource.ToTwipsX(stelle) : picSource.ToTwipsY(stelle);
  return twips / forms::TwipsPerUnit(forms::vbMillimeters);
}

// The back colour decides whether an object is marked: this passes a control's colour on to the
// document as marked or not marked. The kind is found by comparing addresses, because objects of
// different kinds can have the same index.
void designer::Farbe_gemeldet(forms::Control& e) {
  const int i = e.Index();
  if (i < 1) return;  // a template is no object
  for (Art art : etikettenlayout::Alle_Arten)
    if (Element(art, i) == &e) {
      dokument.Markieren({art, i}, e.BackColor() == Markierfarbe);
      return;
    }
}

// Returns the current object's index, or 0 for none. The stored number may be out of date, so it
// must lie within 1 to Anzahl and its element must still be loaded: with 3 current and element 3
// unloaded, the answer is 0.
int designer::Aktuelles_Objekt(Art art) {
  const int i = Aktuell(art);
  return i >= 1 && i <= Anzahl(art) && Element(art, i) ? i : 0;
}

// Puts the window back to an empty layout on each load: counters and document first, then the
// labels made at run time, the fonts and the canvas, and last the wheel hook. The constructor's
// design is taken as given.
void designer::Form_Load() {
  Icon(forms::Instance<frmlabel_queue1>().Icon());
  MousePointer(forms::vbArrow);
  Width(15420);
  mnu_markierte_objekte_aus_zwischenablage_einfügen.Enabled(false);
  layout_nr.clear();
  // With a count of 0, Aktuelles_Objekt answers 0 for each kind, whatever current number is left
  // from an earlier load.
  for (Art art : etikettenlayout::Alle_Arten) Anzahl(art) = 0;
  dokument.Objekte_verwerfen();
  // A form loaded again shows its controls as designed: the document takes what they show.
  for (const forms::Control* c : std::initializer_list<const forms::Control*>{
           &Combo_varo_hoehe, &check_Druck_als_text, &Combo_Schriftart, &txt_einzug_oben, &txt_einzug_links,
           &VScroll_hoehe})
    Leiste_gemeldet(*c);
  layout_Dateipfad = forms::App_Path() + "\\config.ini";
  List_zu_loeschen.Clear();
  Etikettformat = std::string(layoutdatei::Etikettenformate[0]);
  for (forms::Line* l : {&Line1, &Line2, &Line3, &Line4}) l->Visible(false);
  // Only index 2 is loaded beside the template; there is no Label1[1], so a loop over these labels
  // mustn't assume an unbroken row.
  Label1.Load(2);
  Label1[2].Move(1320, 180, 975, 255);  // the toolbar measures in twips
  Label1[2].Caption("Pos. X/Y:");
  Label1[2].Visible(true);
  Label2.Load(1);
  Label2[1].Move(13815, 45);
  Label2[1].Caption("Einzug oben:");
  Label2[1].Visible(true);
  Label2.Load(2);
  Label2[2].Move(13815, 240);
  Label2[2].Caption("Einzug links:");
  Label2[2].Visible(true);
  // The toolbar's labels lie under its fields: the label format's list starts under the end of
  // its label, the feed boxes under the ends of theirs.
  for (int i : {0, 1, 2}) Label2[i].ZOrder(1);

  oberflaeche::Schriftarten_auflisten(Combo_Schriftart);
  oberflaeche::Schriftart_anwenden(*this, Combo_Schriftart, txt_schriftgroesse);
  // Comes after the list has been filled. An empty setting falls back to MS Sans Serif on the next
  // line, and the hidden label is set only then, so it takes the final name.
  Combo_Schriftart.Text(einstellungen::Einstellung_lesen(einstellungen::Combo_Schriftart));
  if (Combo_Schriftart.Text().empty()) Combo_Schriftart.Text("MS Sans Serif");
  lbl_schriftart.Caption(Combo_Schriftart.Text());
  Combo_varo_hoehe.Text(Etikettformat);
  picSource.Picture(BG75.Picture());
  picSource.ScaleMode(forms::vbMillimeters);
  for (Art art : etikettenlayout::Alle_Arten)
    if (etikettenlayout::Beschreibung(art).entwurf.muster_abseits) Element(art, 0)->Move(-50, -50);
  // Called directly, so the format just written into the box is applied without waiting for a
  // click.
  Combo_varo_hoehe_Click();
  Textfarben_zuruecksetzen();

  Msg = std::make_unique<MsgHook>();
  // The handler is set before Hook, so no message can arrive while it is empty. It captures this
  // window, which is why Form_Unload drops the hook.
  Msg->Before = [this](UINT& m, WPARAM& w, LPARAM& l, LRESULT& r) { Msg_Before(m, w, l, r); };
  // Only the mouse wheel is hooked. Msg_Before doesn't look at the message number and would scroll
  // on any other message added here.
  Msg->Hook(hWnd(), {WM_MOUSEWHEEL});

  const bool mit_extras =
      programm_bezeichnungen::Edition == "ZEV" || programm_bezeichnungen::Edition == "ORVESSA";
  // Set in both directions, so the two entries are hidden in every other edition and not merely
  // left as designed.
  Mnu_Org_layout_in_ersatz_layout_nach_Medi_anzahl_pruefung_konvertieren.Visible(mit_extras);
  mnu_konvert_old_bilder_in_new_bilder_Objects.Visible(mit_extras);
}

// Lays the status bar along the bottom, the vertical bar at the right edge and the horizontal bar
// just above the status bar. The canvas's size isn't derived from the window here.
void designer::Form_Resize() {
  // The window measures in millimetres; each step on its own.
  const double W = ScaleWidth(), H = ScaleHeight();
  const double status_h = picture_Status_Leiste_unten.Height();
  picture_Status_Leiste_unten.Top(H - status_h);
  Combo_varo_hoehe_Click();
  // 10.583 mm are the 600 twips at which the constructor placed canvas and bar, just under the
  // toolbar (600 / 1440 * 25.4).
  VScroll_picsource.Top(10.583);
  VScroll_picsource.Left(W - VScroll_picsource.Width());
  // Uses the Top set two lines above, so it has to follow it. With a window 200 high and a status
  // bar of 4.5, the bar gets 200 - 10.583 - 4.5 = 184.917.
  VScroll_picsource.Height(H - VScroll_picsource.Top() - status_h);
  HScroll_picsource.Top(H - HScroll_picsource.Height() - status_h);
  HScroll_picsource.Left(0);
  // Stops where the vertical bar begins, so that the two don't cover each other in the corner.
  HScroll_picsource.Width(W - VScroll_picsource.Width());
}

void designer::Form_Unload(int& Cancel) {
  (void)Cancel;  // never cancelled, nothing asked, nothing saved
  Zwischenablage_Objekte.leeren();  // the held copies go with the window
  // Ends the wheel hook together with the window it was set on; Form_Load makes a new one for the
  // next load.
  Msg.reset();
}

// Turns a wheel message into a step of the vertical bar. Each message moves by one LargeChange,
// however far the wheel was turned; only its direction is used.
void designer::Msg_Before(UINT& uMsg, WPARAM& wParam, LPARAM& lParam, LRESULT& retVal) {
  (void)uMsg;
  (void)lParam;
  (void)retVal;
  const int step = VScroll_picsource.LargeChange();
  // The upper word carries a signed distance. Without the cast to short, a turn down of -120 would
  // be read as 65416 and count as up.
  const bool nach_unten = static_cast<short>(HIWORD(wParam)) < 0;
  // Clamped to the bar's range, so a step near an end stops there: from 240 with a step of 10 and
  // a maximum of 245, the value becomes 245.
  VScroll_picsource.Value(std::clamp(VScroll_picsource.Value() + (nach_unten ? step : -step), VScroll_picsource.Min(),
                                     VScroll_picsource.Max()));
}

void designer::VScroll_picsource_Change() {
  VScroll_picsource.Max(245);
  VScroll_picsource_Scroll();
}

void designer::VScroll_picsource_Scroll() {
  // One step of the bar is one millimetre. At 0 the canvas lies right under the toolbar, at 50 its
  // top is at -39.41666. The constant is the same toolbar height that Form_Resize uses.
  picSource.Top(10.58334 - VScroll_picsource.Value());
  Combo_varo_hoehe_Click();
}

void designer::HScroll_picsource_Change() {
  const double breite = std::nearbyint(picSource.Width());
  // The bar's range follows the canvas's width, rounded to whole millimetres: 315.65 gives 316. A
  // width outside 0 to 32767 leaves the former range as it is.
  if (breite >= 0 && breite <= 32767) HScroll_picsource.Max(static_cast<int>(breite));
  HScroll_picsource_Scroll();
}

// At 0 the canvas starts 1 mm from the left edge, at 100 it stands at -99. The cast to 16 bits
// loses nothing, because the bar's maximum is kept to 32767 at most: 1 - 32767 = -32766.
void designer::HScroll_picsource_Scroll() { picSource.Left(static_cast<std::int16_t>(1 - HScroll_picsource.Value())); }

void designer::Zeiger_normal() { MousePointer(forms::vbArrow); }

// Translates a key into a word and runs it at once. Shift is compared as a whole, so Ctrl+Shift+S
// isn't taken for Ctrl+S. Other keys set no word.
void designer::Picture1_KeyDown(int Index, int& KeyCode, int Shift) {
  (void)Index;
  if (KeyCode == VK_F5 && Shift == 0) Tastenkuerzel = "F5";
  if (KeyCode == 'S' && Shift == forms::vbCtrlMask) Tastenkuerzel = "STRG+S";
  if (KeyCode == VK_F1 && Shift == 0) Tastenkuerzel = "F1";
  Tastenkuerzel_ausfuehren();
}

void designer::Tastenkuerzel_ausfuehren() {
  // Takes the word and empties the field before anything runs. If an action lets further key
  // presses through, for instance while a dialog is open, the same shortcut isn't started a second
  // time.
  const std::string wort = std::exchange(Tastenkuerzel, std::string());
  if (wort == "F5") {
    Layoutdatei_oeffnen();
  } else if (wort == "STRG+S") {
    // Goes through the button's own handler, so key and button save in the same way.
    cmd_SPEICHERN_Click();
  } else if (wort == "F1" && programm_bezeichnungen::Edition == "ORVESSA") {
    // The path is quoted: the manual's name and install folders hold blanks.
    forms::Shell("explorer.exe \"" + forms::App_Path() + "\\installation tablavis orvessa unter windows.pdf\"", 3);
  }
}

// The right-button message is sent, not posted, so the form has handled it before the menu opens.
void designer::OpenContextMenu(forms::Form& FormName, forms::Menu& MenuName) {
  SendMessageA(FormName.hWnd(), WM_RBUTTONDOWN, 0, 0);
  FormName.PopupMenu(MenuName);
}

// Leads to Form_Unload, which drops the held copies and the wheel hook without asking about
// unsaved work.
void designer::mnu_exit_Click() { Unload(); }

// Shown modally, so the designer takes no input until the window is closed.
void designer::mnu_info_Click() { forms::Instance<frmSplash>().Show(forms::vbModal); }
