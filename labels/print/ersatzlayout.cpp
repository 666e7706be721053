/*
 * Decides which layout file a label is drawn with: a record's own, the substitute for its second
 * card, or the standard one. The free functions compare paths and look on the disk, and return the
 * switch to make together with the texts to show. Layoutwahl answers the print plan's questions
 * through them and passes on just the path, so planning shows no message. Sheet and medication
 * maximum come from one cache keyed by path.
 */
#include "print/ersatzlayout.h"

#include <windows.h>

#include "base/handle.h"
#include "base/vb_convert.h"
#include "layoutfile/layout_format.h"

namespace etikettendruck {

namespace ld = layoutdatei;

// The file system finds names regardless of case, so the name it reports is compared exactly:
// "patient.lay" does not match a stored "Patient.lay".
bool Datei_genau_vorhanden(const std::string& ordner, const std::string& name) {
  // Wildcards or a folder in the name would let the lookup find another file.
  if (name.empty() || name.find_first_of("\\/:*?\"<>|") != std::string::npos) return false;
  WIN32_FIND_DATAA d;
  if (!base::Find(FindFirstFileA((ordner + "\\" + name).c_str(), &d))) return false;
  return !(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name == d.cFileName;
}

bool Datei_vorhanden(const std::string& pfad) {
  const DWORD a = GetFileAttributesA(pfad.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Gives the last filled row above the maximum, not the first: with "2" and rows a to d filled, k =
// 3 and then k = 4 are noted and 4 is returned. Empty rows are skipped, while a column that can't
// be read ends the search with what was found so far. A maximum of zero or blank means no limit.
std::optional<int> Medikation_ueber_Maximum(const std::string& maximum,
                                            const std::function<std::optional<std::string>(const std::string&)>& spalte) {
  const double max = vb::Val(maximum);
  if (!(max > 0)) return std::nullopt;
  std::optional<int> zeile;
  for (int k = 1; k <= 20; ++k) {
    auto wert = spalte(std::string(1, static_cast<char>('a' + k - 1)) + "Medikation");
    if (!wert) break;
    if (!wert->empty() && k > max) zeile = k;
  }
  return zeile;
}

std::string Medikation_Warnung(int zeile, const std::string& maximum) {
  // vb::Str puts a blank before a positive number, hence the two spaces in "Nr.  4".
  return "Achtung: Die Medikation Nr. " + vb::Str(zeile) +
         " ist höher als in diesem Etikett Layout als maximale Anzahl Druckzeilen definiert wurde (" + maximum + ")";
}

std::optional<Layoutwechsel> Standardlayout_wahl(const std::string& layout, const std::string& standard) {
  if (layout.empty() || standard.empty() || layout == standard) return std::nullopt;
  return Layoutwechsel{standard, " Dateiname: " + standard};
}

Benutzerlayout_Ergebnis Benutzerlayout_wahl(const std::string& name, const std::string& programmordner,
                                            const std::string& layout, const std::string& standard) {
  Benutzerlayout_Ergebnis r;
  if (!name.empty()) {
    const std::string ordner = programmordner + "\\layouts";
    const std::string pfad = ordner + "\\" + name;
    // Compared before the disk lookup, so a layout in use stays even if its file has gone since.
    if (layout == pfad) return r;  // in use already: not loaded again
    if (Datei_genau_vorhanden(ordner, name)) {
      r.wechsel = Layoutwechsel{pfad, "Dateiname: " + pfad + " (Benutzerdefiniertes Etikettenlayout)"};
      r.tooltip = "Benutzerdefiniertes Etikettenlayout erfolgreich geladen.";
      return r;
    }
    r.tooltip = layout + "(Benutzerdefiniertes Etikettenlayout) Datei nicht gefunden. Nutze aktuelles Standard Formular " +
                standard;
  }
  // Reached without a name or without its file; there may be no switch although the tooltip is
  // set.
  r.wechsel = Standardlayout_wahl(layout, standard);
  return r;
}

Ersatzlayout_Ergebnis Ersatzlayout_wahl(const std::string& layout, const std::string& standard) {
  Ersatzlayout_Ergebnis r;
  // Every record whose rows do not fit gets its second card, whether or not it names a layout of
  // its own: the substitute belongs to the layout in use.
  if (!layout.empty()) {
    const std::string pfad = ld::Ersatzlayout_Pfad(layout);
    if (Datei_vorhanden(pfad)) {
      r.zweite_karte = true;
      r.wechsel = Layoutwechsel{pfad, "Dateiname: " + pfad + " (Benutzerdefiniertes Etikettenlayout)"};
      return r;
    }
    r.meldung = "Ersatzlayout für 2. Aufkleber wurde nicht gefunden: " + pfad;
    r.tooltip = layout + " ErsatzLayout zum Druck der 2. Karte nicht gefunden. Nutze aktuelles Standard Formular " + standard;
  }
  // zweite_karte stays false here, so a switch alone does not mean that a second card follows.
  r.wechsel = Standardlayout_wahl(layout, standard);
  return r;
}

Layoutwahl::~Layoutwahl() = default;

// A layout is read once per object; later changes to its file go unnoticed.
const Layoutwahl::Gelesen& Layoutwahl::Lesen(const std::string& layout) {
  auto it = gelesen_.find(layout);
  if (it != gelesen_.end()) return it->second;
  Gelesen g;
  // The starting layout's values come from the caller, so its path, which may be empty, is never
  // opened.
  if (layout == d_.layout) {
    g = {d_.mass, d_.maximum};
  } else {
    const auto l = ld::Layout_laden(layout, ld::Layoutdatei(layout).Name());
    g = {ld::Bogenmass_aus(l), l.max_medikationen};
  }
  return gelesen_.emplace(layout, std::move(g)).first->second;
}

Bogenmass Layoutwahl::Mass(const std::string& layout) { return Lesen(layout).mass; }

std::optional<std::string> Layoutwahl::Benutzerlayout(long datensatz, const std::string& layout) {
  const auto r = Benutzerlayout_wahl(d_.layoutname ? d_.layoutname(datensatz) : std::string(), d_.programmordner, layout,
                                     d_.standard);
  if (!r.wechsel) return std::nullopt;
  return r.wechsel->pfad;
}

bool Layoutwahl::Medikation_zu_hoch(long datensatz, const std::string& layout) {
  return Medikation_ueber_Maximum(Lesen(layout).maximum, [&](const std::string& s) -> std::optional<std::string> {
           // Without a column source the search ends at the first row and nothing counts as too
           // high.
           if (!d_.spalte) return std::nullopt;
           return d_.spalte(datensatz, s);
         }).has_value();
}

Layoutfolge::Ersatz Layoutwahl::Ersatzlayout(long datensatz, const std::string& layout) {
  (void)datensatz;
  const auto r = Ersatzlayout_wahl(layout, d_.standard);
  Ersatz e;
  e.zweite_karte = r.zweite_karte;
  if (r.wechsel) e.layout = r.wechsel->pfad;
  return e;
}

std::optional<std::string> Layoutwahl::Standardlayout(const std::string& layout) {
  const auto r = Standardlayout_wahl(layout, d_.standard);
  if (!r) return std::nullopt;
  return r->pfad;
}

}  // namespace etikettendruck
