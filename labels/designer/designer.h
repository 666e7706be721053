// The layout designer ("Entwurf"): toolbar, canvas, status bar and menus, a control array of layout
// objects per kind on the canvas with its hidden template (element 0), and the designer state that
// every handler shares.
//
// Rules that are easy to miss:
// - The designer's document (`dokument`) holds the layout objects with their values, which of them
//   are marked, and what a save writes; the back colour 0xFFC0C0 shows a mark. Every change of an
//   object's element, by whatever code makes it, is reported to the document, which takes the
//   element's values (a loaded element becomes an object, an unloaded one goes). As in the
//   original, painting an object in the marking colour marks it and painting it another colour
//   unmarks it, and every decision on marking asks the document. The handlers call the document's
//   operations first (create, current, drag, resize, place, duplicate, copy, paste, restack,
//   delete) and then show the result on the elements; each element's report then leaves the
//   document holding exactly what the element shows (single precision, frames). The legacy pictures
//   (img__bild_a..i, Image1bildpatient) are no layout objects: their back colour is their mark.
// - The layout-level values (name, format, custom size and sheet, top offset, medication rows, print
//   as text, font, feeds, the barcodes' bar sizes and bar position) are the document's too: the
//   public members are references to them, and the controls that show them report every change,
//   so other windows and tests may set either before a save.
// - Objects of a kind are elements 1 to the kind's count, without gaps; element 0 is the template a
//   new element copies.
// - The canvas has no fixed scale: each handler sets the one it needs and says where it leaves it
//   (object positions are read and written in the canvas's scale of the moment).
// - A current index above its kind's count names no object: every command treats it as "none".
//
// The file commands (open, save, new, substitute layout) live in designer_datei.cpp; the conversion
// between the objects and the layout value in designer_layout.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "forms/forms.h"
#include "foundation/msghook.h"
#include "designer/designer_ablage.h"
#include "designer/designer_dokument.h"
#include "layoutmodel/etikettenlayout.h"
#include "layoutmodel/je_art.h"

// Takes over a picture element's picture, place, size and tooltip; the picture first, so that a box
// that fits itself to its picture still ends with the copied size.
void Bildsatz(forms::PictureBox& ziel, const forms::PictureBox& von);

// An element of a layout object's array: every change of it is reported to the designer's document,
// a back colour also as a mark (defined after the designer).
template <class T>
class Objektelement : public T {
 public:
  using T::T;
  using T::BackColor;
  bool BackColor(std::uint32_t c) override;

 protected:
  void value_changed() override;
};

// A toolbar control that shows a layout-level value: every change of it is reported to the
// designer's document (defined after the designer).
template <class T>
class Ebenenelement : public T {
 public:
  using T::T;

 protected:
  void value_changed() override;
};

// What the designer keeps of each kind besides the document: the control array (text kinds are
// text boxes, the others picture boxes; element 0 the hidden template a new element copies) with
// the kind's current index, and the kind's entry in the insert menu. One per kind, in the order
// of the kinds; the kind table's row says everything else.
namespace designer_felder {
using Art = etikettenlayout::Art;
constexpr bool ist_text(Art art) {
  return etikettenlayout::Beschreibung(art).familie == etikettenlayout::Familie::Text;
}
template <Art A>
using Reihe = forms::ControlArray<Objektelement<std::conditional_t<ist_text(A), forms::TextBox, forms::PictureBox>>>;

struct Ort {
  forms::Form* form;
  forms::Container* leinwand;
};
template <Art A>
struct Entwurfsart {
  explicit Entwurfsart(const Ort& o) : reihe(o.form, o.leinwand) {}
  Reihe<A> reihe;
  // The designer's current index of the kind; above the kind's count it names no object.
  int aktuell = 0;
};
// The kinds' entries in the insert menu, made in the order the kind table gives them there, found
// by kind.
class Einfuegeeintraege {
 public:
  explicit Einfuegeeintraege(forms::Menu* menue) {
    std::vector<Art> folge(etikettenlayout::Alle_Arten.begin(), etikettenlayout::Alle_Arten.end());
    std::sort(folge.begin(), folge.end(), [](Art a, Art b) {
      return etikettenlayout::Beschreibung(a).entwurf.eintragfolge < etikettenlayout::Beschreibung(b).entwurf.eintragfolge;
    });
    for (Art art : folge)
      eintraege_[etikettenlayout::Artnummer(art)] =
          std::make_unique<forms::Menu>(menue, std::string(etikettenlayout::Beschreibung(art).entwurf.eintrag));
  }
  forms::Menu& an(Art art) { return *eintraege_[etikettenlayout::Artnummer(art)]; }

