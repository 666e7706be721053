// The content of layout objects: the text commands of the "Objekt" menu on the current object
// (clear, paste and copy through the Windows clipboard, choose the variable), the double clicks
// that open each kind's editor, the file of an own picture with its copy in the picture store, the
// source of a data-path picture; and the binding of these, the object clipboard's and the
// formatting toolbar's handlers.
#include <algorithm>
#include <string>

#include "designer/designer.h"
#include "designer/designer_Datenfeld_Auswahl.h"
#include "forms/app.h"
#include "forms/globals.h"
#include "foundation/Datei_oeffnen_speichern_Dialog.h"

namespace {

using Art = etikettenlayout::Art;
using designer_ablage::ist_barcode;
using designer_ablage::ist_textart;

// Shows the picker in the given mode with the given pre-fill; its result, "" for none.
std::string Picker(designer& d, const std::string& art, const std::string* vorgabe, const std::string* info = nullptr,
                   int option = -1) {
  auto& p = forms::Instance<designer_Datenfeld_Auswahl>();
  p.Variable_art = art;
  p.Load();  // the opening sees the mode
  if (vorgabe) p.txt_feld.Text(*vorgabe);
  if (info) p.Info.Text(*info);
  if (option >= 0) p.Option_bild_quelle[option].Value(true);
  p.Show(forms::vbModal);
  return d.Datenbankfeld;
}

// A file name part made of the layout's name: the name comes from a layout file, so nothing in it
// may lead out of the picture store.
std::string Dateiname_aus(std::string name) {
  for (char& c : name)
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 32) c = '_';
  for (std::size_t at; (at = name.find("..")) != std::string::npos;) name.replace(at, 2, "__");
  return name;
}

}  // namespace

void designer::Inhalt_verbinden() {
  markierte_objekte_duplizieren.on.Click = [this] { markierte_objekte_duplizieren_Click(); };
  mnu_markierte_objekte_in_zwischenablage_kopieren.on.Click = [this] {
    mnu_markierte_objekte_in_zwischenablage_kopieren_Click();
  };
  mnu_markierte_objekte_aus_zwischenablage_einfügen.on.Click = [this] {
    mnu_markierte_objekte_aus_zwischenablage_einfügen_Click();
  };
  mnu_Feldinhalt_loeschen.on.Click = [this] { mnu_Feldinhalt_loeschen_Click(); };
  mnu_Feldinhalt_ausZwischenablage.on.Click = [this] { mnu_Feldinhalt_ausZwischenablage_Click(); };
  mnu_Feldinhalt_inZwischenablage.on.Click = [this] { mnu_Feldinhalt_inZwischenablage_Click(); };
  mnu_datenbank_variable_waehlen.on.Click = [this] { mnu_datenbank_variable_waehlen_Click(); };
  for (const Art art : etikettenlayout::Alle_Arten)
    mit_Feld(art, [&](auto& feld) {
      feld.on.DblClick = [this, art](int i) { Doppelklick(art, i); };
      if (etikettenlayout::Beschreibung(art).entwurf.aenderung_aktuell)
        feld.on.Change = [this, art](int i) { Objekt_geaendert(art, i); };
    });
  cmd_suche_Bild.on.Click = [this] { cmd_suche_Bild_Click(); };
  Bildfarbe_waehlen.on.Click = [this] { Bildfarbe_waehlen_Click(); };
  cmd_fett.on.Click = [this] { cmd_fett_Click(); };
  cmd_kursiv.on.Click = [this] { cmd_kursiv_Click(); };
  cmd_underline.on.Click = [this] { cmd_underline_Click(); };
  txt_schriftgroesse.on.Click = [this] { txt_schriftgroesse_Click(); };
  txt_schriftgroesse.on.KeyPress = [this](int& k) { txt_schriftgroesse_KeyPress(k); };
}

// ---- text commands on the current object ----

void designer::mnu_Feldinhalt_loeschen_Click() {
  for (Art art : Folge(&etikettenlayout::Artbeschreibung::aktuellfolge)) {
    const int i = Aktuelles_Objekt(art);
    if (!i) continue;
    if (ist_textart(art)) static_cast<forms::TextBox*>(Element(art, i))->Text("");
    else static_cast<forms::PictureBox*>(Element(art, i))->Picture(forms::Picture());  // the content stays in the tooltip
  }
}

