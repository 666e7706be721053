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
#include <type_traits>

#include "db/recordset.h"
#include "forms/bound.h"
#include "forms/datagrid.h"
#include "forms/forms.h"

#include "layoutfile/bogen.h"
#include "layoutmodel/etikettenlayout.h"
#include "layoutmodel/je_art.h"
#include "render/etikettenbindung.h"
#include "render/etikettenmaler.h"

// What the preview keeps of each kind. What an element does follows from its kind's family and
// content source in the layout table; so does the sort of control it needs.
namespace vorschau_felder {
using Art = etikettenlayout::Art;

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
constexpr bool ist_barcode(Element k) { return k == Element::Datenbarcode || k == Element::fester_Barcode; }

// Every kind the binding makes has an element.
constexpr bool Elemente_vollstaendig() {
  for (Art art : etikettenlayout::Alle_Arten)
    if (etikettenlayout::Beschreibung(art).ladefolge > 0 && Element_von(art) == Element::keines) return false;
  return true;
}
static_assert(Elemente_vollstaendig(), "every kind the binding makes has an element in the preview");

// The arrays of the element sorts: bound labels, labels, picture boxes, images. A kind without an
// element keeps an array of picture boxes with its template alone.
using Gebundene_Texte = forms::ControlArray<forms::BoundLabel>;
using Texte = forms::ControlArray<forms::Label>;
using Boxen = forms::ControlArray<forms::PictureBox>;
using Bilder = forms::ControlArray<forms::Image>;
template <Element K>
using Reihe_t = std::conditional_t<
    K == Element::gebundener_Text, Gebundene_Texte,
    std::conditional_t<K == Element::fester_Text || K == Element::Kombitext, Texte,
                       std::conditional_t<K == Element::Bild, Bilder, Boxen>>>;

// Bar height and narrow width, as stored, of a barcode.
struct Strichwerte {
  std::string Hoehe, Breite;
};

// Where a kind's elements go: the window, and the preview box that shows the label.
struct Ort {
  forms::Form* fenster;
  forms::Container* box;
};
// Nothing: what a kind does not have.
struct Keine {
  Keine() = default;
  explicit Keine(forms::Form*) {}
};

template <Art A>
struct Vorschauart {
  static constexpr Element element = Element_von(A);
  explicit Vorschauart(const Ort& o) : reihe(o.fenster, o.box), daten(o.fenster) {}

  Reihe_t<element> reihe;
  // The bound text boxes that follow a data barcode's column, on the window itself.
  std::conditional_t<element == Element::Datenbarcode, forms::ControlArray<forms::BoundTextBox>, Keine> daten;
  // The count: a data barcode's is kept as a number, which keeps the stored fraction while the
  // file holds what it claims.
  std::conditional_t<element == Element::Datenbarcode, double, std::int16_t> anzahl = 0;
  // Where a barcode's bar values go, by index.
  std::map<int, Strichwerte> strichwerte;
  // How often each element of the kind counts in the load's progress maximum.
  static constexpr int fortschritt = element == Element::gebundener_Text || element == Element::fester_Text ? 2
                                     : element == Element::Kombitext || element == Element::Bild       ? 0
                                                                                                      : 1;
};
}  // namespace vorschau_felder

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
  // Each kind's elements, count and bar values, indexed by kind.
  etikettenlayout::Je_Art<vorschau_felder::Vorschauart> Arten;
  // The control arrays under the names the other windows know; element 0 of each is its template.
  using Art = etikettenlayout::Art;
  forms::ControlArray<forms::BoundLabel>& txtFields = Arten.an<Art::txtFields>().reihe;
  forms::ControlArray<forms::Label>& Lbl_txtfields = Arten.an<Art::Lbl_txtfields>().reihe;
  forms::ControlArray<forms::Label>& Kombi_txtFields = Arten.an<Art::Kombi_txtFields>().reihe;
  forms::ControlArray<forms::PictureBox>& picBarCode = Arten.an<Art::picBarCode>().reihe;
  // The data barcodes' bound columns.
  forms::ControlArray<forms::BoundTextBox>& picBarCode_Data = Arten.an<Art::picBarCode>().daten;
  forms::ControlArray<forms::PictureBox>& lbl_picBarCode = Arten.an<Art::lbl_picBarCode>().reihe;
  forms::ControlArray<forms::Image>& Img_eigene_Datenpfad_teilfeld_show = Arten.an<Art::Img_eigene_Datenpfad>().reihe;
  forms::ControlArray<forms::PictureBox>& Img_eigene = Arten.an<Art::Img_eigene>().reihe;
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
  // The kinds' counts (Arten) under their names.
  std::int16_t& anzahl_Datenfelder = Arten.an<Art::txtFields>().anzahl;
  std::int16_t& anzahl_Labels = Arten.an<Art::Lbl_txtfields>().anzahl;
  std::int16_t& anzahl_Kombifelder = Arten.an<Art::Kombi_txtFields>().anzahl;
  std::int16_t& anzahl_Bilder_Datenpfad = Arten.an<Art::Img_eigene_Datenpfad>().anzahl;
  std::int16_t& anzahl_BarCodeLabels = Arten.an<Art::lbl_picBarCode>().anzahl;
  std::int16_t& anzahl_Bilder = Arten.an<Art::Img_eigene>().anzahl;
  double& anzahl_BarCodes = Arten.an<Art::picBarCode>().anzahl;

  // Bar height and narrow width (as stored) of each loaded barcode, by index; the barcode kinds'
  // (Arten) under their names.
  using Strichwerte = vorschau_felder::Strichwerte;
  std::map<int, Strichwerte>& BarCode_Werte = Arten.an<Art::picBarCode>().strichwerte;
  std::map<int, Strichwerte>& BarCodeLabel_Werte = Arten.an<Art::lbl_picBarCode>().strichwerte;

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
  int Grenze(etikettenlayout::Art art) const;
  void Kombifelder_zeigen(const etikettenbindung::Etikett& e);
  void Kombifeld_zeigen(const etikettenbindung::Objekt& o);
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
