// The label preview of the main window: the picture box picSource with one element per layout
// object, made from the layout model of the current layout file (Layout_einlesen) and showing the
// label bound for the current record of the queue (row change, Datenbindung_erneuern). The
// elements show what the model and the binding say; nothing is read back from them.
//
// The main window derives from this class (after forms::Form, whose controls these are) and
// connects it to its record set, grid, status bar and public variables once in its constructor.
// Element 0 of every array is a hidden template; elements 1..n are the loaded layout's objects.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "db/recordset.h"
#include "forms/bound.h"
#include "forms/datagrid.h"
#include "forms/forms.h"

#include "layoutfile/bogen.h"
#include "layoutmodel/etikettenlayout.h"
#include "render/etikettenbindung.h"
#include "render/etikettenmaler.h"

namespace vorschau_felder {
struct Feld;
}

class Etikettenvorschau {
 public:
  // werkzeugleiste: the menu bar that carries the layout's two toolbar images (the form itself when
  // there is none).
  explicit Etikettenvorschau(forms::Form* fenster, forms::Container* werkzeugleiste = nullptr);
  virtual ~Etikettenvorschau();
  Etikettenvorschau(const Etikettenvorschau&) = delete;
  Etikettenvorschau& operator=(const Etikettenvorschau&) = delete;

  // What the preview uses of the main window.
  struct Anschluss {
    db::Recordset* adoPrimaryRS = nullptr;
    forms::DataGrid* grid = nullptr;
    forms::Control* Statusleiste = nullptr;
    const std::string* layout_Dateipfad = nullptr;
    const std::string* layout_nr = nullptr;
    const std::string* Anbindung = nullptr;
    const double* Option_Bilder_quelle = nullptr;
    const double* Layouts_nicht_konvertieren = nullptr;
    const double* debug_test = nullptr;
  };
  void Vorschau_anschliessen(const Anschluss& a) { an_ = a; }

  forms::PictureBox picSource;
  forms::PictureBox Hintergrundbild_Grafik;
  forms::ControlArray<forms::BoundLabel> txtFields;
  forms::ControlArray<forms::Label> Lbl_txtfields;
  forms::ControlArray<forms::Label> Kombi_txtFields;
  forms::ControlArray<forms::PictureBox> picBarCode;
  forms::ControlArray<forms::BoundTextBox> picBarCode_Data;
  forms::ControlArray<forms::PictureBox> lbl_picBarCode;
  forms::ControlArray<forms::Image> Img_eigene_Datenpfad_teilfeld_show;
  forms::ControlArray<forms::PictureBox> Img_eigene;
  forms::ComboBox Combo_Schriftart;
  forms::TextBox check_max_med_anzahl;
  forms::Image cmdInfo;
  forms::Image cmd_layout_oeffnen;

  // Public variables: the label area's size in millimetres and the labels per sheet.
  std::string Varohoehe;
  std::string Varobreite;
  std::string benutzerdef_anzahl_zeilen;
  std::string benutzerdef_anzahl_spalten;

  // The layout state.
  std::string Etikettenformat;
  std::string Ausrichtung;
  double einzug_oben = 0, einzug_links = 0;
  std::int16_t Faktor_oben_spezial = 0;
  std::int16_t anzahl_Datenfelder = 0, anzahl_Labels = 0, anzahl_Kombifelder = 0, anzahl_Bilder_Datenpfad = 0,
               anzahl_BarCodeLabels = 0, anzahl_Bilder = 0;
  double anzahl_BarCodes = 0;

  // Bar height and narrow width (as stored) of each loaded barcode, by index.
  struct Strichwerte {
    std::string Hoehe, Breite;
  };
  std::map<int, Strichwerte> BarCode_Werte, BarCodeLabel_Werte;

  // The steps of rendering that belong to per-record layouts and the medication check; empty: none.
  std::function<void()> Benutzerlayout_laden;
  std::function<void()> Medikation_pruefen;
  // The date-placeholder pass at the end of every load (the main window's); it fills the
  // combination fields again. Empty: they are filled again as they are.
  std::function<void()> Datumsdurchgang;