 private:
  std::array<std::unique_ptr<forms::Menu>, etikettenlayout::Alle_Arten.size()> eintraege_;
};

// The kinds that stack by index exchange pictures between their elements: they are no text kinds.
constexpr bool Stapel_passend() {
  for (Art art : etikettenlayout::Alle_Arten)
    if (etikettenlayout::Beschreibung(art).stapel == etikettenlayout::Stapelmenue::nach_Stapelplatz && ist_text(art))
      return false;
  return true;
}
static_assert(Stapel_passend(), "the kinds that stack by index are picture boxes");

// What a double click on an object of a kind opens, by its family and content source: a kind of
// an existing family and source takes its editor; a new pair needs an editor of its own.
enum class Bearbeiter { Spalte, Vorlage, Text, Barcodespalte, Barcodetext, Bild, Bildquelle, keiner };
constexpr Bearbeiter Bearbeiter_von(Art art) {
  using F = etikettenlayout::Familie;
  using I = etikettenlayout::Inhaltsart;
  const auto& b = etikettenlayout::Beschreibung(art);
  switch (b.familie) {
    case F::Text:
      return b.inhalt == I::Spalte ? Bearbeiter::Spalte
             : b.inhalt == I::Vorlage ? Bearbeiter::Vorlage
             : b.inhalt == I::Fest    ? Bearbeiter::Text
                                      : Bearbeiter::keiner;
    case F::Barcode:
      return b.inhalt == I::Spalte ? Bearbeiter::Barcodespalte
             : b.inhalt == I::Fest ? Bearbeiter::Barcodetext
                                   : Bearbeiter::keiner;
    case F::Bild:
      return b.inhalt == I::keiner ? Bearbeiter::Bild : b.inhalt == I::Bildquelle ? Bearbeiter::Bildquelle
                                                                                  : Bearbeiter::keiner;
  }
  return Bearbeiter::keiner;
}
constexpr bool Bearbeiter_vollstaendig() {
  for (Art art : etikettenlayout::Alle_Arten)
    if (Bearbeiter_von(art) == Bearbeiter::keiner) return false;
  return true;
}
static_assert(Bearbeiter_vollstaendig(), "every kind's family and content source has an editor");
}  // namespace designer_felder

class designer : public forms::Form {
 public:
  designer();
  ~designer() override;

  // The layout objects the designer shows, which of them are marked, and which is current, with
  // the layout-level values. First of the members: the public members below name its values.
  designer_dokument::Dokument dokument;

  // ---- toolbar (Picture1 element 0 holds its controls) ----
  forms::ControlArray<forms::PictureBox> Picture1{this};
  forms::PictureBox cmd_layout_oeffnen_jetzt{this, Picture1.at(0)};
  forms::PictureBox cmd_SPEICHERN{this, Picture1.at(0)};
  forms::PictureBox cmd_info{this, Picture1.at(0)};
  forms::ControlArray<forms::Label> Label1{this, Picture1.at(0)};  // 0 "Länge:", 2 "Pos. X/Y:"
  forms::PictureBox cmd_feld_erzeugen{this, Picture1.at(0)};       // never shown; runs the creation
  forms::TextBox txt_position_info_x{this, Picture1.at(0)};
  forms::CommandButton cmd_alle_felder_loeschen{this, Picture1.at(0)};  // never shown
  forms::CommandButton cmd_kopiere_Layot{this, Picture1.at(0)};         // never shown, no command
  forms::Label lbl_position_info{this, Picture1.at(0)};
  forms::TextBox txt_position_info_y{this, Picture1.at(0)};
  forms::TextBox txt_laenge{this, Picture1.at(0)};
  forms::CommandButton cmd_fett{this, Picture1.at(0)};
  forms::CommandButton cmd_kursiv{this, Picture1.at(0)};
  forms::CommandButton cmd_underline{this, Picture1.at(0)};
  Ebenenelement<forms::ComboBox> Combo_Schriftart{this, Picture1.at(0)};
  forms::ComboBox txt_schriftgroesse{this, Picture1.at(0)};
  forms::PictureBox Bildfarbe_waehlen{this, Picture1.at(0)};
  forms::ControlArray<forms::Label> Label2{this, Picture1.at(0)};  // 0 format, 1 and 2 the feeds
  Ebenenelement<forms::ComboBox> Combo_varo_hoehe{this, Picture1.at(0)};
  Ebenenelement<forms::CheckBox> check_Druck_als_text{this, Picture1.at(0)};
  forms::Label Label_layout{this, Picture1.at(0)};
  forms::PictureBox cmd_Benutzerdef_Varo_Format_Einstellungen{this, Picture1.at(0)};
  Ebenenelement<forms::TextBox> txt_einzug_oben{this, Picture1.at(0)};
  Ebenenelement<forms::TextBox> txt_einzug_links{this, Picture1.at(0)};
  forms::Label lbl_schriftart{this, Picture1.at(0)};  // hidden copy of the font name

