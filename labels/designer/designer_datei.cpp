// The designer's layout-file commands: open, reload, save, save as, new layout and the substitute
// layout for a second card. The file itself is the layout file module's (layout_format.h,
// layout_sichern.h); the windows around it (progress box, messages, the file manager) are here.
//
// Every way out of a command leaves the settings store on config.ini again. A save never reports
// success for a file it could not write: the target is tried before the first key, and a failed
// write is reported.
#include "designer/designer_datei.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "designer/designer.h"
#include "forms/globals.h"
#include "base/vb_convert.h"
#include "foundation/hauptfenster.h"
#include "foundation/Dialog.h"
#include "foundation/config.h"
#include "foundation/oberflaeche.h"
#include "dateimanager/Dateimanager.h"
#include "layoutfile/ersatzlayout_zeilen.h"
#include "layoutfile/layout_format.h"
#include "layoutfile/layout_sichern.h"
#include "print/ersatzlayout.h"
#include "queue/frmlabel_queue1.h"

namespace ld = layoutdatei;
using etikettenlayout::Art;

namespace {

// The canvas's home below the toolbar: 10.583 mm from the window's top.
constexpr double kCanvas_oben_twips = 600;

void Fehler_melden(const std::string& beschreibung) {
  config::INI_Zieldatei.clear();
  forms::MsgBox("Fehlerteufel im Programm! \r\rFehler: " + beschreibung);
}

// The file manager in a mode, for the designer: its answer lands in DATEI_SPEICHERN (and, when
// saving without a name, the name "Layout" in layout_nr).
void Dateimanager_zeigen(designer& d, const std::string& modus) {
  auto& m = forms::Instance<Dateimanager>();
  m.Designer = {&d.DATEI_SPEICHERN, &d.layout_nr};
  m.mainfenster_dateimanager = modus;
  // Only what this showing answers counts, never a path left from an earlier dialog.
  d.DATEI_SPEICHERN.clear();
  m.Show(forms::vbModal);
  m.Designer = {};
  d.Topmost(true);
  d.Topmost(false);
}

// The pictures of the kinds whose content is a picture source (data-path pictures): picture boxes,
// since no text kind has that content.
std::vector<std::pair<int, forms::PictureBox*>> Datenpfadbilder(designer& d) {
  std::vector<std::pair<int, forms::PictureBox*>> v;
  for (Art art : etikettenlayout::Alle_Arten)
    if (etikettenlayout::Beschreibung(art).inhalt == etikettenlayout::Inhaltsart::Bildquelle)
      for (int i = 1; i <= d.Anzahl(art); ++i)
        if (forms::Control* e = d.Element(art, i)) v.emplace_back(i, static_cast<forms::PictureBox*>(e));
  return v;
}

// The data-path pictures' checks before anything is written: a picture right of the canvas is
// offered back onto it. False when the user keeps it there (the save then writes nothing).
bool Bilder_pruefen(designer& d) {
  d.picSource.ScaleMode(forms::vbMillimeters);
  for (auto [i, b] : Datenpfadbilder(d)) {
    b->ScaleMode(forms::vbMillimeters);
    const std::string angaben = "\rpicsource.scalemode: " + std::to_string(d.picSource.ScaleMode()) +
                                "\r img_eigene_Datenpfad.scalemode ist: " + std::to_string(b->ScaleMode()) +
                                "\rleft=" + vb::CStr(b->Left()) + "\rBildinhalt: " + b->ToolTipText() + "\r\r";
    if (d.picSource.ScaleMode() == forms::vbPixels)
      forms::MsgBox(" Hmm. Komisch. Beim Speichern des Bild Nr.(" + std::to_string(i) +
                        "( wurde festgestellt, dass img_eigene_Datenpfad.scalemode=" + std::to_string(b->ScaleMode()) +
                        "ist. (6 muss es sein).  Wenn es 3 ist, dann ist dies ist eventuell ein Programmfehler. Bitte "
                        "NOCHMAL speichern, bis Fehler nicht mehr erscheint" +
                        angaben +
                        "Kontrollieren Sie die Bild Nummern und speichern Sie das Layout nochmal ab bis die Meldung "
                        "nicht mehr erscheint. ",
                    forms::vbCritical, "");
    if (b->Left() > d.picSource.Width()) {
      forms::Instance<Dialog>().Hide();
      const int antwort = forms::MsgBox(
          " Hmm. Komisch. Die Links Position des Bild Nr." + std::to_string(i) +
              "ist größer als Layout Breite. Dies ist eventuell ein Programmfehler oder ein altes  nicht verwendetes "
              "Bild aus früheren Speichervorgängen. Bitte NOCHMAL speichern, bis Fehler nicht mehr erscheint" +
              angaben +
              "Kontrollieren Sie die Bild Nummern und speichern Sie das Layout nochmal ab bis die Meldung nicht mehr "
              "erscheint. Sollte diese Bildnummer einem Bild gehören, was überhaupt nicht sichbar ist, kann die Links "
              "und Oben Position jetzt zurück gesetzt werden. Die Bildwerte werden jetzt auf Left=50 und Top=50 "
              "zurücksetzen?",
          forms::vbYesNo, "");
      if (antwort != forms::vbYes) return false;
      b->Left(50);
      b->Top(50);
    }
  }
  return true;
}

std::vector<std::string> Listeneintraege(const forms::ListBox& liste) {
  std::vector<std::string> v;
  for (int i = 0; i < liste.ListCount(); ++i) v.push_back(*liste.List(i));
  return v;
}

// The save of the open layout into layout_Dateipfad. True when every key was written.
bool Layoutdatei_speichern(designer& d) {
  d.picSource.ScaleMode(forms::vbMillimeters);
  if (d.layout_nr.empty()) {
    forms::MsgBox("Layout Bezeichnung fehlt. Bitte ein neues Layout über [speichern unter...] sichern. ",
                  forms::vbExclamation, "");
    return false;
  }
  if (!Bilder_pruefen(d)) {
    config::INI_Zieldatei.clear();
    return false;
  }
  if (!ld::Speicherort_beschreibbar(d.layout_Dateipfad)) {
    config::INI_Zieldatei.clear();
    forms::MsgBox(ld::Nicht_gespeichert_Meldung(d.layout_Dateipfad), forms::vbExclamation, "");
    return false;
  }
  const etikettenlayout::Layout layout = d.Layout_aus_Objekten();
  ld::Sicherung s{&layout, Listeneintraege(d.List_zu_loeschen), {}};
  auto& box = forms::Loaded<Dialog>();
  box.Show(forms::vbModeless);
  box.Fortschritt.Max(ld::Sicherung_Schritte(s));
  box.Fortschritt.Value(0);
  box.Label1.Caption("Speichere Layout " + d.layout_nr);
  box.Label2.Caption("Bitte warten.");
  s.schritt = [&box](const std::string& text) {
    box.Fortschritt.Value(box.Fortschritt.Value() + 1);
    if (!text.empty()) box.Label2.Caption(text);
    forms::DoEvents();
  };
  const bool ok = ld::Layout_sichern(d.layout_Dateipfad, s);
  d.List_zu_loeschen.Clear();
  box.Unload();
  config::INI_Zieldatei.clear();
  if (!ok) {
    forms::MsgBox(ld::Nicht_gespeichert_Meldung(d.layout_Dateipfad), forms::vbExclamation, "");
    return false;
  }

  // The substitute layout for a second card, when there is one, may take the changes too.
  const std::string ersatz = ld::Ersatzlayout_Pfad(d.layout_Dateipfad);
  if (d.max_anzahl_medikationen_auf_etikett > 0 && etikettendruck::Datei_vorhanden(ersatz) &&
      forms::MsgBox("Die maximale Anzahl der bedruckbaren Medikationen wurde in den Einstellungen dieses Layout auf " +
                        vb::CStr(d.max_anzahl_medikationen_auf_etikett) +
                        " voreingestellt. Sollen die Änderungen im aktuellem Layout ebenfalls im bereits vorhandenen "
                        "Ersatz Layout übernommen werden?\rDateiname des Ersatzlayout:\r" + ersatz,
                    forms::vbYesNo, "Erstatzlayout für den zweiten Aufkleber aktualisieren") == forms::vbYes)
    d.Mnu_Org_layout_in_ersatz_layout_nach_Medi_anzahl_pruefung_konvertieren_Click();
  return true;
}

// The save's result for save as, which reports it; cmd_SPEICHERN_Click itself reports only failures.
bool letzte_Sicherung_gelungen = false;

// The texts the substitute layout renumbers, kind by kind in the kind table's order for it (data
// fields, combination fields, data-path sources): a text kind's text, another kind's source.
struct Verschiebbar {
  std::vector<forms::Control*> elemente;
  std::vector<std::string> texte;
};
Verschiebbar Verschiebbare_Texte(designer& d) {
  std::vector<Art> arten;
  for (Art art : etikettenlayout::Alle_Arten)
    if (etikettenlayout::Beschreibung(art).entwurf.ersatzfolge > 0) arten.push_back(art);
  std::sort(arten.begin(), arten.end(), [](Art a, Art b) {
    return etikettenlayout::Beschreibung(a).entwurf.ersatzfolge < etikettenlayout::Beschreibung(b).entwurf.ersatzfolge;
  });
  Verschiebbar v;
  for (Art art : arten)
    for (int i = 1; i <= d.Anzahl(art); ++i)
      if (forms::Control* e = d.Element(art, i)) {
        v.elemente.push_back(e);
        v.texte.push_back(designer_felder::ist_text(art) ? static_cast<forms::TextBox*>(e)->Text() : e->ToolTipText());
      }
  return v;
}
void Texte_setzen(const Verschiebbar& v, const std::vector<std::string>& texte) {
  for (std::size_t i = 0; i < v.elemente.size() && i < texte.size(); ++i) {
    if (auto* t = dynamic_cast<forms::TextBox*>(v.elemente[i])) t->Text(texte[i]);
    else v.elemente[i]->ToolTipText(texte[i]);
  }
}

// The data source's column names, as the main window lists them; none while it is not loaded.
std::vector<std::string> Spaltenliste() {
  auto& w = forms::Instance<frmlabel_queue1>();
  std::vector<std::string> spalten;
  if (!w.Loaded()) return spalten;
  for (int i = 0; i < w.Combo_suche_in_Spalte.ListCount(); ++i) spalten.push_back(*w.Combo_suche_in_Spalte.List(i));
  return spalten;
}

}  // namespace