void designer::mnu_Feldinhalt_ausZwischenablage_Click() {
  for (Art art : Folge(&etikettenlayout::Artbeschreibung::befehlsfolge))
    if (int i = Aktuelles_Objekt(art); i && ist_textart(art))
      static_cast<forms::TextBox*>(Element(art, i))->Text(forms::Clipboard::GetText());
}

void designer::mnu_Feldinhalt_inZwischenablage_Click() {
  for (Art art : Folge(&etikettenlayout::Artbeschreibung::aktuellfolge)) {
    const int i = Aktuelles_Objekt(art);
    if (!i || !etikettenlayout::Beschreibung(art).inhalt_kopierbar) continue;
    if (ist_textart(art)) {
      forms::Clipboard::SetText(static_cast<forms::TextBox*>(Element(art, i))->Text());
    } else {
      auto* box = static_cast<forms::PictureBox*>(Element(art, i));
      // A barcode's picture is empty: its bars are what its drawing shows.
      const forms::Picture bild = ist_barcode(art) ? box->Image() : box->Picture();
      if (bild) forms::Clipboard::SetData(bild);
    }
  }
}

void designer::mnu_datenbank_variable_waehlen_Click() {
  // Each kind's double-click action on its current object, in the order of the commands on the
  // current object; an index above the count names none.
  for (Art art : Folge(&etikettenlayout::Artbeschreibung::aktuellfolge))
    if (int i = Aktuelles_Objekt(art)) Doppelklick(art, i);
}

// ---- double clicks ----

void designer::Doppelklick(Art art, int Index) {
  using B = designer_felder::Bearbeiter;
  switch (designer_felder::Bearbeiter_von(art)) {
    case B::Spalte: Spalte_waehlen(art, Index); break;
    case B::Vorlage: Vorlage_waehlen(art, Index); break;
    case B::Text: Text_eingeben(art, Index); break;
    case B::Barcodespalte: Barcodespalte_waehlen(art, Index); break;
    case B::Barcodetext: Barcodetext_eingeben(art, Index); break;
    case B::Bild: cmd_suche_Bild_Click(); break;  // the picture command works on the current own picture
    case B::Bildquelle: Bildquelle_waehlen(); break;
    case B::keiner: break;
  }
}

// The editors look the element up again after their dialog: it may have gone meanwhile.
namespace {
forms::TextBox* Textelement(designer& d, Art art, int i) { return static_cast<forms::TextBox*>(d.Element(art, i)); }
forms::PictureBox* Bildelement(designer& d, Art art, int i) {
  return static_cast<forms::PictureBox*>(d.Element(art, i));
}
}  // namespace

void designer::Spalte_waehlen(Art art, int Index) {
  forms::TextBox* t = Textelement(*this, art, Index);
  if (!t) return;
  const std::string text = t->Text();
  const std::string wahl = Picker(*this, "Datenfeld", &text);
  if (!wahl.empty() && (t = Textelement(*this, art, Index))) t->Text(wahl);
}

void designer::Vorlage_waehlen(Art art, int Index) {
  forms::TextBox* t = Textelement(*this, art, Index);
  if (!t) return;
  const std::string text = t->Text(), hilfe = designer_Datenfeld_Auswahl::Kombi_Hilfe();
  const std::string wahl = Picker(*this, "Kombi", &text, &hilfe);
  if (!wahl.empty() && (t = Textelement(*this, art, Index))) t->Text(wahl);
}

void designer::Text_eingeben(Art art, int Index) {
  forms::TextBox* t = Textelement(*this, art, Index);
  if (!t) return;
  const auto antwort = forms::InputBox("Hier einen beliebigen immer gleich bleibenden Text eingeben...", "Text?", t->Text());
  if (antwort && !antwort->empty() && (t = Textelement(*this, art, Index))) t->Text(*antwort);
}