  void Layout_einlesen();
  void Fensterhoehe_anpassen();
  void Datenbindung_erneuern();
  // The bound elements let go of the record set, so moving through it does not repaint them (the
  // print run draws from the binding); Datenbindung_erneuern binds them again.
  void Datenbindung_loesen();
  void grid_RowColChange();
  // The combination fields, filled again for the current record.
  void Kombifelder_zeigen();
  void cmd_layout_oeffnen_MouseDown(int Button, int Shift);
  // Data barcodes to draw: the loop bound, anzahl_BarCodes taken to the nearest whole number.
  int Anzahl_BarCodes() const;
  bool Layout_laedt() const { return laedt_; }
  // The layout the last load read.
  const etikettenlayout::Layout& Layoutmodell() const { return layout_; }
  // Takes a layout as the current one for binding and printing, without a file and without
  // making the preview's elements (the load makes them).
  void Layoutmodell_setzen(etikettenlayout::Layout l);
  // Today and the chosen date for the date placeholders; a load forgets the chosen date.
  void Datum_setzen(const etikettenbindung::Datumskontext& d);
  const etikettenbindung::Datumskontext& Datum() const { return datum_; }
  // The layout's objects with their fixed values, and the label bound for the current record.
  const etikettenbindung::Etikett& Etikett_angelegt() const { return angelegt_; }
  const etikettenbindung::Etikett& Etikett();
  // Changes the text of a fixed text, or the template of a combination field, for the time being:
  // the preview shows it and the print run prints it, for every record, until the next load reads
  // the layout again. Nothing is written to the layout file. Other kinds are not changed.
  void Text_voruebergehend(etikettenlayout::Art art, int index, const std::string& text);
  // The sheet of the layout shown, as the public variables above hold it.
  layoutdatei::Bogenmass Bogen() const;
  // The right and bottom edge of the label area the preview shows, in millimetres: objects beyond
  // them are not printed.
  struct Rand {
    double rechts = 0, unten = 0;
  };
  Rand Vorschaurand() const;
  // The layout's background picture (none: empty).
  const forms::Picture& Hintergrund() const { return hintergrund_; }

 private:
  std::string Spaltenwert(const std::string& spalte) const;
  std::optional<std::string> Spaltenbytes(const std::string& spalte) const;
  etikettenbindung::Optionen Bindungsoptionen() const;
  // The label bound for the current record.
  etikettenbindung::Etikett Gebunden() const;
  void Anlegen_erneuern();
  void Objekte_lesen(const etikettenlayout::Layout& l, bool pellano);
  void Fortschritt(int zuwachs);
  void Vorschau_leeren();
  // A kind's count as a loop bound.
  int Grenze(const vorschau_felder::Feld& f) const;
  void Kombifelder_zeigen(const etikettenbindung::Etikett& e);
  void Kombifeld_zeigen(const vorschau_felder::Feld& feld, const etikettenbindung::Objekt& o);
  void Barcode_zeigen(forms::PictureBox& box, const etikettenbindung::Objekt& o);
  void Bild_zeigen(forms::Image& b, const etikettenbindung::Objekt& o);

  forms::Form* fenster_;
  Anschluss an_;
  bool laedt_ = false;
  etikettenlayout::Layout layout_;
  etikettenbindung::Datumskontext datum_;
  etikettenbindung::Etikett angelegt_, etikett_;
  // The texts changed for the time being, by kind and index; a load forgets them.
  std::map<std::pair<etikettenlayout::Art, int>, std::string> voruebergehend_;
  forms::Picture hintergrund_;
  etikettenmaler::Bilder bilder_;
  // The barcode picture each box shows now; a load forgets them with the boxes.
  std::map<const forms::PictureBox*, forms::Picture> barcode_gezeigt_;
};

