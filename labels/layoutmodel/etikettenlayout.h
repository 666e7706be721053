// A label layout as a value: the label format and sheet, and every object with its kind and index,
// position and size in millimetres, font, colour, frame and content. The layout file module reads
// it from a file and writes it back; the preview, the print run and the designer work on it and
// never on each other's windows. Nothing here knows about files or windows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace etikettenlayout {

// The seven kinds of layout objects, one control array each in the designer.
enum class Art { txtFields, Lbl_txtfields, Kombi_txtFields, Img_eigene_Datenpfad, picBarCode, lbl_picBarCode, Img_eigene };
inline constexpr std::array<Art, 7> Alle_Arten = {Art::txtFields,      Art::Lbl_txtfields, Art::Kombi_txtFields,
                                                 Art::Img_eigene_Datenpfad, Art::picBarCode, Art::lbl_picBarCode,
                                                 Art::Img_eigene};
constexpr int Artnummer(Art art) { return static_cast<int>(art); }

// One object as the file holds it. A value the file does not hold, or holds in a form that is not
// a number, is empty: whoever shows the object keeps its own default for it.
struct Objekt {
  Art art = Art::txtFields;
  int index = 0;
  // Column name, fixed text or template; for pictures the picture source. Empty: no such key.
  std::optional<std::string> inhalt;
  std::optional<double> oben, links, breite, hoehe;  // millimetres
  std::optional<double> schriftgroesse;              // points
  std::optional<std::int32_t> farbe;                 // red + 256 green + 65536 blue
  std::optional<bool> fett, kursiv, unterstrichen;
  std::optional<double> rahmen;                      // the frame key's leading number
  // Barcode drawing: bar height and narrow bar width as stored, and the designer's scroll position.
  std::optional<std::string> strichhoehe, strichbreite, bildlauf;

  // How many of the values above the file holds.
  int Werte() const;
  bool operator==(const Objekt&) const = default;
};

struct Layout {
  std::string name;  // the prefix of every key
  // Label format and sheet, as stored: the readers take these texts as they stand.
  std::string format;
  std::string benutzerdef_X, benutzerdef_Y, benutzerdef_zeilen, benutzerdef_spalten;
  std::string spezial_oben_Faktor;
  std::string max_medikationen;
  std::string druck_als_text;
  std::string schriftart;  // empty: the program's default font
  double einzug_oben = 0, einzug_links = 0;  // millimetres
  std::array<std::string, 5> info;
  // The count each kind's count key states (leading number, fraction kept).
  std::array<double, 7> anzahl{};
  // The objects whose keys the file holds, kind by kind in the order of Alle_Arten, each by index.
  std::vector<Objekt> objekte;

  const Objekt* objekt(Art art, int index) const;
  // The highest element index a reader makes of a kind, and whether it makes the element at an
  // index (1 to that). A count is believed only as far as the keys the file holds of the kind: an
  // element without keys takes its template's place, but a count far beyond what the file holds
  // would only make windows that show nothing.
  int Elemente(Art art) const;
  bool Element(Art art, int index) const;

  bool operator==(const Layout&) const = default;
};

// A stored count as a loop bound: taken to the nearest whole number (halves to even); a count that
// is not 1 to 32767 makes no elements.
int Schleifengrenze(double anzahl);

}  // namespace etikettenlayout
