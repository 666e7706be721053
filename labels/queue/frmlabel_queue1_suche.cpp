/*
 * Lets the user type a search text and pick a column, then runs the main window's own search with
 * them. Form_Load restores the last text and fills the column list, either from a text file in the
 * program folder or from the main window's list. Choosing an entry copies it into a text field
 * lying over the list, and that field, not the list, is what gets searched and saved. The search
 * handler writes both values into the main window's fields before calling its search, then unloads
 * this window. Unloading stores the two values as settings for the next opening.
 */
#include "queue/frmlabel_queue1_suche.h"

#include <windows.h>

#include <fstream>
#include <iterator>

#include "base/gdi.h"
#include "forms/globals.h"
#include "base/vb_convert.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/oberflaeche.h"
#include "queue/csv_quelle.h"
#include "queue/frmlabel_queue1.h"

namespace {

// Colour values are in Windows order, blue in the highest of the three bytes: 0x00800000 is red 0,
// green 0, blue 128.
constexpr std::uint32_t Dunkelblau = 0x00800000;
constexpr std::uint32_t Grau = 0x00E0E0E0;
constexpr std::uint32_t Rahmengrau = 0x00808080;
// The list holds at most as many entries as a 16-bit index reaches.
constexpr std::size_t Hoechstzahl_Eintraege = 32767;

// The window's own pictures, drawn once: the title bar and the magnifier.
enum class Bild { Titel, Lupe };

// Works in pixels and scales with w and h, so the caller decides the size. At 42 by 36 the lens
// spans (7,4) to (28,22) and the handle runs from (25,20) to (35,31).
void malen(HDC dc, Bild art, int w, int h) {
  RECT r{0, 0, w, h};
  auto fuellen = [&](COLORREF c, const RECT& rr) {
    const gdi::Brush b(CreateSolidBrush(c));
    FillRect(dc, &rr, b.get());
  };
  auto stift = [](COLORREF c, int breite) { return gdi::Pen(CreatePen(PS_SOLID, breite, c)); };
  switch (art) {
    case Bild::Titel:
      for (int y = 0; y < h; ++y) {
        // One-pixel rows make the gradient: blue rises from 110 in the top row to 210 in the
        // bottom one, in integer steps. At h = 20, row 10 gets 110 + 1000 / 19 = 162. The divisor
        // falls back to 1 so that a height of 1 doesn't divide by zero.
        RECT zeile{0, y, w, y + 1};
        fuellen(RGB(20, 40, 110 + 100 * y / (h > 1 ? h - 1 : 1)), zeile);
      }
      break;
    case Bild::Lupe: {
      fuellen(RGB(255, 255, 255), r);
      // Declared before the selection and so destroyed after it; GDI can't delete a pen that is
      // still selected into a device context.
      const gdi::Pen blau = stift(RGB(0, 0, 128), 3);
      const gdi::Selection s(dc, blau.get());
      const gdi::Selection leer(dc, GetStockObject(NULL_BRUSH));
      Ellipse(dc, w / 6, h / 8, w * 2 / 3, h * 5 / 8);
      MoveToEx(dc, w * 3 / 5, h * 4 / 7, nullptr);
      LineTo(dc, w * 5 / 6, h * 7 / 8);
      break;
    }
  }
}

forms::Picture malen(Bild art, int w, int h) {
  return forms::Picture::Drawn(w, h, [&](HDC dc) { malen(dc, art, w, h); });
}

frmlabel_queue1& haupt() { return forms::Instance<frmlabel_queue1>(); }

// Form_Load and the edit button both take the path from here, so the file being edited is the one
// the list is read from.
std::string programmordner_datei() { return forms::App().Path() + "\\" + std::string(Datei_Suchspalten); }

}  // namespace

// One entry per non-empty line, in file order and with duplicates kept. The limit is tested before
// adding, so entry 32768 and everything after it is dropped without a message.
std::vector<std::string> Suchspalten_Voreinstellung(std::string_view inhalt) {
  std::vector<std::string> eintraege;
  for (auto& z : csv_quelle::Zeilen(inhalt)) {
    if (z.empty()) continue;
    if (eintraege.size() == Hoechstzahl_Eintraege) break;
    eintraege.push_back(std::move(z));
  }
  return eintraege;
}

