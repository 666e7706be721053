// The label for one record: every object of a layout with what it shows for that record and the
// date the user chose. This is where column placeholders, combination templates, path templates,
// picture fields, date and week placeholders, the stacking tag and the old dosage column names are
// resolved; the preview and the print run show the result and resolve nothing themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "layoutmodel/etikettenlayout.h"
#include "render/datenbindung.h"

namespace etikettenbindung {

namespace el = etikettenlayout;

// Today and the date chosen in the date prompt, as day numbers (0 = 30.12.1899). Without today
// "#DATUM_HEUTE#" stays as written; without a chosen date the week and date placeholders do.
struct Datumskontext {
  std::optional<double> heute;
  std::optional<double> gewaehlt;
};

// The current record: a column's value as text ("" for null or a missing column), and the bytes of
// a binary column (nothing when the column is missing or holds no bytes).
struct Datensatz {
  datenbindung::Nachschlagen wert;
  std::function<std::optional<std::string>(const std::string& spalte)> bytes;
};

struct Optionen {
  bool Dosierung_umstellen = true;  // off: "NOT_auto_convert_layouts"
  std::string programmordner;       // for "*APLICATION_PATH*"
};

// One object as it shows for the record. Geometry in millimetres, the template's where the layout
// holds none.
struct Objekt {
  el::Art art = el::Art::txtFields;
  int index = 0;
  double oben = 0, links = 0, breite = 0, hoehe = 0;
  double schriftgroesse = 8.25;
  bool fett = false, kursiv = false, unterstrichen = false;
  std::uint32_t farbe = 0;
  int rahmen = 0;            // the border the object shows: only in the blister-card formats
  std::optional<int> z;      // the stacking tag: 0 to the front, 1 to the back
  // What the object stands for, as its tooltip shows it: the column of a data field or data
  // barcode, the template of a combination field (date placeholders filled), a picture's source.
  std::string quelle;
  // Texts: the text as shown. Barcodes: the code drawn. Empty: nothing is drawn.
  std::string text;
  bool gebunden = false;     // a data field or data barcode taking its value from a column
  // Barcodes: bar height and narrow width as the layout stores them.
  std::string strichhoehe, strichbreite;
  // Pictures: the file, or the bytes of a picture field.
  std::string bildpfad;
  bool blob = false;
  std::optional<std::string> bildbytes;

  bool operator==(const Objekt&) const = default;
};

struct Etikett {
  std::string schriftart;  // every text's font
  bool rahmen = false;     // the format shows borders (blister cards)
  std::vector<Objekt> objekte;  // kind by kind, each by index

  const Objekt* objekt(el::Art art, int index) const;
  bool operator==(const Etikett&) const = default;
};

// The program's font where the layout names none.
inline constexpr const char* kSchrift_vorgabe = "MS Sans Serif";

// The objects of a layout with their fixed values (no record): what a load makes of the layout.
Etikett Anlegen(const el::Layout& layout, const Datumskontext& datum, const Optionen& optionen);
// The record's values into a made label: data fields, combination fields, barcodes and pictures.
void Fuellen(Etikett& etikett, const Datensatz& satz);
// Both in one.
Etikett Binden(const el::Layout& layout, const Datensatz& satz, const Datumskontext& datum, const Optionen& optionen);

// Whether a combination template of the layout waits for a chosen date.
bool Braucht_Datum(const Etikett& etikett);

}  // namespace etikettenbindung
