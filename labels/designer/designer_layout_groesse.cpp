/*
 * Builds and runs the dialog for a custom label size, and hands its values to the designer. The
 * constructor places the controls, fills the preset list and connects the handlers; Form_Load then
 * adds the pictures and the help text, and unlocks boxes according to the format chosen in the
 * designer and the edition. Choosing a preset only rewrites text boxes, so nothing reaches the
 * designer until the OK handler copies the boxes into its public variables and unloads the form.
 * The designer's format text is read both on load and on OK, so it has to be set before this form
 * loads.
 */
#include "designer/designer_layout_groesse.h"

#include "designer/designer.h"
#include "base/vb_convert.h"
#include "foundation/hauptfenster.h"
#include "foundation/oberflaeche.h"
#include "foundation/programm_bezeichnungen.h"

namespace {

constexpr const char* kHilfetext =
    "Mit der Einstellung BENUTZERDEFINIERT mit Angabe der Etikett Länge und Breite können individuelle "
    "Etikettgrößen erstellt werden. Die Einstellung bezieht sich nur auf die bedruckbaren Bereiche der "
    "LayoutVorschau. Zum Drucken muss die Etikettengröße selbst ebenfalls in den Einstellungen des Windows "
    "Druckertreiber festgelegt werden!\r\r";

// The explanation of the card offset: two records on one A4 sheet, the right one higher by the
// offset (given in minus millimetres).
forms::Picture Erklaerungsbild() {
  // Drawn with stock GDI objects only, so nothing has to be deleted afterwards. The two cards are
  // both 180 by 140 pixels; the right one starts at y 20 instead of 80, which shows the offset as
  // 60 pixels upwards.
  return forms::Picture::Drawn(431, 242, [](HDC dc) {
    RECT alles{0, 0, 431, 242};
    FillRect(dc, &alles, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    // The hollow brush makes Rectangle draw outlines only; with a filling brush the frames would
    // paint over what is already there.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 0, 0, 431, 242);
    Rectangle(dc, 20, 80, 200, 220);
    Rectangle(dc, 230, 20, 410, 160);
    SetBkMode(dc, TRANSPARENT);
    auto Text = [dc](int x, int y, const char* t) { TextOutA(dc, x, y, t, lstrlenA(t)); };
    Text(30, 90, "Karte A");
    Text(240, 30, "nächster Datensatz");
    Text(20, 225, "Differenz y in minus mm: von links nach rechts");
  });
}

}  // namespace

// Sets the state that Form_Load builds on: width, height and offset start locked, and the
// medication row starts hidden. Positions are in twips and relative to the parent, so cmd_ok at
// 4320, 80 is measured from the corner of Picture2, not of the window.
designer_layout_groeße::designer_layout_groeße() {
  Caption("Benutzerdefinierte Formular Größe definieren");
  BorderStyle(0);
  ShowInTaskbar(false);
  StartUpPosition(2);
  Move(0, 0, 5715, 5910);
  BackColor(0x00C8DBE6);

  Picture3.Move(0, 0, 5775, 300);
  Picture3.BackColor(0x8000000C);
  Label_Drucker.Move(120, 45, 4575, 255);
  Label_Drucker.Caption("Benutzerdefinierte Formular Größe definieren");
  Label_Drucker.ForeColor(0x00E0E0E0);
  Label_Drucker.BackStyle(0);
  Label_Drucker.SetFont({"Tahoma", 8.25, true, false, false});
  Picture4.Move(5475, 30, 200, 200);
  Picture_format_einstellung.Move(0, 330, 5775, 735);
  Picture_format_einstellung.BackColor(0x00C8DBE6);
  Label1_4.Move(0, 0, 1335, 255);
  Label1_4.Caption("Format Vorlage:");
  Combo_Format.Move(1320, 0, 4335, 315);
  Combo_Format.Visible(false);
  // The list entries are the table's names unchanged, because Combo_Format_Click finds the preset
  // again by comparing this text.
  for (const Vorlage& v : Vorlagen) Combo_Format.AddItem(v.name);
  Label1_0.Move(2040, 360, 975, 255);
  Label1_0.Caption("Breite in mm:");
  breite.Move(3120, 360, 615, 285);
  breite.Text("10");
  breite.Enabled(false);
  Label1_1.Move(3960, 360, 1095, 255);
  Label1_1.Caption("Höhe in mm:");
  hoehe.Move(4920, 360, 735, 285);
  hoehe.Text("10");
  hoehe.Enabled(false);
  Label1_3.Move(120, 1080, 1335, 255);
  Label1_3.Caption("Zeilen pro Seite:");
  anzahl_zeilen.Move(1440, 1080, 375, 285);
  anzahl_zeilen.Text("1");
  Label_ZEV.Move(2640, 1080, 1815, 255);
  Label_ZEV.Caption("ZEV Etikett Diferenz y in mm:");
  spezial_oben_Faktor.Move(4560, 1080, 1095, 285);
  spezial_oben_Faktor.Text("-100");
  spezial_oben_Faktor.Enabled(false);
  spezial_oben_Faktor.ToolTipText("Default Wert ist -110 mm");
  Label1_5.Move(120, 1440, 1335, 255);
  Label1_5.Caption("Spalten pro Seite:");
  anzahl_spalte.Move(1440, 1440, 375, 285);
  anzahl_spalte.Text("1");
  Label_anzahl_medikationen.Move(1920, 1440, 2775, 255);
  Label_anzahl_medikationen.Caption("Max. Anzahl Medikationen auf Etikett");
  Label_anzahl_medikationen.Visible(false);
  check_max_med_anzahl.Move(4800, 1440, 855, 285);
  check_max_med_anzahl.Text("8");
  check_max_med_anzahl.Visible(false);
  check_max_med_anzahl.ToolTipText(
      "Voreinstellung wie viele Medikationen auf dem aktuellen Layout ausgegeben werden können. Wenn 0, dann ist "
      "diese Option deaktivert.");
  for (forms::TextBox* t : {&breite, &hoehe, &anzahl_zeilen, &spezial_oben_Faktor, &anzahl_spalte, &check_max_med_anzahl})
    t->BorderStyle(0);
  for (forms::Label* l : {&Label1_0, &Label1_1, &Label1_4, &Label1_3, &Label1_5, &Label_ZEV,
                          &Label_anzahl_medikationen})
    l->BackStyle(0);
  // The help text wraps inside the window: at its design width of 5775 twips from 120 it would run
  // 180 twips past the window's right edge, which cuts the end of each line.
  Label2.Move(120, 1800, 5475, 2295);
  Label2.BackStyle(0);
  Image_ZEV_erklaerung.Move(0, 1680, 6465, 3630);
  Image_ZEV_erklaerung.Stretch(true);
  Image_ZEV_erklaerung.Visible(false);
  Picture2.Move(0, 5280, 5895, 495);
  Picture2.BackColor(0x8000000C);
  cmd_ok.Move(4320, 80, 1185, 350);
  for (forms::PictureBox* p : {&Picture3, &Picture4, &Picture_format_einstellung, &Picture2, &cmd_ok}) p->BorderStyle(0);

  Combo_Format.on.Click = [this] { Combo_Format_Click(); };
  cmd_ok.on.Click = [this] { cmd_ok_Click(); };
  Picture4.on.Click = [this] { Picture4_Click(); };
  // A click selects the whole number, so typing replaces it. The lambda copies the pointer t,
  // since the loop variable is gone when the click arrives; the box it points to is a member of
  // the form.
  for (forms::TextBox* t : {&breite, &hoehe})
    t->on.Click = [t] {
      t->SelStart(0);
      t->SelLength(static_cast<int>(t->Text().size()));
    };
  // The form has no border of its own to drag, so the top strip and its caption both move the
  // window. The casts give the list one common element type.
  for (forms::Control* griff : {static_cast<forms::Control*>(&Picture3), static_cast<forms::Control*>(&Label_Drucker)})
    griff->on.MouseDown = [this](int Button, int, double, double) {
      if (Button == forms::vbLeftButton) oberflaeche::Fenster_ziehen(*this);
    };
  Label_ZEV.on.Click = [this] { Erklaerung_zeigen(true); };
  spezial_oben_Faktor.on.MouseMove = [this](int, int, double, double) { Erklaerung_zeigen(true); };
  // Moving over the bare form brings the help text back, which ends the explanation opened by the
  // two handlers above.
  on.MouseMove = [this](int, int, double, double) { Erklaerung_zeigen(false); };
}

designer_layout_groeße::~designer_layout_groeße() = default;

void designer_layout_groeße::Form_Load() {
  // The icon is taken over only if a main window exists; otherwise the form keeps its own.
  if (Hauptfenster_vorhanden()) Icon(Hauptfenster().Fenster().Icon());
  Picture3.Picture(oberflaeche::Streifenbild());
  Picture2.Picture(oberflaeche::Streifenbild());
  oberflaeche::Knopfbild_malen(cmd_ok, "Speichern");
  Picture4.Picture(oberflaeche::Schliessbild(13, 13));
  // The close picture lies over the title bar; the labels lie under the boxes whose edges they
  // reach, as labels lie under the windows beside them.
  Picture4.ZOrder(0);
  for (forms::Label* l : {&Label1_0, &Label1_1, &Label1_4, &Label1_3, &Label1_5, &Label_ZEV, &Label_anzahl_medikationen})
    l->ZOrder(1);
  Image_ZEV_erklaerung.Picture(Erklaerungsbild());
  Label2.Caption(kHilfetext);
  // Width and height are open for every format except the A4 blister card, where only the offset
  // is. The branches unlock but never lock, so they rely on the constructor having disabled all
  // three boxes.
  if (forms::Instance<designer>().Combo_varo_hoehe.Text().find("ZEV-TRIMCARD-VARO A4") == std::string::npos) {
    hoehe.Enabled(true);
    breite.Enabled(true);
  } else {
    spezial_oben_Faktor.Enabled(true);
  }
  // Only the visibility depends on the edition: cmd_ok_Click writes the medication count in every
  // edition, from the hidden box too.
  if (programm_bezeichnungen::Edition == "ORVESSA") {
    Label_anzahl_medikationen.Visible(true);
    check_max_med_anzahl.Visible(true);
  }
}

// Copies the preset whose name equals the selected text; "A4 Einzeletikett 10.5*7.4cm", for
// example, gives width 105, height 74, 4 rows and 2 columns. A text that matches no preset leaves
// the boxes as they are. The names in the table differ, so at most one entry applies even without
// a break.
void designer_layout_groeße::Combo_Format_Click() {
  const std::string text = Combo_Format.Text();
  for (const Vorlage& v : Vorlagen) {
    if (text != v.name) continue;
    breite.Text(v.breite);
    hoehe.Text(v.hoehe);
    anzahl_zeilen.Text(v.zeilen);
    anzahl_spalte.Text(v.spalten);
  }
}

void designer_layout_groeße::cmd_ok_Click() {
  auto& d = forms::Instance<designer>();
  d.benutzerdef_X = breite.Text();
  d.benutzerdef_Y = hoehe.Text();
  // Rows and columns pass through a number and back to text, while width and height above are
  // stored exactly as typed.
  d.benutzerdef_anzahl_zeilen = vb::Str(vb::Val(anzahl_zeilen.Text()));
  d.benutzerdef_anzahl_spalten = vb::Str(vb::Val(anzahl_spalte.Text()));
  d.max_anzahl_medikationen_auf_etikett = vb::Val(check_max_med_anzahl.Text());
  const std::string format = d.Combo_varo_hoehe.Text();
  // This test is wider than the one in Form_Load: a Pellano format also writes the offset although
  // its box stays locked there, so the text already in the box goes back. For other formats the
  // designer's offset is left alone.
  if (format.find("ZEV-TRIMCARD") != std::string::npos || format.find("Pellano") != std::string::npos)
    d.spezial_oben_Faktor = spezial_oben_Faktor.Text();
  Unload();
}

void designer_layout_groeße::Picture4_Click() { Unload(); }

// Picture and help text share one area, the picture from 1680 to 5310 twips down and the text from
// 1800 to 4095, so exactly one of them is switched on. Repeated calls from mouse moves just set
// the same state again.
void designer_layout_groeße::Erklaerung_zeigen(bool an) {
  Image_ZEV_erklaerung.Visible(an);
  Label2.Visible(!an);
}
