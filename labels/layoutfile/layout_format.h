// The layout file (.lay): sections, key names, number forms, label formats, the substitute layout's
// path and the picture store. Every reader and writer of layout files builds its keys and values
// here, so the designer, the main window and the print run cannot disagree on a key.
//
// A layout-level key is the layout name followed by a suffix ("Muster_Felder"); an object key is the
// name, the kind's key word, the property suffix, one blank and the index ("Muster_txtFields_TOP 3").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/config.h"
#include "layoutmodel/etikettenlayout.h"

namespace layoutdatei {

inline constexpr std::string_view Abschnitt_Einstellungen = "Einstellungen";
inline constexpr std::string_view Abschnitt_Designer = "Designer";
inline constexpr std::string_view Schluessel_Layout_Name = "Layout_Name";

// Suffixes of the layout-level keys in section Designer.
namespace ebene {
inline constexpr std::string_view check_Druck_als_text = "_check_Druck_als_text";
inline constexpr std::string_view benutzerdef_X = "_benutzerdef_X";
inline constexpr std::string_view benutzerdef_Y = "_benutzerdef_Y";
inline constexpr std::string_view benutzerdef_anzahl_zeilen = "_benutzerdef_anzahl_zeilen";
inline constexpr std::string_view benutzerdef_anzahl_spalten = "_benutzerdef_anzahl_spalten";
inline constexpr std::string_view spezial_oben_Faktor = "_spezial_oben_Faktor";
inline constexpr std::string_view max_anzahl_medikationen_auf_etikett = "_max_anzahl_medikationen_auf_etikett";
inline constexpr std::string_view Combo_varo_hoehe = "_Combo_varo_hoehe";
inline constexpr std::string_view txt_einzug_oben = "_txt_einzug_oben";
inline constexpr std::string_view txt_einzug_links = "_txt_einzug_links";
inline constexpr std::string_view Schriftart = "_Schriftart";
// The kinds' count keys, as the kind table names them.
inline constexpr std::string_view Felder = etikettenlayout::Beschreibung(etikettenlayout::Art::txtFields).anzahl_suffix;
inline constexpr std::string_view Kombi_Felder =
    etikettenlayout::Beschreibung(etikettenlayout::Art::Kombi_txtFields).anzahl_suffix;
inline constexpr std::string_view LBL_Felder =
    etikettenlayout::Beschreibung(etikettenlayout::Art::Lbl_txtfields).anzahl_suffix;
inline constexpr std::string_view Bilder_GESAMT_Datenpfad =
    etikettenlayout::Beschreibung(etikettenlayout::Art::Img_eigene_Datenpfad).anzahl_suffix;
inline constexpr std::string_view picBarCode =
    etikettenlayout::Beschreibung(etikettenlayout::Art::picBarCode).anzahl_suffix;
inline constexpr std::string_view lbl_picBarCode =
    etikettenlayout::Beschreibung(etikettenlayout::Art::lbl_picBarCode).anzahl_suffix;
inline constexpr std::string_view Bilder_GESAMT =
    etikettenlayout::Beschreibung(etikettenlayout::Art::Img_eigene).anzahl_suffix;
// The five info lines: _Info, _Info2 ... _Info5 (zeile 1 to 5).
std::string Info(int zeile);
}  // namespace ebene

using etikettenlayout::Alle_Arten;
using etikettenlayout::Art;

// Property suffixes of object keys (the layout model names them).
namespace eig = etikettenlayout::eig;

// Key word of a kind as written before the given property suffix (the fixed texts spell theirs
// "_Lbl_txtFields" before _FontSize, _ForeColor and _Borderstyle).
std::string_view Schluesselwort(Art art, std::string_view eigenschaft = eig::Inhalt);
// Suffix of the kind's count key ("_Felder" for data fields).
std::string_view Anzahl_Suffix(Art art);

std::string Schluessel(std::string_view name, std::string_view suffix);
std::string Objektschluessel(std::string_view name, Art art, std::string_view eigenschaft, int index);
// The properties each kind keeps in the file, in the order the designer writes them.
std::span<const std::string_view> Eigenschaften(Art art);
// The text a property of the object is written as; nothing when the object holds no value for it.
std::optional<std::string> Eigenschaft_Text(const etikettenlayout::Objekt& o, std::string_view eigenschaft);
// Older fixed picture slots (read only): letter 'a' to 'i', and the patient photo.
std::string Altbild_Schluessel(std::string_view name, char buchstabe, std::string_view eigenschaft);
std::string Patientenbild_Schluessel(std::string_view name, std::string_view eigenschaft);

// Number forms. Readers of the local decimal and colour forms keep their current value when the
// text is not a number, so they report success instead of returning a value.
std::string Zahl_schreiben(double wert);                  // sign-blank: " 5", "-3", " 12.5"
double Zahl_lesen(std::string_view text);                 // leading invariant number, 0 when none
std::string Ortszahl_schreiben(double wert);              // user locale, single precision
bool Ortszahl_lesen(std::string_view text, double& wert);
std::string Schalter_schreiben(bool an);                  // "1" / "0"
bool Schalter_lesen(std::string_view text);
std::string Farbe_schreiben(std::int32_t farbe);          // signed decimal: red + 256 green + 65536 blue
bool Farbe_lesen(std::string_view text, std::int32_t& farbe);
std::string Rahmen_schreiben(int rahmen);                 // "0" none, "1" single line
int Rahmen_lesen(std::string_view text);
std::string Ganzzahl_schreiben(std::int32_t wert);        // barcode settings

// Feed values: the invariant number of the designer's feed box, written in the local decimal form.
// They read back with either separator, so a fraction written on a system with a decimal comma is
// kept, and older files read as before.
std::string Einzug_schreiben(std::string_view feldtext);
double Einzug_lesen(std::string_view text);

// Label formats, in the order of the designer's list; the last is the A4 blister-card format, which
// is listed under its own text but stored as "Pellano 1".
inline constexpr std::string_view Format_A4_Liste = "ZEV-TRIMCARD-VARO A4";
inline constexpr std::string_view Format_A4_gespeichert = "Pellano 1";
inline constexpr std::string_view Format_Benutzerdefiniert = "Benutzerdefiniert";
inline constexpr std::array<std::string_view, 7> Etikettenformate = {
    "10,5* 7,40 cm (Hochformat)", "10,5*14,80 cm (Hochformat)", "14,8*10,5 cm (Querformat)",
    "9,0*10,5 cm (ELTRON)",       "Benutzerdefiniert",          "Benutzerdefiniert (Querformat)",
    Format_A4_Liste,
};
bool ist_A4_Format(std::string_view gespeichert);             // contains "Pellano"
bool ist_A4_Listentext(std::string_view listentext);         // contains "ZEV-TRIMCARD-VARO A4"
// The two custom formats, upright and across: the only ones whose size and sheet are the layout's own.
bool ist_benutzerdefiniert(std::string_view format);
std::string Format_speichern(std::string_view listentext);   // the text to store
std::string Format_anzeigen(std::string_view gespeichert);   // the list text a stored value selects

// The label area a stored format stands for, as the preview and the print run take it: height and
// width in millimetres as texts (the custom formats take the layout's own values as they stand),
// and whether it lies across. Nothing for a format the program does not know.
struct Etikettengroesse {
  std::string hoehe, breite;
  bool quer = false;
};
std::optional<Etikettengroesse> Etikettengroesse_von(std::string_view format, std::string_view benutzerdef_X,
                                                     std::string_view benutzerdef_Y);

// Path of the substitute layout for a second card: the file name's final ".lay" (exact case)
// replaced by "_2.lay"; any other path simply gets "_2.lay" appended.
std::string Ersatzlayout_Pfad(std::string_view layoutpfad);

// The picture store below the program folder, and the files in it that belong to a layout.
std::string Bildablage(std::string_view programmordner);
std::string Bild_Dateiname(std::string_view name, int index);
std::string Hintergrundbild_Dateiname(std::string_view name);

// Names under which older versions kept layouts in config.ini: "Layout-1" to "Layout-9" and
// "Benutzer-1" to "Benutzer-9".
std::array<std::string, 18> Alte_Layoutnamen();

// One layout file opened for a run of reads or writes: points the settings store at the file for
// the object's lifetime and builds every key from the layout's name.
class Layoutdatei {
 public:
  // Takes the name from the file's Layout_Name.
  explicit Layoutdatei(std::string pfad);
  // Uses the given name (the designer's layout_nr), whatever the file holds.
  Layoutdatei(std::string pfad, std::string name);
  ~Layoutdatei();
  Layoutdatei(const Layoutdatei&) = delete;
  Layoutdatei& operator=(const Layoutdatei&) = delete;

  const std::string& Pfad() const { return pfad_; }
  const std::string& Name() const { return name_; }
  bool Name_schreiben(std::string_view name);

  std::string lesen(std::string_view suffix) const;
  std::string lesen(Art art, std::string_view eigenschaft, int index) const;
  bool schreiben(std::string_view suffix, std::string_view wert);
  bool schreiben(Art art, std::string_view eigenschaft, int index, std::string_view wert);
  // Removes an object key from the file.
  bool loeschen(Art art, std::string_view eigenschaft, int index);

 private:
  std::string pfad_;
  config::Umleitung umleitung_;
  std::string name_;
};

// The whole layout of a file as a value, and back. The name is the one the caller gives (the
// file's Layout_Name is the caller's to read); an empty path means config.ini, as for every read.
// Only keys of the known kinds and properties with indexes up to the stored counts are read.
etikettenlayout::Layout Layout_laden(const std::string& pfad, const std::string& name);
// Writes every value the layout holds under its name, and the counts as stored; keys the layout
// does not hold stay in the file as they are. False when a write failed.
bool Layout_speichern(const std::string& pfad, const etikettenlayout::Layout& layout);

}  // namespace layoutdatei