  // ---- canvas ----
  forms::PictureBox picSource{this};
  // The hidden background picture, the custom-format box and the scratch picture (no objects).
  forms::PictureBox Hintergrundbild_Grafik{this, &picSource};
  forms::PictureBox Picture_benutzerdef{this, &picSource};
  forms::PictureBox Img_eigene_Datenpfad_temp{this, &picSource};
  // The kinds of layout objects, each with its control array and current index, indexed by kind;
  // element 0 of each array is its hidden template.
  etikettenlayout::Je_Art<designer_felder::Entwurfsart> Arten{designer_felder::Ort{this, &picSource}};
  // The arrays under the names the other windows know.
  designer_felder::Reihe<etikettenlayout::Art::txtFields>& txtFields =
      Arten.an<etikettenlayout::Art::txtFields>().reihe;
  designer_felder::Reihe<etikettenlayout::Art::Lbl_txtfields>& Lbl_txtfields =
      Arten.an<etikettenlayout::Art::Lbl_txtfields>().reihe;
  designer_felder::Reihe<etikettenlayout::Art::Kombi_txtFields>& Kombi_txtFields =
      Arten.an<etikettenlayout::Art::Kombi_txtFields>().reihe;
  designer_felder::Reihe<etikettenlayout::Art::Img_eigene>& Img_eigene = Arten.an<etikettenlayout::Art::Img_eigene>().reihe;
  designer_felder::Reihe<etikettenlayout::Art::Img_eigene_Datenpfad>& Img_eigene_Datenpfad =
      Arten.an<etikettenlayout::Art::Img_eigene_Datenpfad>().reihe;
  designer_felder::Reihe<etikettenlayout::Art::picBarCode>& picBarCode = Arten.an<etikettenlayout::Art::picBarCode>().reihe;
  designer_felder::Reihe<etikettenlayout::Art::lbl_picBarCode>& lbl_picBarCode =
      Arten.an<etikettenlayout::Art::lbl_picBarCode>().reihe;
  // The legacy medication pictures and the patient photo: always hidden.
  forms::PictureBox img__bild_a{this, &picSource}, img__bild_b{this, &picSource}, img__bild_c{this, &picSource},
      img__bild_d{this, &picSource}, img__bild_e{this, &picSource}, img__bild_f{this, &picSource},
      img__bild_g{this, &picSource}, img__bild_h{this, &picSource}, img__bild_i{this, &picSource};
  forms::PictureBox Image1bildpatient{this, &picSource};
  // Bar height (0..120) and narrow bar width (0..4) of barcodes, beside the current barcode. The
  // height bar's position is a layout-level value: the save writes it on every barcode.
  Ebenenelement<forms::VScrollBar> VScroll_hoehe{this, &picSource};
  forms::HScrollBar HScroll_breite{this, &picSource};
  forms::TextBox temp_load{this, &picSource};
  forms::ListBox List_zu_loeschen{this, &picSource};                // "<kind> :<index>" per deleted object
  forms::ListBox List_STRING_loeschen_from_file{this, &picSource};  // key lines the save strips
  forms::Line Line1{this, &picSource}, Line2{this, &picSource}, Line3{this, &picSource}, Line4{this, &picSource};
  forms::CommandButton cmdCreate{this, &picSource};
  forms::CommandButton cmd_suche_Bild{this, &picSource};

  forms::VScrollBar VScroll_picsource{this};
  forms::HScrollBar HScroll_picsource{this};

  // ---- status bar ----
  forms::PictureBox picture_Status_Leiste_unten{this};
  forms::Label l1{this, &picture_Status_Leiste_unten};
  forms::Label Lbl_akt_obj{this, &picture_Status_Leiste_unten};
  forms::Label XYPOS1{this, &picture_Status_Leiste_unten};
  forms::Label XYPOS{this, &picture_Status_Leiste_unten};

  // ---- holders of the label formats' background pictures ----
  forms::PictureBox BG75{this}, BG150{this}, BG_ELTRON{this}, BG_10_5x14_8{this}, BG_Pellano{this};