std::string Entwurf_Titel(const std::string& name, const std::string& pfad) {
  return "Entwurf Layout: " + name + " : " + pfad;
}

void designer_zeigen(const std::string& layoutpfad) {
  auto& d = forms::Loaded<designer>();
  if (!layoutpfad.empty()) d.mnu_akt_layout_laden.Caption(layoutpfad);
  d.ZOrder(0);
  d.Show(forms::vbModeless);
}

void designer::cmd_SPEICHERN_Click() {
  letzte_Sicherung_gelungen = false;
  try {
    letzte_Sicherung_gelungen = Layoutdatei_speichern(*this);
  } catch (const std::exception& e) {
    Fehler_melden(e.what());
  }
}

void designer::Layout_speichern_Click() { cmd_SPEICHERN_Click(); }

void designer::Layout_speichern_unter_Click() {
  try {
    Dateimanager_zeigen(*this, "speichern");
    if (DATEI_SPEICHERN.empty()) {
      forms::MsgBox("Datei konnte nicht gespeichert werden.");
      config::INI_Zieldatei.clear();
      return;
    }
    // A target that cannot take the layout leaves the designer on the file it had.
    if (!ld::Speicherort_beschreibbar(DATEI_SPEICHERN)) {
      forms::MsgBox(ld::Nicht_gespeichert_Meldung(DATEI_SPEICHERN), forms::vbExclamation, "");
      config::INI_Zieldatei.clear();
      return;
    }
    if (!layout_nr.empty()) {
      CopyName = layout_nr;
    } else {
      CopyName = forms::InputBox("Layout Bezeichnung?.", "Name", "").value_or("");
      if (CopyName.empty()) {
        forms::MsgBox("Es wurde keine Name angegeben. Layout wird nicht gespeichert!");
        config::INI_Zieldatei.clear();
        return;
      }
    }
    layout_Dateipfad = DATEI_SPEICHERN;
    {
      ld::Layoutdatei datei(layout_Dateipfad, CopyName);
      datei.Name_schreiben(CopyName);
    }
    layout_nr = CopyName;
    cmd_SPEICHERN_Click();
    if (letzte_Sicherung_gelungen) {
      forms::MsgBox("Datei wurde gespeichert in: " + layout_Dateipfad);
      Caption(Entwurf_Titel(layout_nr, layout_Dateipfad));
    }
    config::INI_Zieldatei.clear();
  } catch (const std::exception& e) {
    Fehler_melden(e.what());
  }
}

