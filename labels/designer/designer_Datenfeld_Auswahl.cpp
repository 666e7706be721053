/*
 * Runs a dialog in which the user picks a data column or date variable and builds a text from it
 * in txt_feld. Choosing a group in List1 refills List2, and typing in the search box copies
 * matching entries into List2_suche, which lies over List2. A click or double click in List2 then
 * writes to txt_feld, in a form that depends on Variable_art. Loading clears the designer's
 * Datenbankfeld, and only the accepting paths set it again before unloading, so the caller must
 * read it after the dialog has closed. The last group and entry are kept in the settings by their
 * text.
 */
#include "designer/designer_Datenfeld_Auswahl.h"

#include <algorithm>
#include <cctype>

#include "designer/designer.h"
#include "forms/app.h"
#include "forms/globals.h"
#include "foundation/Datei_oeffnen_speichern_Dialog.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/hauptfenster.h"
#include "foundation/oberflaeche.h"

namespace {

// List2_DblClick cuts this prompt out of txt_feld before it appends a variable. The search
// compares bytes, so text and encoding must match what stands in the field.
const char kPlatzhalter[] = "Maus Doppelklick -> Bild ändern ...";
const char kBlobAuf[] = "{BLOB{";
const char kBlobZu[] = "}}";
constexpr std::uint32_t Grau = 0x00C0C0C0;
constexpr std::uint32_t Hellgelb = 0x00C0FFFF;

// Searches from the start again after each removal, so a marker that only forms through an erase
// goes too. `teil` must not be empty: find would keep returning 0 and the loop would not end.
void alle_entfernen(std::string& text, const std::string& teil) {
  for (std::size_t at; (at = text.find(teil)) != std::string::npos;) text.erase(at, teil.size());
}

std::string gross(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // umlauts have where char is signed.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Selects the entry whose text equals `text`; nothing when the list holds none.
void waehlen(forms::ListBox& liste, const std::string& text) {
  // Stops at the first match, so of several entries with equal text the topmost is selected.
  for (int i = 0; i < liste.ListCount(); ++i)
    if (liste.List(i) == text) {
      liste.ListIndex(i);
      return;
    }
}

void Beschriftung(forms::Label& l, double x, double y, double w, const char* text) {
  l.Move(x, y, w, 255);
  l.Caption(text);
  l.BackStyle(0);
}

}  // namespace

designer_Datenfeld_Auswahl::designer_Datenfeld_Auswahl() {
  Caption("Auswahl Datenbank Feld");
  BorderStyle(0);
  ShowInTaskbar(false);
  StartUpPosition(2);
  Move(0, 0, 7305, 6660);

  // At 15 twips per pixel the 273 by 20 pixel picture fills exactly 4095 by 300 twips. The second
  // strip starts at 3960, overlapping the first by 135, and runs past the window's width of 7305.
  for (auto [p, x] : {std::pair{&Picture2, 0.0}, std::pair{&Picture8, 3960.0}}) {
    p->Move(x, 0, 4095, 300);
    p->BorderStyle(0);
    p->Picture(oberflaeche::Streifenbild(273, 20));
  }
  Picture4.Move(6900, 50, 200, 200);
  Picture4.BorderStyle(0);
  Beschriftung(Label1, 360, 480, 1500, "Gruppe");
  Beschriftung(Label2, 2880, 480, 2000, "Datenbank Feld");
  Beschriftung(Label3, 360, 1920, 1500, "Info");
  Beschriftung(Label4, 240, 4920, 2500, "fertige Textvariable");

  const forms::Font liste{"MS Sans Serif", 12, false, false, false};
  const forms::Font liste_fett{"MS Sans Serif", 12, true, false, false};
  List1.Move(360, 840, 2535, 930);
  List1.BackColor(Grau);
  List1.SetFont(liste);
  txt_spalte_anzeige_eingrenzen.Move(3000, 840, 3975, 285);
  txt_spalte_anzeige_eingrenzen.BackColor(Hellgelb);
  txt_spalte_anzeige_eingrenzen.BorderStyle(0);
  txt_spalte_anzeige_eingrenzen.ToolTipText(
      "Die Liste der verfügbaren Textvariablen nach einer Variable durchsuchen...");
  List2.Move(3000, 1200, 3975, 3630);
  List2.BackColor(Grau);
  List2.SetFont(liste_fett);
  // Same rectangle as List2, so the results cover the full list while they are visible and uncover
  // it when hidden.
  List2_suche.Move(3000, 1200, 3975, 3630);
  List2_suche.BackColor(Hellgelb);
  List2_suche.SetFont(liste_fett);
  List2_suche.Visible(false);
  // The rich help text of the original: plain text, read-only, several lines.
  Info.Move(360, 2280, 2535, 2535);
  Info.MultiLine(true);
  Info.Locked(true);
  txt_feld.Move(240, 5160, 6735, 375);
  txt_feld.ToolTipText("zu übernehmender Inhalt für diese Textvariable");

  Picture_Bild_quelle.Move(240, 5520, 6735, 495);
  Picture_Bild_quelle.BorderStyle(0);
  Picture_Bild_quelle.Visible(false);
  // Only element 0 is set up here; element 1 is added in Form_Load.
  Option_bild_quelle[0].Move(0, 0, 4935, 255);
  Option_bild_quelle[0].Caption("Bilddaten befinden sich direkt in einer Datenbank (BLOB Daten)");
  Option_bild_quelle[0].Value(true);
  cmd_bildoeffnen.Move(6360, 200, 300, 300);
  cmd_bildoeffnen.BorderStyle(0);
  cmd_bildoeffnen.Visible(false);
  cmd_bildoeffnen.ToolTipText("Lokale Bild Datei auswählen");

  Picture1.Move(0, 6120, 7935, 615);
  Picture1.BorderStyle(0);
  Picture1.Picture(oberflaeche::Streifenbild(529, 41));
  cmd_SPEICHERN_exit.Move(5880, 80, 1185, 350);
  cmd_SPEICHERN_exit.BorderStyle(0);

  // The handlers capture `this`; the controls holding them are members of the same form, so the
  // pointer stays valid as long as they exist.
  List1.on.Click = [this] { List1_Click(); };
  List2.on.Click = [this] { List2_Click(); };
  List2.on.DblClick = [this] { List2_DblClick(); };
  txt_spalte_anzeige_eingrenzen.on.Change = [this] { txt_spalte_anzeige_eingrenzen_Change(); };
  txt_spalte_anzeige_eingrenzen.on.KeyUp = [this](int& k, int s) { txt_spalte_anzeige_eingrenzen_KeyUp(k, s); };
  List2_suche.on.KeyPress = [this](int& k) { List2_suche_KeyPress(k); };
  List2_suche.on.MouseDown = [this](int b, int s, double x, double y) { List2_suche_MouseDown(b, s, x, y); };
  Option_bild_quelle.on.Click = [this](int i) { Option_bild_quelle_Click(i); };
  Option_bild_quelle.on.MouseDown = [this](int i, int b, int s, double x, double y) {
    Option_bild_quelle_MouseDown(i, b, s, x, y);
  };
  cmd_bildoeffnen.on.Click = [this] { cmd_bildoeffnen_Click(); };
  cmd_SPEICHERN_exit.on.Click = [this] { cmd_SPEICHERN_exit_Click(); };
  Picture4.on.Click = [this] { Picture4_Click(); };
  Picture2.on.MouseDown = [this](int b, int, double, double) { Titel_MouseDown(b); };
  Picture8.on.MouseDown = [this](int b, int, double, double) { Titel_MouseDown(b); };
}

designer_Datenfeld_Auswahl::~designer_Datenfeld_Auswahl() = default;

// Built once on the first call and shared afterwards. The count is 3 fixed names, 8 week offsets
// and 2 times 14 day offsets, which makes 39.
const std::vector<std::string>& designer_Datenfeld_Auswahl::Datumsvariablen() {
  static const std::vector<std::string> namen = [] {
    std::vector<std::string> v{"DATUM_Frage", "DATUM_HEUTE", "Aktuelle_KalenderWoche"};
    // The week offsets hang on the shortened stem, giving "Aktuelle_KalenderWo+1" and not
    // "Aktuelle_KalenderWoche+1".
    for (const char* z : {"+1", "+2", "+3", "+4", "-1", "-2", "-3", "-4"}) v.push_back(std::string("Aktuelle_KalenderWo") + z);
    for (const char* vz : {"+", "-"})
      for (int i = 1; i <= 14; ++i) v.push_back(std::string("DATUM") + vz + std::to_string(i));
    return v;
  }();
  return namen;
}

std::string designer_Datenfeld_Auswahl::Kombi_Hilfe() {
  return "Beispiel: Name:<<Name>>, Vorname: <<Vorname>>\r"
         "Kombination aus einem eigenen fest definiertem Text und zusätzlich anhand der Textvariable ausgelesenem "
         "Textinhalt eines Datenbankfeldes aus der Datenbank.\r"
         " Sollten in einem Kombifeld ALLE Datenbankvariablen während des Auslesens der Datenbank leer bleiben weil "
         "keine Daten vorhanden sind, dann wird das gesamte Kombi Feld gar nicht erst angezeigt.";
}

void designer_Datenfeld_Auswahl::Form_Load() {
  List2.Clear();
  List2_suche.Clear();
  List2_suche.Height(List2.Height());
  // Dropping the previous result here is what makes closing without accepting come back empty;
  // otherwise the caller would read the last choice again.
  forms::Instance<designer>().Datenbankfeld.clear();
  if (Hauptfenster_vorhanden()) Icon(Hauptfenster().Fenster().Icon());
  // From here on each step on its own.
  oberflaeche::Fenster_abrunden(*this, 12);
  Picture4.Picture(oberflaeche::Schliessbild(13, 13));
  // The close picture lies over the right title strip; the captions lie under their fields.
  Picture4.ZOrder(0);
  for (forms::Label* l : {&Label1, &Label2, &Label3, &Label4}) l->ZOrder(1);
  oberflaeche::Knopfbild_malen(cmd_SPEICHERN_exit, "OK");
  oberflaeche::Knopfbild_malen(cmd_bildoeffnen, "...");
  // The second option is placed only if loading it succeeds. It sits 240 twips below the first,
  // inside Picture_Bild_quelle.
  if (Option_bild_quelle.Load(1)) {
    Option_bild_quelle[1].Move(0, 240, 6135, 255);
    Option_bild_quelle[1].Caption(
        "Bilddaten werden aus einer Bild Datei (z.B.: c:\\irgendwas\\bildname.jpg) geladen");
    Option_bild_quelle[1].Value(false);
    Option_bild_quelle[1].Visible(true);
  }
  List1.Clear();
  List1.AddItem("ALLE");
  List1.AddItem("Datumsangaben");
  // The group has to be restored before the entry: List2 was cleared above and is filled only by
  // List1_Click, so the second call can find its text only once that handler has run for the
  // restored group.
  waehlen(List1, einstellungen::Einstellung_lesen(einstellungen::List1_text));
  waehlen(List2, einstellungen::Einstellung_lesen(einstellungen::List2_text));
  oberflaeche::Grauverlauf_malen(*this, 150, 405);
  blob_hilfe_ =
      "Beispiel: <<aBild>> \rDer Textinhalt der Variable ID wird aus dem jeweiligem Datensatz der Datenquelle "
      "ausgelesen. Wenn Das Ergebnis der Variable ID beispielsweise [aBild] lauten würde, dann wird versucht dieses "
      "Bild aus der Datenbank direkt zu laden indem das Datenfeld aBild angesprochen wird";
  datei_hilfe_ =
      "Beispiel: C:\\bilder\\<<ID>>.jpg \rDer Textinhalt der Variable ID wird aus dem jeweiligem Datensatz der "
      "Datenquelle ausgelesen. Wenn Das Ergebnis der Variable ID beispielsweise 10101 lauten würde, dann wird "
      "versucht dieses Bild unter c:\\bilder\\10101.jpg zu laden";
  // Picture mode reveals the source options and leaves Info as it is; the other modes start with
  // an empty help text.
  if (Variable_art == "Kombi-Bild") {
    Picture_Bild_quelle.Visible(true);
    return;
  }
  Info.Text("");
}

// Stores the texts and not the positions, because the columns can differ at the next opening and
// an index would then point to another entry. Without a selection an empty text is stored.
void designer_Datenfeld_Auswahl::Form_Unload(int& Cancel) {
  (void)Cancel;
  const int g = List1.ListIndex(), e = List2.ListIndex();
  einstellungen::Einstellung_schreiben(einstellungen::List1_text, g >= 0 ? List1.List(g).value_or("") : "");
  einstellungen::Einstellung_schreiben(einstellungen::List2_text, e >= 0 ? List2.List(e).value_or("") : "");
}

void designer_Datenfeld_Auswahl::Datenbankfeld() {
  // An empty field writes nothing, so the value cleared by Form_Load stays and signals that
  // nothing was chosen.
  if (!txt_feld.Text().empty()) forms::Instance<designer>().Datenbankfeld = txt_feld.Text();
}

// Takes the markers off before putting them on, so repeated calls do not nest them. With the BLOB
// option "{BLOB{<<aBild>>}}" becomes "<<aBild>>" and is wrapped once again; with the file option
// it stays "<<aBild>>".
void designer_Datenfeld_Auswahl::tue_bildquelle_datenstruktur_formatieren() {
  std::string text = txt_feld.Text();
  alle_entfernen(text, kBlobAuf);
  alle_entfernen(text, kBlobZu);
  txt_feld.Text(text);
  if (Option_bild_quelle[1].Value()) {
    Info.Text(datei_hilfe_);
    cmd_bildoeffnen.Visible(true);
  }
  if (Option_bild_quelle[0].Value()) {
    txt_feld.Text(kBlobAuf + txt_feld.Text() + kBlobZu);
    Info.Text(blob_hilfe_);
    cmd_bildoeffnen.Visible(false);
  }
}

// Empties List2 first, so no selection or an unknown group leaves it without entries.
void designer_Datenfeld_Auswahl::List1_Click() {
  List2.Clear();
  const int g = List1.ListIndex();
  const std::string gruppe = g >= 0 ? List1.List(g).value_or("") : "";
  if (gruppe == "Datumsangaben") {
    for (const std::string& v : Datumsvariablen()) List2.AddItem(v);
  } else if (gruppe == "ALLE") {
    // The columns of the main window's current data source, as its services give them.
    if (Hauptfenster_vorhanden())
      for (const std::string& spalte : Hauptfenster().Spalten()) List2.AddItem(spalte);
  }
}

void designer_Datenfeld_Auswahl::List2_Click() {
  const int e = List2.ListIndex();
  // Only in "Datenfeld" mode does a single click replace the content; in the other modes it merely
  // selects, and the double click does the work.
  if (Variable_art == "Datenfeld" && e >= 0) txt_feld.Text(List2.List(e).value_or(""));
}

// In the two combination modes the entry is appended and the dialog stays open for more; otherwise
// it replaces the content, is accepted and closes the dialog.
void designer_Datenfeld_Auswahl::List2_DblClick() {
  const int e = List2.ListIndex();
  if (e < 0) return;
  const std::string eintrag = List2.List(e).value_or("");
  if (Variable_art == "Kombi" || Variable_art == "Kombi-Bild") {
    std::string text = txt_feld.Text();
    alle_entfernen(text, kPlatzhalter);
    const int g = List1.ListIndex();
    const bool datum = g >= 0 && List1.List(g) == "Datumsangaben";
    // Date variables are set between # signs and columns between angle brackets: "DATUM+1" becomes
    // "#DATUM+1#", "Name" becomes "<<Name>>".
    txt_feld.Text(text + (datum ? "#" + eintrag + "#" : "<<" + eintrag + ">>"));
    // The new variable was appended behind the closing marker, so the text must be wrapped anew:
    // "{BLOB{<<a>>}}<<b>>" turns into "{BLOB{<<a>><<b>>}}" when the BLOB option is set.
    if (Picture_Bild_quelle.Visible()) tue_bildquelle_datenstruktur_formatieren();
    return;
  }
  txt_feld.Text(eintrag);
  Datenbankfeld();
  Unload();
}

// Rebuilds the result list on each change as a substring search that ignores case, always over the
// group currently in List2.
void designer_Datenfeld_Auswahl::txt_spalte_anzeige_eingrenzen_Change() {
  List2_suche.Clear();
  const std::string suche = gross(txt_spalte_anzeige_eingrenzen.Text());
  List2_suche.Visible(!suche.empty());
  if (!suche.empty()) List2_suche.ZOrder(0);
  for (int i = 0; i < List2.ListCount(); ++i) {
    const std::string eintrag = List2.List(i).value_or("");
    // An empty search text is found in every entry, so the list is then filled completely but
    // remains hidden.
    if (gross(eintrag).find(suche) != std::string::npos) List2_suche.AddItem(eintrag);
  }
}

void designer_Datenfeld_Auswahl::txt_spalte_anzeige_eingrenzen_KeyUp(int& KeyCode, int Shift) {
  (void)Shift;
  // Arrow down leads from the search box into the results, where Enter takes the selected one.
  if (KeyCode == VK_DOWN && List2_suche.Visible()) List2_suche.SetFocus();
}

// Carries the choice over by text, since a position in the filtered list is not the position in
// List2. The results are hidden even if nothing was selected.
void designer_Datenfeld_Auswahl::Suchergebnis_nehmen() {
  const int s = List2_suche.ListIndex();
  if (s >= 0) waehlen(List2, List2_suche.List(s).value_or(""));
  List2_suche.Visible(false);
}

void designer_Datenfeld_Auswahl::List2_suche_KeyPress(int& KeyAscii) {
  // 13 is the character code of the Enter key.
  if (KeyAscii == 13) Suchergebnis_nehmen();
}

void designer_Datenfeld_Auswahl::List2_suche_MouseDown(int Button, int Shift, double X, double Y) {
  (void)Button, (void)Shift, (void)X;
  // The press selects the entry under the mouse before it is taken.
  const int zeile = static_cast<int>(SendMessageA(List2_suche.hWnd(), LB_GETITEMHEIGHT, 0, 0));
  // The row is the first visible entry plus the full row heights above the mouse. With Y = 600
  // twips at 15 per pixel, a row height of 20 pixels and top entry 3, that is 3 + 40 / 20 = 5.
  const int oben = static_cast<int>(SendMessageA(List2_suche.hWnd(), LB_GETTOPINDEX, 0, 0));
  const double px = Y / forms::TwipsPerPixel();  // list boxes report in twips
  // Guards the division, and also skips the negative value the message returns on an error.
  if (zeile > 0) {
    const int i = oben + static_cast<int>(px) / zeile;
    // A press below the last entry changes no selection; whatever was selected before is then
    // taken.
    if (i >= 0 && i < List2_suche.ListCount()) List2_suche.ListIndex(i);
  }
  Suchergebnis_nehmen();
}

// Goes by the pressed Index and not by the options' values, so it does not depend on whether the
// press has already switched them. The Click handler formats again, which is harmless because the
// old markers are stripped first.
void designer_Datenfeld_Auswahl::Option_bild_quelle_MouseDown(int Index, int Button, int Shift, double X, double Y) {
  (void)Button, (void)Shift, (void)X, (void)Y;
  std::string text = txt_feld.Text();
  alle_entfernen(text, kBlobAuf);
  alle_entfernen(text, kBlobZu);
  if (Index == 0) text = kBlobAuf + text + kBlobZu;
  txt_feld.Text(text);
}

void designer_Datenfeld_Auswahl::Option_bild_quelle_Click(int Index) {
  (void)Index;
  tue_bildquelle_datenstruktur_formatieren();
}

// After the file dialog, replaces the program folder inside txt_feld by a marker, so the content
// no longer names the folder itself. With the folder "C:\Prog", "C:\Prog\bilder\a.jpg" becomes
// "*APLICATION_PATH*\bilder\a.jpg". The comparison is case-sensitive.
void designer_Datenfeld_Auswahl::cmd_bildoeffnen_Click() {
  dateidialog::Datei_oeffnen_nach_Zweck("designer_Datenfeld_Auswahl");
  std::string text = txt_feld.Text();
  const std::string ordner = forms::App_Path();
  // The empty folder must be excluded: an empty search text matches at every position, and the
  // loop below would keep inserting markers without end.
  if (text.find_last_not_of(' ') == std::string::npos || ordner.empty()) return;
  const std::string marke = "*APLICATION_PATH*";
  // Continues behind the inserted marker, so replaced text is not searched again.
  for (std::size_t at = 0; (at = text.find(ordner, at)) != std::string::npos; at += marke.size())
    text.replace(at, ordner.size(), marke);
  txt_feld.Text(text);
}

void designer_Datenfeld_Auswahl::cmd_SPEICHERN_exit_Click() {
  Datenbankfeld();
  Unload();
}

// Closes without calling Datenbankfeld(), so the result stays empty as Form_Load left it.
void designer_Datenfeld_Auswahl::Picture4_Click() { Unload(); }

void designer_Datenfeld_Auswahl::Titel_MouseDown(int Button) {
  if (Button == forms::vbLeftButton) oberflaeche::Fenster_ziehen(*this);
}