  // ---- menus ----
  forms::Menu datei{this, "Datei"};
  forms::Menu mnu_neu{&datei, "&Neu"};
  forms::Menu menu_externes_layouit_laden{&datei, "&öffnen"};
  forms::Menu Layout_speichern{&datei, "&speichern (STRG+S)"};
  forms::Menu Layout_speichern_unter{&datei, "speichern unter ..."};
  forms::Menu Layout_oeffnen{&datei, "neu laden (F5)"};
  forms::Menu mnu_exit{&datei, "&Beenden"};
  forms::Menu mnu_akt_layout_laden{&datei, ""};  // carries the path of the layout to open
  forms::Menu Bearbeiten{this, "Bearbeiten"};
  forms::Menu mnu_insert_new{&Bearbeiten, "einfügen"};
  // One entry per kind, captioned and placed by the kind table (which hides some).
  designer_felder::Einfuegeeintraege Einfuegemenue{&mnu_insert_new};
  // The entries under the names the other windows know.
  forms::Menu& mnu_insert_new_Kombinationsfeld = Einfuegemenue.an(etikettenlayout::Art::Kombi_txtFields);
  forms::Menu& mnu_insert_new_Bild = Einfuegemenue.an(etikettenlayout::Art::Img_eigene);
  forms::Menu& mnu_insert_new_Bild_daten = Einfuegemenue.an(etikettenlayout::Art::Img_eigene_Datenpfad);
  forms::Menu& mnu_insert_new_datenfeld = Einfuegemenue.an(etikettenlayout::Art::txtFields);
  forms::Menu& mnu_insert_new_Label = Einfuegemenue.an(etikettenlayout::Art::Lbl_txtfields);
  forms::Menu& mnu_insert_new_barcode = Einfuegemenue.an(etikettenlayout::Art::picBarCode);
  forms::Menu& mnu_insert_new_barcode_label = Einfuegemenue.an(etikettenlayout::Art::lbl_picBarCode);
  forms::Menu mnu_markierte_objekte_aus_zwischenablage_einfügen{&mnu_insert_new,
                                                                 "kopierte Objekte aus der Zwischenablage einfügen"};
  forms::Menu mnu_aktuelles_objekt_bearbeiten{&Bearbeiten, "Objekt"};
  forms::Menu mnu_objekt_markieren{&mnu_aktuelles_objekt_bearbeiten, "aktuelles Objekt markieren"};
  forms::Menu mnu_Feld_loeschen{&mnu_aktuelles_objekt_bearbeiten, "aktuelles Objekt löschen"};
  forms::Menu mnu_alle_objekte_markieren{&mnu_aktuelles_objekt_bearbeiten, "alle Objekte markieren"};
  forms::Menu markierte_objekte_loeschen{&mnu_aktuelles_objekt_bearbeiten, "alle markierten Objekte löschen (Entf)"};
  forms::Menu markierte_objekte_duplizieren{&mnu_aktuelles_objekt_bearbeiten, "alle markierten Objekte duplizieren"};
  forms::Menu mnu_markierte_objekte_in_zwischenablage_kopieren{
      &mnu_aktuelles_objekt_bearbeiten, "alle markierten Objekte in die Zwischenablage kopieren"};
  forms::Menu mnu_objekt_nicht_markieren{&mnu_aktuelles_objekt_bearbeiten, "alle Markierungen aufheben"};
  forms::Menu mnu1_{&mnu_aktuelles_objekt_bearbeiten, "________________________________"};
  forms::Menu mnu_Feldinhalt_loeschen{&mnu_aktuelles_objekt_bearbeiten, "Text Inhalt löschen"};
  forms::Menu mnu_Feldinhalt_ausZwischenablage{&mnu_aktuelles_objekt_bearbeiten, "Text aus Zwischenablage einfügen"};
  forms::Menu mnu_Feldinhalt_inZwischenablage{&mnu_aktuelles_objekt_bearbeiten, "Text Inhalt in Zwischenablage kopieren"};
  forms::Menu mnu_datenbank_variable_waehlen{&mnu_aktuelles_objekt_bearbeiten, "Datenbank Variable wählen "};
  forms::Menu mnu_reihenfolge{&mnu_aktuelles_objekt_bearbeiten, "Reihenfolge"};
  forms::Menu mnu_objekt_in_hintergrund{&mnu_reihenfolge, "aktuelles Objekt in den Hintergrund"};
  forms::Menu mnu_objekt_ebene_zurueck{&mnu_reihenfolge, "aktuelles Objekt eine Ebene in den Hintergrund"};
  forms::Menu mnu_objekt_ebene_vor{&mnu_reihenfolge, "aktuelles Objekt eine Ebene in den Vordergrund"};
  forms::Menu mnu_objekt_in_vordergrund{&mnu_reihenfolge, "aktuelles Objekt in den Vordergrund"};
  forms::Menu mnu_Hintergrundbild{&Bearbeiten, "Hintergrundbild"};
  forms::Menu mnu_Hintergrundbild_aendern{&mnu_Hintergrundbild, "ändern"};
  forms::Menu mnu_Hintergrundbild_loeschen{&mnu_Hintergrundbild, "löschen"};
  forms::Menu mnu_extras{this, "Extras"};
  forms::Menu mnu_import_layouts{&mnu_extras, "Layouts aus config.ini importieren"};
  forms::Menu mnu_konvert_old_bilder_in_new_bilder_Objects{
      &mnu_extras, "Alte Bilder Objekte in neue BilderObjekt Typen konvertieren"};
  forms::Menu Mnu_Org_layout_in_ersatz_layout_nach_Medi_anzahl_pruefung_konvertieren{
      &mnu_extras, "aktuelles Layout in ein Ersatz Layout konvertieren"};
  forms::Menu mnu_online_layouts_download{&mnu_extras, "Neue Layouts online suchen..."};
  forms::Menu mnu_Sicherung{this, "Sicherung"};
  forms::Menu mnu_Konfiguration_sichern{&mnu_Sicherung, "Konfiguration sichern"};
  forms::Menu mnu_Hilfe1{this, "Hilfe"};
  forms::Menu mnu_Hilfe{&mnu_Hilfe1, "Programm Hilfe"};
  forms::Menu mnu_info{&mnu_Hilfe1, "Info"};