// The preview's control array of each kind with its count, in the order of the kinds. What an
// element does follows from its kind's family and content source in the layout table; the row
// names only what the preview holds.
namespace vorschau_felder {
using Art = etikettenlayout::Art;
using E = Etikettenvorschau;

// What the preview makes of an object of a kind.
enum class Element { gebundener_Text, fester_Text, Kombitext, Datenbarcode, fester_Barcode, Bild, keines };
constexpr Element Element_von(Art art) {
  using F = etikettenlayout::Familie;
  using I = etikettenlayout::Inhaltsart;
  const etikettenlayout::Artbeschreibung& b = etikettenlayout::Beschreibung(art);
  if (b.ladefolge == 0) return Element::keines;  // the binding never makes one
  switch (b.familie) {
    case F::Text:
      return b.inhalt == I::Spalte ? Element::gebundener_Text
             : b.inhalt == I::Fest ? Element::fester_Text
             : b.inhalt == I::Vorlage ? Element::Kombitext
                                      : Element::keines;
    case F::Barcode:
      return b.inhalt == I::Spalte ? Element::Datenbarcode : b.inhalt == I::Fest ? Element::fester_Barcode
                                                                                 : Element::keines;
    case F::Bild:
      return b.inhalt == I::Bildquelle ? Element::Bild : Element::keines;
  }
  return Element::keines;
}

using Gebundene_Texte = forms::ControlArray<forms::BoundLabel> E::*;
using Texte = forms::ControlArray<forms::Label> E::*;
using Boxen = forms::ControlArray<forms::PictureBox> E::*;
using Bilder = forms::ControlArray<forms::Image> E::*;
struct Feld {
  Art art;
  std::variant<Gebundene_Texte, Texte, Boxen, Bilder> feld;
  // A count kept as a number keeps the stored fraction while the file holds what it claims.
  std::variant<std::int16_t E::*, double E::*> anzahl;
  // The bound text boxes that follow a data barcode's column; none for the other kinds.
  forms::ControlArray<forms::BoundTextBox> E::*daten;
  // Where a barcode kind's bar values go, by index; none for the other kinds.
  std::map<int, Etikettenvorschau::Strichwerte> E::*strichwerte;
  int fortschritt;  // how often each element of the kind counts in the load's progress maximum
};
inline constexpr Feld kFelder[] = {
    {Art::txtFields, &E::txtFields, &E::anzahl_Datenfelder, nullptr, nullptr, 2},
    {Art::Lbl_txtfields, &E::Lbl_txtfields, &E::anzahl_Labels, nullptr, nullptr, 2},
    {Art::Kombi_txtFields, &E::Kombi_txtFields, &E::anzahl_Kombifelder, nullptr, nullptr, 0},
    {Art::Img_eigene_Datenpfad, &E::Img_eigene_Datenpfad_teilfeld_show, &E::anzahl_Bilder_Datenpfad, nullptr,
     nullptr, 0},
    {Art::picBarCode, &E::picBarCode, &E::anzahl_BarCodes, &E::picBarCode_Data, &E::BarCode_Werte, 1},
    {Art::lbl_picBarCode, &E::lbl_picBarCode, &E::anzahl_BarCodeLabels, nullptr, &E::BarCodeLabel_Werte, 1},
    {Art::Img_eigene, &E::Img_eigene, &E::anzahl_Bilder, nullptr, nullptr, 1},
};
// The array an element kind needs: bound labels, labels, picture boxes or images.
constexpr std::size_t Reihenart(Element k) {
  switch (k) {
    case Element::gebundener_Text: return 0;
    case Element::fester_Text:
    case Element::Kombitext: return 1;
    case Element::Datenbarcode:
    case Element::fester_Barcode: return 2;
    case Element::Bild: return 3;
    case Element::keines: break;
  }
  return std::variant_npos;
}
constexpr bool passend() {
  if (std::size(kFelder) != etikettenlayout::Alle_Arten.size()) return false;
  for (std::size_t i = 0; i < std::size(kFelder); ++i) {
    const Feld& f = kFelder[i];
    const Element k = Element_von(f.art);
    if (f.art != etikettenlayout::Alle_Arten[i]) return false;
    if (etikettenlayout::Beschreibung(f.art).ladefolge > 0 && k == Element::keines) return false;
    if (k != Element::keines && f.feld.index() != Reihenart(k)) return false;
    if ((f.daten != nullptr) != (k == Element::Datenbarcode) || f.fortschritt < 0) return false;
    const bool barcode = k == Element::Datenbarcode || k == Element::fester_Barcode;
    if ((f.strichwerte != nullptr) != barcode) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (kFelder[j].feld == f.feld || kFelder[j].anzahl == f.anzahl ||
          (barcode && kFelder[j].strichwerte == f.strichwerte))
        return false;
  }
  return true;
}
static_assert(passend(),
              "one array and count per kind, in the order of the kinds, of the sort its element needs; every "
              "kind the binding makes has an element, data barcodes have their bound text boxes and every barcode "
              "kind its own bar values");
constexpr const Feld& Feld_von(Art art) { return kFelder[etikettenlayout::Artnummer(art)]; }
}  // namespace vorschau_felder