void designer::Layoutdatei_oeffnen() {
  List_zu_loeschen.Clear();
  picSource.Left(0);
  picSource.Top(FromTwipsY(kCanvas_oben_twips));
  layout_nr = ld::Layoutdatei(layout_Dateipfad).Name();
  Caption(Entwurf_Titel(layout_nr, layout_Dateipfad));
  picSource.ScaleMode(forms::vbMillimeters);
  Image1bildpatient.Visible(false);
  Image1bildpatient.Move(241, 144);
  Label_layout.Caption("Bearbeite " + layout_nr);
  cmd_alle_felder_loeschen_Click();

  const etikettenlayout::Layout layout = ld::Layout_laden(layout_Dateipfad, layout_nr);
  auto& box = forms::Loaded<Dialog>();
  box.Show(forms::vbModeless);
  int objekte = 0;
  for (Art art : etikettenlayout::Alle_Arten) objekte += layout.Elemente(art);
  box.Fortschritt.Max(objekte + 1);
  box.Fortschritt.Value(0);
  box.Label1.Caption("Lade Layout " + layout_nr);
  box.Label2.Caption("Bitte warten.");
  forms::DoEvents();
  Objekte_aus_Layout(layout);
  box.Unload();
  config::INI_Zieldatei.clear();

  // A data-path picture right of the canvas comes back onto it.
  picSource.ScaleMode(forms::vbMillimeters);
  for (auto [i, b] : Datenpfadbilder(*this)) {
    if (b->Left() <= picSource.Width()) continue;
    if (Hauptfenster_vorhanden() && Hauptfenster().debug_test > 0)
      forms::MsgBox(" Hmm. Komisch. Die Links Position des Bild Nr. " + std::to_string(i) +
                    "ist größer als Layout Breite. Verursacht eventuell durch Programmfehler bei verherigen "
                    "Speichervorgängen des Layouts. \rpicsource.scalemode: " +
                    std::to_string(picSource.ScaleMode()) + "\r img_eigene_Datenpfad.scalemode ist: " +
                    std::to_string(b->ScaleMode()) + "\rBild left=" + vb::CStr(b->Left()) +
                    "\rPicSource.width = " + vb::CStr(picSource.Width()) + "\rBildinhalt: " + b->ToolTipText() +
                    "\r\rDie Bildwerte werden auf Left=50 und Top=50 zurückgesetzt. Bitte das layout prüfen, nicht "
                    "benötigte Bilder ggf löschen und abschließend neu abspeichern.");
    b->Left(50);
    b->Top(50);
  }
}