  // ---- designer state: public members other windows read and write ----
  // The layout-level values are the document's; these members are their names for other windows.
  using Layoutwerte = etikettenlayout::Layout;
  std::string& layout_nr = dokument.Wert(&Layoutwerte::name);  // Layout_Name, the prefix of its keys
  std::string layout_Dateipfad;  // its file
  std::string DATEI_SPEICHERN;   // path chosen by the file manager or a file dialog, "" for none
  std::string CopyName;          // scratch name (save as, substitute layout)
  int& img_Feldnr = Arten.an<etikettenlayout::Art::Img_eigene>().aktuell;                    // current own picture
  int& img_Feldnr_Datenpfad = Arten.an<etikettenlayout::Art::Img_eigene_Datenpfad>().aktuell;  // current data-path picture
  std::string Datenbankfeld;     // result of the data-field picker
  // Custom format: width and height in mm, rows and columns per sheet, as typed or stored.
  std::string& benutzerdef_X = dokument.Wert(&Layoutwerte::benutzerdef_X);
  std::string& benutzerdef_Y = dokument.Wert(&Layoutwerte::benutzerdef_Y);
  std::string& benutzerdef_anzahl_zeilen = dokument.Wert(&Layoutwerte::benutzerdef_zeilen);
  std::string& benutzerdef_anzahl_spalten = dokument.Wert(&Layoutwerte::benutzerdef_spalten);
  std::string& spezial_oben_Faktor = dokument.Wert(&Layoutwerte::spezial_oben_Faktor);  // A4 card top offset, mm
  double& max_anzahl_medikationen_auf_etikett = dokument.Medikationen();  // medication rows on one label
  // Bar height and narrow bar width of all barcodes.
  int& BarCode_Hoehe = dokument.Strichwerte().hoehe;
  int& BarCode_Breite = dokument.Strichwerte().breite;
  std::string Etikettformat;                       // label format applied at start

