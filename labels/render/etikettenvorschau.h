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

#include "db/recordset.h"
#include "forms/bound.h"
#include "forms/datagrid.h"
#include "forms/forms.h"

#include "layoutfile/bogen.h"
#include "layoutmodel/etikettenlayout.h"
#include "render/etikettenbindung.h"
#include "render/etikettenmaler.h"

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
  void Kombifelder_zeigen(const etikettenbindung::Etikett& e);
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