void designer::Layout_oeffnen_Click() { Layoutdatei_oeffnen(); }

void designer::menu_externes_layouit_laden_Click() {
  Dateimanager_zeigen(*this, "laden");
  if (DATEI_SPEICHERN.empty()) return;
  picSource.Visible(false);
  layout_Dateipfad = DATEI_SPEICHERN;
  Layoutdatei_oeffnen();
  picSource.Visible(true);
}

void designer::cmd_layout_oeffnen_jetzt_Click() { menu_externes_layouit_laden_Click(); }

void designer::mnu_akt_layout_laden_Click() {
  if (mnu_akt_layout_laden.Caption().empty()) return;
  layout_Dateipfad = mnu_akt_layout_laden.Caption();
  picSource.Visible(false);
  Layoutdatei_oeffnen();
  picSource.Visible(true);
}

void designer::mnu_neu_Click() {
  config::INI_Zieldatei.clear();
  cmd_alle_felder_loeschen_Click();
  // A new layout has no name and no file yet: a plain save asks for save as instead of writing
  // the new content into the layout that was open before.
  layout_nr.clear();
  layout_Dateipfad.clear();
  Combo_varo_hoehe.Text(std::string(ld::Format_Benutzerdefiniert));
  Combo_varo_hoehe_Click();
  cmd_Benutzerdef_Varo_Format_Einstellungen_Click();
}