  // ---- designer state shared by the handlers ----
  // The kinds' current indexes (Arten) under their names.
  int& akt_txtFields = Arten.an<etikettenlayout::Art::txtFields>().aktuell;
  int& akt_Lbl_txtfields = Arten.an<etikettenlayout::Art::Lbl_txtfields>().aktuell;
  int& akt_Kombi_txtFields = Arten.an<etikettenlayout::Art::Kombi_txtFields>().aktuell;
  int& akt_picBarCode = Arten.an<etikettenlayout::Art::picBarCode>().aktuell;
  int& akt_lbl_picBarCode = Arten.an<etikettenlayout::Art::lbl_picBarCode>().aktuell;
  std::string akt_Objekttyp;  // "Datenfeld", "Label", "Kombinationsfeld", "Bild", "Bild_Datenpfad", "BarCode", ...
  std::string akt_Bildname;   // a current legacy picture: never set, always ""
  int Objekt_unter_Maus = 0;
  bool Groesse_aendern = false;
  float Maus_X = 0, Maus_Y = 0;  // last mouse position over the free canvas, pixels
  float Rahmen_Start_X = 0, Rahmen_Start_Y = 0;
  bool Rahmen_aktiv = false;
  std::string Tastenkuerzel;  // "F5", "STRG+S", "F1" or ""
  std::uint32_t Textfarbe = 0;
  // The kinds' counts, which are the document's (Dokument::Gezeigt), under their names.
  int& Felder_GESAMT = dokument.Gezeigt(etikettenlayout::Art::txtFields);
  int& LBL_Felder_GESAMT = dokument.Gezeigt(etikettenlayout::Art::Lbl_txtfields);
  int& Kombi_Felder_GESAMT = dokument.Gezeigt(etikettenlayout::Art::Kombi_txtFields);
  int& Bilder_GESAMT = dokument.Gezeigt(etikettenlayout::Art::Img_eigene);
  int& Bilder_GESAMT_Datenpfad = dokument.Gezeigt(etikettenlayout::Art::Img_eigene_Datenpfad);
  int& BarCodeLabel_GESAMT = dokument.Gezeigt(etikettenlayout::Art::picBarCode);
  int& lbl_BarCodeLabel_GESAMT = dokument.Gezeigt(etikettenlayout::Art::lbl_picBarCode);

  // ---- the kinds, for code that visits them all ----
  using Art = etikettenlayout::Art;
  forms::Control* Element(Art art, int index);  // nullptr when the element is not loaded
  int& Anzahl(Art art) { return dokument.Gezeigt(art); }  // the kind's count
  int& Aktuell(Art art);                                   // the kind's current index
  forms::Menu& Eintrag(Art art);                           // the kind's entry in the insert menu
  // The kinds in the order of one of the kind table's command orders (befehlsfolge, ...).
  static std::vector<Art> Folge(int etikettenlayout::Artbeschreibung::*spalte) {
    return etikettenlayout::Arten_nach(spalte);
  }
  // Runs tun on the kind's control array; every kind's call must give the same type.
  template <class Tun>
  decltype(auto) mit_Feld(Art art, Tun&& tun) {
    return Arten.mit(art, [&](auto& a) -> decltype(auto) { return tun(a.reihe); });
  }
  bool Element_entladen(Art art, int index);
  // The current index when it names an object (1 to the count), else 0.
  int Aktuelles_Objekt(Art art);
  std::array<forms::PictureBox*, 10> Altbilder();  // img__bild_a..i, then Image1bildpatient
  // The colour that shows a mark.
  static constexpr std::uint32_t Markierfarbe = 0xFFC0C0;
  bool Markiert(Art art, int index) const { return dokument.Ist_markiert({art, index}); }
  // A legacy picture is marked when its back colour is exactly 0xFFC0C0.
  static bool Altbild_markiert(const forms::Control& c) { return c.BackColor() == Markierfarbe; }
  // A back colour set on element e of an object array: the document's mark follows it.
  void Farbe_gemeldet(forms::Control& e);
  // A change of element e of the object array `feld`: the document takes its values, or lets the
  // object go when the element was unloaded.
  void Objekt_gemeldet(forms::Control& e, const forms::ControlArrayBase* feld);
  // A change of a control c that holds a layout-level value (format, print as text, font, feeds,
  // the bar-height scroll bar's position): the document takes the value it shows.
  void Leiste_gemeldet(const forms::Control& c);
  // An element's values as the document keeps them: geometry in millimetres at single precision,
  // font, colour, frame and content (text kinds: Text; barcodes and pictures: ToolTipText, with a
  // data-path picture's "##ZORDER" tag; a data-path picture's size without its frame).
  static etikettenlayout::Objekt Objektwerte(Art art, int index, const forms::Control& e);
  // The kind the status label names (the object under the mouse), by the first kind word it holds.
  std::optional<Art> Art_unter_Maus() const;
  // A distance on the canvas in its scale of the moment, in millimetres as the document keeps it.
  double Strecke_mm(double strecke, bool x_achse = true);
  // A place on the canvas in its scale of the moment, in millimetres from its corner.
  double Stelle_mm(double stelle, bool x_achse = true);
  // Sets the frame of a text box or picture box (0 none, 1 single line).
  static bool Rahmen(forms::Control& c, int stil);