frmlabel_queue1_suche::frmlabel_queue1_suche() {
  Caption("Suche");
  BorderStyle(0);
  ShowInTaskbar(false);
  StartUpPosition(2);
  Move(0, 0, 5640, 1995);

  Picture2.Move(0, 0, 5655, 300);
  Picture2.BorderStyle(0);
  // Positions are in twips, the picture in pixels, at 15 twips each: 5655 / 15 = 377 and 300 / 15
  // = 20. A new size for the bar needs new numbers here too.
  Picture2.Picture(malen(Bild::Titel, 377, 20));
  Label_Programm_name.Move(120, 45, 3000, 225);
  Label_Programm_name.Caption("Suche");
  Label_Programm_name.BackStyle(0);
  Label_Programm_name.ForeColor(0x00FFFFFF);
  Label_Programm_name.SetFont({"MS Sans Serif", 8.25, true, false, false});
  Picture4.Move(5400, 60, 200, 200);
  Picture4.BorderStyle(0);
  Picture4.Picture(oberflaeche::Schliessbild(13, 13));

  Label1.Move(240, 720, 1215, 255);
  Label1.Caption("Suchen nach:");
  Label1.BackStyle(0);
  Label1.ForeColor(Dunkelblau);
  Label1.SetFont({"MS Sans Serif", 8.25, true, false, false});
  txt_Suchstring.Move(1560, 720, 2415, 285);
  txt_Suchstring.BackColor(Grau);
  txt_Suchstring.BorderStyle(0);

  Label_spalte_suche.Move(240, 1200, 1215, 255);
  Label_spalte_suche.Caption("Spalte:");
  Label_spalte_suche.BackStyle(0);
  Label_spalte_suche.ForeColor(Dunkelblau);
  Label_spalte_suche.SetFont({"MS Sans Serif", 8.25, true, false, false});
  Combo_suche_in_Spalte.Style(forms::ComboBox::DropdownList);
  Combo_suche_in_Spalte.Move(1560, 1200, 2415, 315);
  Combo_suche_in_Spalte.BackColor(Grau);
  // Covers the list's text part but is 340 twips narrower (2075 against 2415), which leaves the
  // drop-down arrow free to click.
  txt_suche_in_Spalte.Move(1560, 1240, 2075, 225);
  txt_suche_in_Spalte.BackColor(Grau);
  txt_suche_in_Spalte.BorderStyle(0);

  cmd_edit_suchspalten.Move(3960, 1220, 255, 275);
  cmd_edit_suchspalten.Caption("...");
  cmd_edit_suchspalten.ToolTipText("Suchspalten Voreinstellungen hinzufügen/entfernen...");
  // Form_Load shows it only when the columns come from the text file.
  cmd_edit_suchspalten.Visible(false);
  Image1.Move(4560, 1200, 630, 540);
  Image1.Stretch(true);
  Image1.Picture(malen(Bild::Lupe, 42, 36));
  Image1.ToolTipText("Suche starten");
  ini_temp_load.Visible(false);

  for (auto* l : {&Line3, &Line2[0]}) {
    l->BorderColor(Rahmengrau);
    l->BorderWidth(2);
  }
  Line3.X1(0);
  Line3.Y1(1980);
  Line3.X2(5640);
  Line3.Y2(1980);
  Line2[0].X1(0);
  Line2[0].Y1(0);
  Line2[0].X2(0);
  Line2[0].Y2(1995);

  Image1.on.Click = [this] { Image1_Click(); };
  Combo_suche_in_Spalte.on.Click = [this] { Combo_suche_in_Spalte_Click(); };
  Combo_suche_in_Spalte.on.KeyPress = [this](int& k) { Combo_suche_in_Spalte_KeyPress(k); };
  txt_Suchstring.on.KeyPress = [this](int& k) { txt_Suchstring_KeyPress(k); };
  cmd_edit_suchspalten.on.Click = [this] { cmd_edit_suchspalten_Click(); };
  Picture4.on.Click = [this] { Picture4_Click(); };
  Picture2.on.MouseMove = [this](int Button, int, double, double) { Titelleiste_MouseMove(Button); };
  // The label lies over the title bar, so it needs the same handler for the window to be draggable
  // there as well.
  Label_Programm_name.on.MouseMove = [this](int Button, int, double, double) { Titelleiste_MouseMove(Button); };
}

frmlabel_queue1_suche::~frmlabel_queue1_suche() = default;

