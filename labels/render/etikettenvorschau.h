// The label preview of the main window: the picture box picSource with one element per layout
// object, loaded from the current layout file (Layout_einlesen) and rendered for the current record
// of the queue (row change, Datenbindung_erneuern, cmdCreate_Click, KombiFeld_create,
// BildFeld_create).
//
// The main window derives from this class (after forms::Form, whose controls these are) and
// connects it to its record set, grid, status bar and public variables once in its constructor.
// Element 0 of every array is a hidden template; elements 1..n are the loaded layout's objects.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "db/recordset.h"
#include "forms/bound.h"
#include "forms/datagrid.h"
#include "forms/forms.h"

#include "layoutmodel/etikettenlayout.h"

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
  int akt_Kombifeld_Nr = 0, akt_Bild_Nr = 0, akt_BarCode_Nr = 0, akt_BarCodeLabel_Nr = 0;
  std::string akt_PICBAR_Hoehe, akt_PICBAR_Breite;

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
  void grid_RowColChange();
  void cmdCreate_Click();
  void KombiFeld_create();
  void cmd_layout_oeffnen_MouseDown(int Button, int Shift);
  // Data barcodes to draw: the loop bound, anzahl_BarCodes taken to the nearest whole number.
  int Anzahl_BarCodes() const;
  bool Layout_laedt() const { return laedt_; }
  // The layout the last load read.
  const etikettenlayout::Layout& Layoutmodell() const { return layout_; }
  void BildFeld_create();

 private:
  std::string Spaltenwert(const std::string& spalte) const;
  void Objekte_lesen(const etikettenlayout::Layout& l, bool pellano);
  void Fortschritt(int zuwachs);
  void Vorschau_leeren();
  void Rahmen_setzen(forms::Control& c, int rahmen);

  forms::Form* fenster_;
  Anschluss an_;
  bool laedt_ = false;
  etikettenlayout::Layout layout_;
};