void designer::Mnu_Org_layout_in_ersatz_layout_nach_Medi_anzahl_pruefung_konvertieren_Click() {
  if (forms::MsgBox("Diese Funktion wird derzeit noch nicht auf allen Windows Systemen komplett unterstützt! Bitte "
                    "kontrollieren Sie nach Abschluss der Ersatz Layout Erstellung die Textfelder noch einmal. "
                    "Fortfahren?",
                    forms::vbYesNo, "") != forms::vbYes)
    return;
  const double M = max_anzahl_medikationen_auf_etikett;
  if (!(M > 0)) {
    forms::MsgBox("Bitte in den Eigenschaften dieses Layout zuerst die Anzahl der Medikationszeilen festlegen die "
                  "gedruckt werden dürfen (und speichern) bevor daraus ein Ersatz Layout zum Druck eines 2. Aufkleber "
                  "erzeugt werden kann.");
    return;
  }
  if (layout_Dateipfad.empty()) {
    forms::MsgBox("Bitte erst eine existierene Druckvorlage öffnen bevor daraus ein Ersatz Layout erzeugt und "
                  "gespeichert werden kann.");
    return;
  }
  const Verschiebbar v = Verschiebbare_Texte(*this);
  Texte_setzen(v, ld::Zeilen_verschieben(v.texte, Spaltenliste(), M, [] { forms::DoEvents(); }));
  const std::string ziel = ld::Ersatzlayout_Pfad(layout_Dateipfad);
  const int antwort =
      etikettendruck::Datei_vorhanden(ziel)
          ? forms::MsgBox("Es existiert bereits ein gespeichertes Erstatzlayout für den zweiten Aufkleber in:\r" + ziel +
                              "\r\rSoll die Datei mit diesen neuen Daten überschrieben werden?",
                          forms::vbYesNo)
          : forms::MsgBox("Soll das veränderte Layout nun als Erstatzlayout für den zweiten Aufkleber gespeichert "
                          "werden nach:\r" + ziel,
                          forms::vbYesNo);
  // Declined, or a target that cannot be written: the open layout keeps its own rows.
  if (antwort != forms::vbYes) return Texte_setzen(v, v.texte);
  if (!ld::Speicherort_beschreibbar(ziel)) {
    Texte_setzen(v, v.texte);
    forms::MsgBox(ld::Nicht_gespeichert_Meldung(ziel), forms::vbExclamation, "");
    return;
  }
  try {
    DATEI_SPEICHERN = ziel;
    layout_Dateipfad = ziel;
    CopyName = layout_nr;
    {
      ld::Layoutdatei datei(ziel, CopyName);
      datei.Name_schreiben(CopyName);
    }
    layout_nr = CopyName;
    cmd_SPEICHERN_Click();
    if (letzte_Sicherung_gelungen) forms::MsgBox("Die Datei wurde gespeichert in: " + ziel, forms::vbInformation, "Ersatzlayout speichern");
    Caption(Entwurf_Titel(layout_nr, ziel));
    mnu_akt_layout_laden.Caption(ziel);
    config::INI_Zieldatei.clear();
  } catch (const std::exception& e) {
    Fehler_melden(e.what());
  }
}

