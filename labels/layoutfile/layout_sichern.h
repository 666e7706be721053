// The designer's save of a layout file: where it may write, the keys of objects deleted since the
// last save, and every key of the layout in the order the designer writes them (new keys are
// appended to the section in that order). The designer hands over its layout as a value; the
// windows around the save (progress box, messages) are the designer's.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layoutmodel/etikettenlayout.h"

namespace layoutdatei {

// Whether the file can be written where it is, tried without changing anything on disk: its folder
// exists, and the file (or, while it does not exist yet, a new file of its name) opens for writing.
bool Speicherort_beschreibbar(const std::string& pfad);
// The message the designer shows when a layout could not be saved.
std::string Nicht_gespeichert_Meldung(const std::string& pfad);

// An entry of the designer's list of deleted objects: the kind word, " :" and the index the
// unloaded last element of that kind had ("txtFields : 5"). Kind words: "txtFields",
// "Lbl_txtFields", "Kombi_txtFields", "Grafik" (own picture), "Img_eigene_Datenpfad",
// "picBarCode", "lbl_picBarCode". Nothing for an entry without a colon or of another word.
struct Loescheintrag {
  etikettenlayout::Art art;
  int index = 0;
};
std::optional<Loescheintrag> Loescheintrag_lesen(std::string_view eintrag);
std::string Loescheintrag_Text(etikettenlayout::Art art, int index);

// Saves the layout under its name into the file. Before the objects, the keys of the deleted
// objects are removed (every key of that kind and index; own pictures keep theirs, the save never
// writes them). Written only where the format says: the four custom-size keys in the
// two custom formats, the top offset and every frame in the A4 card format, neither info lines nor
// own pictures. `schritt` runs after each deleted entry and each object, with the progress text
// for the box ("" for a barcode, which shows none). False when a write failed.
struct Sicherung {
  const etikettenlayout::Layout* layout = nullptr;
  std::vector<std::string> geloescht;
  std::function<void(const std::string& text)> schritt;
};
bool Layout_sichern(const std::string& pfad, const Sicherung& s);
// The progress bar's maximum for that save: one, plus the seven counts, plus the deleted entries.
int Sicherung_Schritte(const Sicherung& s);

}  // namespace layoutdatei
