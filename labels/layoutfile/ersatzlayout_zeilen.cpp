/*
 * Renumbers row variables by plain text replacement, one column name at a time. Each replaced name
 * carries a marker between its new letter and its rest, so later columns no longer find it. The
 * markers may be removed only after the last column.
 */
#include "layoutfile/ersatzlayout_zeilen.h"

#include <cmath>

namespace layoutdatei {

namespace {

// Stands between the new letter and the rest of a shifted name until the shift is over.
constexpr std::string_view Marke = "§§$$";

void alle_ersetzen(std::string& text, const std::string& suche, const std::string& ersatz) {
  if (suche.empty()) return;
  // The search resumes behind the inserted text, so a replacement that contains the search text
  // cannot loop forever.
  for (std::size_t pos = text.find(suche); pos != std::string::npos; pos = text.find(suche, pos + ersatz.size()))
    text.replace(pos, suche.size(), ersatz);
}

}  // namespace

std::string Zeilenbuchstabe(double k) {
  if (!(k >= 1 && k <= 20) || std::floor(k) != k) return {};
  return std::string(1, static_cast<char>('a' + static_cast<int>(k) - 1));
}

std::vector<std::string> Zeilen_verschieben(std::vector<std::string> texte, const std::vector<std::string>& spalten,
                                            double maximum, const std::function<void()>& zwischendurch) {
  for (const std::string& c : spalten) {
    for (int k = 1; k <= 20; ++k) {
      if (zwischendurch) {
        zwischendurch();
        zwischendurch();
      }
      // A name without a rest (the empty entry) names no row.
      if (c.empty()) continue;
      const std::string rest = c.substr(1);
      const std::string alt = Zeilenbuchstabe(k);
      const std::string neu = Zeilenbuchstabe(k + maximum);
      const std::string suche = alt + rest;
      // Both texts have the same length, so this holds only when the column begins with row k's
      // letter.
      if (c.find(suche) == std::string::npos) continue;
      bool vorhanden = false;
      for (const std::string& s : spalten)
        if (s.find(neu + rest) != std::string::npos) {
          vorhanden = true;
          break;
        }
      // An empty new letter passes, as the column itself contains its rest: row 16 plus 5 turns
      // "pBild_Daten" into "Bild_Daten".
      if (!vorhanden) continue;
      const std::string ersatz = neu + std::string(Marke) + rest;
      for (std::string& t : texte) alle_ersetzen(t, suche, ersatz);
    }
  }
  for (std::string& t : texte) alle_ersetzen(t, std::string(Marke), "");
  return texte;
}

}  // namespace layoutdatei
