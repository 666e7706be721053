/*
 * Answers table queries about kinds and works out which elements of a kind a layout has. For the
 * latter, the stated count is rounded, capped by the number of stored values, then joined with the
 * indexes that have keys. Nothing is cached, so results follow changes to objekte and anzahl.
 */
#include "layoutmodel/etikettenlayout.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace etikettenlayout {

std::vector<Art> Arten_nach(int Artbeschreibung::*rang) {
  std::vector<Art> v;
  for (const auto& a : tafel::kArten)
    if (a.*rang > 0) v.push_back(a.art);
  // Equal ranks keep their table order.
  std::stable_sort(v.begin(), v.end(), [&](Art x, Art y) { return Beschreibung(x).*rang < Beschreibung(y).*rang; });
  return v;
}

std::optional<Art> Art_nach_Statustext(std::string_view text) {
  std::optional<Art> art;
  std::size_t laenge = 0;
  for (const auto& a : tafel::kArten) {
    const std::string_view wort = tafel::Wort(a.statuswort);
    // "BarCodeLabel 3" matches "Label" (5), then "BarCode" (7), then "BarCodeLabel" (12), which
    // wins.
    if (wort.size() > laenge && text.find(wort) != std::string_view::npos) art = a.art, laenge = wort.size();
  }
  return art;
}

int Objekt::Werte() const {
  int n = 0;
  for (bool da : {inhalt.has_value(), oben.has_value(), links.has_value(), breite.has_value(), hoehe.has_value(),
                  schriftgroesse.has_value(), farbe.has_value(), fett.has_value(), kursiv.has_value(),
                  unterstrichen.has_value(), rahmen.has_value(), strichhoehe.has_value(), strichbreite.has_value(),
                  bildlauf.has_value()})
    n += da;
  return n;
}

int Schleifengrenze(double anzahl) {
  if (!std::isfinite(anzahl)) return 0;
  const double n = std::nearbyint(anzahl);  // the default rounding takes halves to even
  // The range check precedes the cast, which would be undefined for a double beyond int.
  return n >= 1 && n <= 32767 ? static_cast<int>(n) : 0;
}

const Objekt* Layout::objekt(Art art, int index) const {
  // The pointer goes into objekte and dangles once that vector reallocates.
  for (const auto& o : objekte)
    if (o.art == art && o.index == index) return &o;
  return nullptr;
}

namespace {

// Elements 1 to this exist even without keys of their own.
int ohne_Schluessel(const Layout& l, Art art) {
  long werte = 0;
  for (const auto& o : l.objekte)
    if (o.art == art) werte += o.Werte();
  // A count of 10 with one object of four values gives 4.
  return static_cast<int>(std::min<long>(Schleifengrenze(l.anzahl[Artnummer(art)]), werte));
}

}  // namespace

int Layout::Elemente(Art art) const {
  int n = ohne_Schluessel(*this, art);
  for (const auto& o : objekte)
    if (o.art == art) n = std::max(n, o.index);
  return n;
}

bool Layout::Element(Art art, int index) const {
  // With that object at index 9, elements 1 to 4 and 9 exist, while Elemente gives 9.
  return index >= 1 && (index <= ohne_Schluessel(*this, art) || objekt(art, index));
}

}  // namespace etikettenlayout