  // ---- window ----
  void Form_Load() override;
  void Form_Resize() override;
  void Form_Unload(int& Cancel) override;
  void Msg_Before(UINT& uMsg, WPARAM& wParam, LPARAM& lParam, LRESULT& retVal);
  void OpenContextMenu(forms::Form& FormName, forms::Menu& MenuName);
  void Picture1_KeyDown(int Index, int& KeyCode, int Shift);
  void Tastenkuerzel_ausfuehren();
  void VScroll_picsource_Change();
  void VScroll_picsource_Scroll();
  void HScroll_picsource_Change();
  void HScroll_picsource_Scroll();
  void Zeiger_normal();  // MouseMove of the form, the toolbar and its two file buttons
  void mnu_exit_Click();
  void mnu_info_Click();
  void Combo_Schriftart_Click();

  // ---- label formats and canvas ----
  void Combo_varo_hoehe_Click();
  void cmd_Benutzerdef_Varo_Format_Einstellungen_Click();
  void Pellano_Markieren_check();

  // ---- objects: creating, marking, deleting ----
  void cmd_feld_erzeugen_Click();  // makes an object of the kind whose insert word akt_Objekttyp holds
  void Neues_Objekt(Art art);       // the insert menu's entry of a kind
  void Textfarben_zuruecksetzen();
  void mnu_insert_new_Bild_Click();  // the own picture's entry by name, as the file dialogs know it
  void mnu_objekt_markieren_Click();
  void mnu_alle_objekte_markieren_Click();
  void mnu_objekt_nicht_markieren_Click();
  void markierte_objekte_loeschen_Click();
  void mnu_Feld_loeschen_Click();
  void cmd_alle_felder_loeschen_Click();

  // ---- barcodes: the current one drawn with the designer-wide bar sizes ----
  void cmdCreate_Click();
  void VScroll_hoehe_Change();
  void HScroll_breite_Change();

  // ---- position and length fields ----
  void txt_position_info_x_KeyDown(int& KeyCode, int Shift);
  void txt_position_info_y_KeyDown(int& KeyCode, int Shift);
  void txt_position_info_x_GotFocus();
  void txt_position_info_y_GotFocus();
  void txt_laenge_Change();

  // ---- layout files (designer_datei.cpp) ----
  void mnu_neu_Click();
  void menu_externes_layouit_laden_Click();
  void Layout_speichern_Click();
  void Layout_speichern_unter_Click();
  void Layout_oeffnen_Click();
  void mnu_akt_layout_laden_Click();
  void cmd_SPEICHERN_Click();
  void cmd_layout_oeffnen_jetzt_Click();
  void cmd_info_Click();
  void mnu_import_layouts_Click();
  void mnu_konvert_old_bilder_in_new_bilder_Objects_Click();
  void Mnu_Org_layout_in_ersatz_layout_nach_Medi_anzahl_pruefung_konvertieren_Click();
  void mnu_online_layouts_download_Click();
  void mnu_Konfiguration_sichern_Click();
  void Layoutdatei_oeffnen();  // F5: reloads layout_Dateipfad

  // ---- the objects as a layout value (designer_layout.cpp) ----
  // The layout the designer shows, as the save writes it: the document's save state (objects 1 to
  // each kind's count as their elements last reported them, frames only in the A4 card format,
  // the document's bar height, width and bar position on every barcode; own pictures give only
  // their count) with the layout-level values the document holds (the save keeps the custom size
  // and sheet to custom formats and the top offset to the A4 card format). No control is read.
  // The name is layout_nr.
  etikettenlayout::Layout Layout_aus_Objekten() const;
  // Removes every object, then makes elements 1 to Elemente(kind) of each kind, kind by kind in the
  // table's designer load order (entwurfladefolge), from the layout as the loader places them: format, custom values and font first (then the format is applied),
  // text kinds with their font, combination fields' text also as tooltip, data-path pictures'
  // source as tooltip and picture (without its "##ZORDER" tag), barcodes with their content and
  // bars drawn, frames only in the A4 card format; then the format is applied. Sets layout_nr to
  // the layout's name. The canvas ends in pixels. The opener checks for pictures off the canvas.
  void Objekte_aus_Layout(const etikettenlayout::Layout& layout);

