// The designer's own clipboard of layout objects, and the property sets that duplicating, copying
// and pasting carry from one object to another.
//
// A held copy is a plain value, not a window: the kind, the text set (text kinds) or the picture
// set (pictures and barcodes), geometry in canvas pixels. It lives as long as the designer window
// and survives opening or starting another layout, so objects copied in one layout can be pasted
// into another. The Windows clipboard plays no part here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "forms/forms.h"
#include "layoutmodel/etikettenlayout.h"

namespace designer_ablage {

using Art = etikettenlayout::Art;

bool ist_textart(Art art);
bool ist_barcode(Art art);
bool ist_bild(Art art);

// The properties an object passes on. Text kinds use every field but `bild`; pictures and barcodes
// only `bild`, the geometry and `tipp`, so a picture or barcode made from it keeps its template's
// colours, font and frame.
struct Objektwerte {
  Art art = Art::txtFields;
  std::string text, schriftart, tipp;
  bool fett = false, kursiv = false, unterstrichen = false;
  double groesse = 0;
  std::uint32_t vordergrund = 0, hintergrund = 0;
  double links = 0, oben = 0, breite = 0, hoehe = 0;  // the canvas's scale at reading
  forms::Picture bild;
};

// Reads the kind's property set of an element in its container's current scale.
Objektwerte lesen(Art art, forms::Control& element);
// Writes the set into an element, in the order the set lists its properties; each property on its
// own, so one that is refused leaves the element's value for it and the rest still arrive.
void schreiben(const Objektwerte& werte, forms::Control& element);

// The held copies, by kind. Copying replaces them all; pasting only reads them.
class Objektablage {
 public:
  void leeren() { kopien_ = {}; }
  void ablegen(Objektwerte werte) { kopien_[static_cast<std::size_t>(werte.art)].push_back(std::move(werte)); }
  const std::vector<Objektwerte>& kopien(Art art) const { return kopien_[static_cast<std::size_t>(art)]; }
  int Anzahl(Art art) const { return static_cast<int>(kopien(art).size()); }

 private:
  std::array<std::vector<Objektwerte>, etikettenlayout::Alle_Arten.size()> kopien_;
};

}  // namespace designer_ablage