void frmlabel_queue1_suche::Form_Load() {
  // The right-hand frame line is the second element of the line array.
  if (Line2.Load(1)) {
    Line2[1].X1(5625);
    Line2[1].X2(5625);
    Line2[1].Visible(true);
  }
  txt_suche_in_Spalte.ZOrder(0);

  Icon(haupt().Icon());
  oberflaeche::Grauverlauf_malen(*this, 150, 405);
  oberflaeche::Fenster_abrunden(*this, 12);
  Topmost(true);

  ini_temp_load.Text(einstellungen::Einstellung_roh(einstellungen::Combo_suche_in_Spalte));
  const std::string letzte_spalte = ini_temp_load.Text();
  ini_temp_load.Text(einstellungen::Einstellung_roh(einstellungen::txt_Suchstring));
  txt_Suchstring.Text(ini_temp_load.Text());

  Combo_suche_in_Spalte.Clear();
  // Stays -1 unless the main window's list holds the saved column.
  int gefunden = -1;
  // The value 1 takes the columns from the text file; any other value copies the main window's
  // list.
  if (vb::Val(einstellungen::Einstellung_roh(einstellungen::Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen)) == 1) {
    cmd_edit_suchspalten.Visible(true);
    std::ifstream in(programmordner_datei(), std::ios::binary);
    if (in) {
      // The extra parentheses around the first argument keep this from being parsed as a function
      // declaration.
      const std::string inhalt((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // After a read error the partial content is discarded and the list stays empty, as it does
      // when the file can't be opened.
      if (!in.bad()) {
        for (const auto& s : Suchspalten_Voreinstellung(inhalt)) Combo_suche_in_Spalte.AddItem(s);
        if (Combo_suche_in_Spalte.ListCount() == 0) Combo_suche_in_Spalte.AddItem("-");
      }
    }
    txt_suche_in_Spalte.Text(letzte_spalte);
  } else {
    auto& liste = haupt().Combo_suche_in_Spalte;
    for (int i = 0; i < liste.ListCount(); ++i) {
      const std::string eintrag = liste.List(i).value_or(std::string());
      Combo_suche_in_Spalte.AddItem(eintrag);
      // The index can be reused below because this list was cleared first and is filled in the
      // same order. The comparison is exact, letter case included; with duplicates the last match
      // wins.
      if (!letzte_spalte.empty() && eintrag == letzte_spalte) gefunden = i;
    }
  }

  // Choosing an entry runs the list's Click, which shows it in the column field.
  if (gefunden >= 0) {
    Combo_suche_in_Spalte.ListIndex(gefunden);
  } else if (!Combo_suche_in_Spalte.List(0).value_or(std::string()).empty()) {
    Combo_suche_in_Spalte.ListIndex(0);
  }

  // Shown before the focus is set, since a hidden window can't take it.
  Show(forms::vbModeless);
  txt_Suchstring.SetFocus();
}

// Runs on every unload, so closing by the title bar's picture keeps the typed values too, although
// no search was made. Cancel is left as it came, so this handler never refuses the closing.
void frmlabel_queue1_suche::Form_Unload(int& Cancel) {
  (void)Cancel;
  einstellungen::Einstellung_schreiben(einstellungen::Combo_suche_in_Spalte, txt_suche_in_Spalte.Text());
  einstellungen::Einstellung_schreiben(einstellungen::txt_Suchstring, txt_Suchstring.Text());
}

void frmlabel_queue1_suche::Image1_Click() {
  // The main window checks the column against the queue's own columns and binds the text as a
  // value, so whatever is typed here cannot change its query.
  auto& h = haupt();
  h.txt_Suchstring.Text(txt_Suchstring.Text());
  h.Combo_suche_in_Spalte.Text(txt_suche_in_Spalte.Text());
  // Hidden, with pending messages handled, before the search starts, so this window isn't left
  // standing in front while the queue loads. Unload comes last because Form_Unload still reads the
  // text fields.
  Hide();
  forms::DoEvents();
  h.cmd_suche_Click();
  Unload();
}

void frmlabel_queue1_suche::Combo_suche_in_Spalte_Click() { txt_suche_in_Spalte.Text(Combo_suche_in_Spalte.Text()); }

void frmlabel_queue1_suche::Combo_suche_in_Spalte_KeyPress(int& KeyAscii) {
  if (KeyAscii == 13) Image1_Click();
}

void frmlabel_queue1_suche::txt_Suchstring_KeyPress(int& KeyAscii) {
  // Enter moves on as the Tab key does: to the column list, where Enter starts the search.
  if (KeyAscii != 13) return;
  // Zero swallows the key, so the text box doesn't process the Enter itself.
  KeyAscii = 0;
  Combo_suche_in_Spalte.SetFocus();
}

void frmlabel_queue1_suche::cmd_edit_suchspalten_Click() {
  const std::string datei = programmordner_datei();
  // Off while the message and Notepad open, as a topmost window could cover them. The list isn't
  // read again here: edits to the file appear the next time Form_Load runs.
  Topmost(false);
  forms::MsgBox("Es wird nun Notepad gestartet zum editieren der  Datei " + datei +
                "\r\rUm die eigene Auswahliste mit vordefinierten Spalten Bezeichnungen zu erstellen muss pro Zeile "
                "ein Name eingetragen und anschließend abgespeichert werden.\r\rZum Beispiel:\rSections.Name\r"
                "facilities.Name\rusw.\rusw.");
  // The path goes in quotes: the program folder may hold blanks.
  forms::Shell("notepad.exe \"" + datei + "\"", 1);
  Topmost(true);
}

void frmlabel_queue1_suche::Picture4_Click() { Unload(); }

// Mouse moves arrive without a button too; only those with the left one held start the drag.
void frmlabel_queue1_suche::Titelleiste_MouseMove(int Button) {
  if (Button == forms::vbLeftButton) oberflaeche::Fenster_ziehen(*this);
}