  // ---- editing with mouse and keys (designer_maus.cpp, designer_tasten.cpp) ----
  // The handlers of the object arrays, one each for all kinds; `art` names the array.
  void Objekt_MouseDown(Art art, int Index, int Button, int Shift);
  void Objekt_MouseUp(Art art, int Index);
  void Objekt_Click(Art art, int Index);
  void Objekt_MouseMove(Art art, int Index, int Button, double X, double Y);
  void Objekt_KeyDown(Art art, int Index, int KeyCode, int Shift);
  // Lets the system drag the pressed object, then moves every other marked object as far.
  void MoveObject(forms::Control& Obj);
  void picSource_MouseDown(int Button, int Shift, double X, double Y);
  void picSource_MouseMove(int Button, int Shift, double X, double Y);
  void picSource_MouseUp(int Button, int Shift, double X, double Y);
  void picSource_KeyDown(int& KeyCode, int Shift);

  // ---- stacking order (designer_reihenfolge.cpp) ----
  void mnu_objekt_in_hintergrund_Click();
  void mnu_objekt_ebene_zurueck_Click();
  void mnu_objekt_ebene_vor_Click();
  void mnu_objekt_in_vordergrund_Click();
  // order 0 brings the current objects to the front, 1 sends them back, with a "##ZORDER" tag.
  void objekt_Reihenfolge_festlegen(int order);
  // Data-path pictures below everything else, element 1 lowest.
  void Datenpfadbilder_nach_hinten();


  // ---- object clipboard: duplicate, copy, paste (designer_ablage.cpp) ----
  designer_ablage::Objektablage Zwischenablage_Objekte;  // emptied when the window unloads
  void markierte_objekte_duplizieren_Click();
  void mnu_markierte_objekte_in_zwischenablage_kopieren_Click();
  void mnu_markierte_objekte_aus_zwischenablage_einfügen_Click();
  bool Element_laden(Art art, int index);  // element index of the kind's array from its template

  // ---- content of the current object, double clicks (designer_inhalt.cpp) ----
  void mnu_Feldinhalt_loeschen_Click();
  void mnu_Feldinhalt_ausZwischenablage_Click();
  void mnu_Feldinhalt_inZwischenablage_Click();
  void mnu_datenbank_variable_waehlen_Click();
  // The double-click action of the kind on one of its objects: its editor (designer_felder::
  // Bearbeiter_von): a column, a template, a fixed text, a barcode's column or fixed text.
  void Doppelklick(Art art, int Index);
  void Spalte_waehlen(Art art, int Index);
  void Vorlage_waehlen(Art art, int Index);
  void Text_eingeben(Art art, int Index);
  void Barcodespalte_waehlen(Art art, int Index);
  void Barcodetext_eingeben(Art art, int Index);
  // An object of a kind whose edits make it current (aenderung_aktuell) was changed.
  void Objekt_geaendert(Art art, int Index);
  // Pictures: the file of the current own picture, copied into data\img; the source of the current
  // data-path picture through the data-field picker.
  void cmd_suche_Bild_Click();
  void Bildquelle_waehlen();

  // ---- text formatting toolbar (designer_format.cpp) ----
  void Bildfarbe_waehlen_Click();
  void cmd_fett_Click();
  void cmd_kursiv_Click();
  void cmd_underline_Click();
  void txt_schriftgroesse_Click();
  void txt_schriftgroesse_KeyPress(int& KeyAscii);
  // Draws a barcode box's content with the designer-wide bar sizes in its own colour.
  void Barcode_zeichnen(forms::PictureBox& box);
  // The file a data-path picture's source names for a preview, "" for a picture field.
  static std::string Bilddatei(std::string quelle);

 private:
  std::unique_ptr<MsgHook> Msg;
  void Bearbeitung_verbinden();  // binds the handlers above
  bool Ablage_belegt = false;   // a copy or paste is running
  void Inhalt_verbinden();  // binds the content, clipboard and formatting handlers
  void Schrift_umschalten(int Merkmal);  // 0 bold, 1 italic, 2 underline
  void Luecke_zeigen(Art art, int i, bool markierte);
  void Position_setzen(bool x_achse);
  void Benutzerdef_Hintergrund();
};

template <class T>
bool Objektelement<T>::BackColor(std::uint32_t c) {
  if (!T::BackColor(c)) return false;
  if (auto* d = dynamic_cast<designer*>(this->GetForm())) d->Farbe_gemeldet(*this);
  return true;
}

template <class T>
void Ebenenelement<T>::value_changed() {
  if (auto* d = dynamic_cast<designer*>(this->GetForm())) d->Leiste_gemeldet(*this);
}

template <class T>
void Objektelement<T>::value_changed() {
  if (this->Index() < 1) return;  // a template or a stand-in is no object
  if (auto* d = dynamic_cast<designer*>(this->GetForm())) d->Objekt_gemeldet(*this, this->array_);
}