void designer::Barcodespalte_waehlen(Art art, int Index) {
  if (!Element(art, Index)) return;
  const std::string wahl = Picker(*this, "", nullptr);
  if (wahl.empty()) return;
  if (forms::PictureBox* b = Bildelement(*this, art, Index)) b->ToolTipText(wahl);
  cmdCreate_Click();
}

void designer::Barcodetext_eingeben(Art art, int Index) {
  forms::PictureBox* b = Bildelement(*this, art, Index);
  if (!b) return;
  // Cancel keeps the free text; an empty answer given with OK empties it.
  const auto antwort = forms::InputBox("Text:", "Freitext als Bar Code", b->ToolTipText());
  if (!antwort) return;
  if ((b = Bildelement(*this, art, Index))) b->ToolTipText(*antwort);
  cmdCreate_Click();
}

void designer::Objekt_geaendert(Art art, int Index) {
  // A shown object, edited by the user or by a command; the layout load fills its objects while
  // they are hidden and leaves the last fixed-text barcode current.
  forms::Control* e = Element(art, Index);
  if (!e || !e->Visible()) return;
  for (Art a : etikettenlayout::Alle_Arten) Aktuell(a) = 0;
  Aktuell(art) = Index;
  akt_Bildname.clear();
}

// ---- pictures ----

void designer::cmd_suche_Bild_Click() {
  const int n = Aktuelles_Objekt(Art::Img_eigene);
  if (!n) return;
  forms::PictureBox& bild = Img_eigene[n];
  const std::string vorher = bild.ToolTipText();
  dateidialog::Datei_oeffnen_nach_Zweck("designer");  // into the tooltip of element img_Feldnr
  const std::string gewaehlt = bild.ToolTipText();
  if (gewaehlt == vorher || gewaehlt.find_last_not_of(' ') == std::string::npos) return;

  const std::string ablage = forms::App_Path() + "\\data\\img\\";
  CreateDirectoryA((forms::App_Path() + "\\data").c_str(), nullptr);
  CreateDirectoryA(ablage.c_str(), nullptr);
  const std::string ziel = ablage + Dateiname_aus(layout_nr) + "_Img_" + std::to_string(n) + ".jpg";
  bild.Picture(forms::Picture());
  const auto geladen = forms::LoadPicture(gewaehlt);
  if (geladen && *geladen) {
    // The size at the screen's 96 dots per inch, as the picture is shown on the canvas.
    const double mm_je_px = 25.4 / 96;
    if (geladen->Width() * mm_je_px > 180 || geladen->Height() * mm_je_px > 180) {
      forms::MsgBox("Die Größe des gewählten Bildes übersteigt die maximale Bildgröße von 180 mm x 180 mm. Bitte "
                    "wählen Sie ein kleineres Bild aus!",
                    forms::vbExclamation | forms::vbOKOnly, "Bild zu groß");
      return;
    }
  }
  bild.AutoSize(true);
  if (!geladen || !*geladen) return;  // not a picture: nothing shown, nothing copied, the chosen path kept
  bild.Picture(*geladen);
  // The stored name must stay inside the picture store; the tooltip names the copy only once it
  // exists.
  char voll[MAX_PATH];
  if (!GetFullPathNameA(ziel.c_str(), MAX_PATH, voll, nullptr) || std::string(voll).rfind(ablage, 0) != 0) return;
  if (forms::SavePicture(bild.Picture(), voll)) bild.ToolTipText(voll);
}

void designer::Bildquelle_waehlen() {
  const int n = Aktuelles_Objekt(Art::Img_eigene_Datenpfad);
  if (!n) return;
  const std::string quelle = Img_eigene_Datenpfad[n].ToolTipText();
  const std::string wahl =
      Picker(*this, "Kombi-Bild", &quelle, nullptr, quelle.find("{BLOB{") != std::string::npos ? 0 : 1);
  forms::PictureBox* bild = Img_eigene_Datenpfad.at(n);
  if (wahl.empty() || !bild) return;
  bild->ToolTipText(wahl);
  const std::string datei = Bilddatei(wahl);
  if (datei.empty() || GetFileAttributesA(datei.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  if (auto geladen = forms::LoadPicture(datei)) bild->Picture(*geladen);
}
