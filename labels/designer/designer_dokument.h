// The layout the designer edits, as a value: the layout model with its layout-level values (name,
// format, custom size and sheet, top offset, font, feeds), the set of marked objects and the
// current object, with the designer's operations on them (create, mark, move, resize, delete,
// duplicate, copy and paste, restack). Plain functions on plain data: the designer's handlers call
// them and then show the result; tests call them without a window. Places and sizes are in the
// layout's millimetres.
#pragma once

#include <array>
#include <compare>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "layoutmodel/etikettenlayout.h"

namespace designer_dokument {

namespace el = etikettenlayout;
using el::Art;

// One object of the layout by its kind and index.
struct Verweis {
  Art art = Art::txtFields;
  int index = 0;
  auto operator<=>(const Verweis&) const = default;
};

// The bars of every barcode in the layout: bar height and narrow bar width, and the position of
// the designer's bar-height scroll bar, which a save writes beside them.
struct Striche {
  int hoehe = 0, breite = 0, bildlauf = 0;
};

// How many objects of each kind the designer's elements show, by kind.
using Zaehler = std::array<int, el::Alle_Arten.size()>;

// What a save takes besides the objects: how many objects of each kind are counted (a kind's
// objects above its count are not written) and whether frames are written (only the A4 card format
// has them). Bar values given here are written instead of the document's.
struct Sicherungsvorgaben {
  Zaehler anzahl{};
  bool rahmen = false;
  std::optional<std::string> strichhoehe, strichbreite, bildlauf;
};

// One step of deleting the marked objects: the object at `luecke` went, and the kind's last
// object (index `letztes` until then) took its index; where both are one, nothing moved.
struct Lueckenschluss {
  Verweis luecke;
  int letztes = 0;
  bool operator==(const Lueckenschluss&) const = default;
};

// "##ZORDER" with the order (0 front, 1 back) at the end of a content; a tag already in it goes.
std::string Stapelzeichen_setzen(std::string inhalt, int order);

class Dokument {
 public:
  Dokument() = default;
  explicit Dokument(el::Layout layout);

  const el::Layout& Layout() const { return layout_; }
  // A layout-level value, as the designer's public members and toolbar hold it (the format as
  // stored, not as listed). Any value may stand here; the save decides which the format writes.
  std::string& Wert(std::string el::Layout::*feld) { return layout_.*feld; }
  double& Wert(double el::Layout::*feld) { return layout_.*feld; }
  // The medication rows on one label: a number here, the layout holds it as text.
  double& Medikationen() { return medikationen_; }
  // The bars every barcode is drawn and saved with; like the other layout-level values they stay
  // when the objects go.
  Striche& Strichwerte() { return striche_; }
  const Striche& Strichwerte() const { return striche_; }
  // Every object with its marks, the current object and the held copies gone; the layout-level
  // values stay, since the toolbar keeps showing them.
  void Objekte_verwerfen();
  const el::Objekt* Objekt(Verweis v) const;
  // The objects of a kind: 1 to this.
  int Anzahl(Art art) const;
  // The designer's count of a kind: its elements 1 to this show objects. The elements follow the
  // document's operations one step at a time, so while they catch up it may differ from Anzahl;
  // a save writes no object above it. It stays when the objects go: the designer empties it as it
  // unloads their elements.
  int& Gezeigt(Art art) { return gezeigt_[static_cast<std::size_t>(el::Artnummer(art))]; }
  const Zaehler& Gezeigt() const { return gezeigt_; }

  const std::set<Verweis>& Markiert() const { return markiert_; }
  bool Ist_markiert(Verweis v) const { return markiert_.count(v) != 0; }
  const std::optional<Verweis>& Aktuell() const { return aktuell_; }

  // A new object of the kind at (links, oben), of the size given or else its kind's template size,
  // as the kind's last index; it becomes the current object. Nothing when the kind holds 32767
  // objects already.
  std::optional<Verweis> Anlegen(Art art, double links, double oben, std::string inhalt = {},
                                 std::optional<double> breite = {}, std::optional<double> hoehe = {});
  // The designer's arrays grow and shrink at their end. An object at the index (empty where the
  // layout holds none), the kind's count raised to it; nothing changes when it is there already.
  bool Aufnehmen(Verweis v);
  // An object takes the values its element shows (art and index name it); one the document does
  // not hold yet is taken up as Aufnehmen does. False for an index outside 1 to 32767.
  bool Uebernehmen(el::Objekt werte);
  // An element gone from the designer's array: its object goes with its mark and currentness, no
  // other object is renamed, and the kind's count drops to the highest index left.
  bool Entfernen(Verweis v);
  // Every object of the kind gone, with its marks; the count 0.
  void Art_leeren(Art art);
  bool Aktuell_setzen(Verweis v);  // false: no such object
  bool Markieren(Verweis v, bool an = true);
  void Alle_markieren();
  void Keine_markieren();

  // Moves the marked objects, or the current one when none is marked.
  void Verschieben(double dx, double dy);
  // Takes every marked object but the dragged one along by the distance the dragged one went;
  // gives those it moved, kind by kind, each by index.
  std::vector<Verweis> Mitziehen(std::optional<Verweis> gezogen, double dx, double dy);
  // The place of one object, on either axis or both.
  bool Platz_setzen(Verweis v, std::optional<double> links, std::optional<double> oben);
  // A size of an object; a size below 0 is refused.
  bool Groesse_setzen(Verweis v, double breite, double hoehe);

  // Deletes the marked objects; a gap is closed by the kind's last object, which takes the index.
  // Gives the deleted objects as they were named before any gap closed (for the deletion list).
  std::vector<Verweis> Markierte_loeschen();
  bool Loeschen(Verweis v);
  // Deletes the marked objects in the order the designer's command shows it: kind by kind in the
  // order of the designer's commands, each kind in as many passes over its indexes (1 up) as it
  // had objects, each marked object found closed by the kind's last object as Loeschen does; a
  // kind whose gap-fillers end unmarked (own pictures) lets the filler survive. Gives the steps in
  // their order, for the elements to show them one by one.
  std::vector<Lueckenschluss> Markierte_der_Reihe_nach_loeschen();

  // Copies of the marked objects, moved by versatz each way, as the kinds' next indexes; the copies
  // are marked afterwards, their originals not.
  std::vector<Verweis> Duplizieren(double versatz);
  // The same, giving each original with its copy.
  std::vector<std::pair<Verweis, Verweis>> Duplikate(double versatz);
  // The marked objects to the held copies (moved by versatz), replacing what was held; their
  // marks go. Pasting adds the held copies as new objects, marked; it can be repeated.
  int Kopieren(double versatz);
  std::vector<Verweis> Einfuegen();
  int Gehalten() const { return static_cast<int>(ablage_.size()); }

  // Objects of a kind whose index is its stacking place (data-path pictures, 1 lowest): the object
  // goes one place up (+1) or down (-1), or to the top or bottom, the others closing up.
  bool Stapelplatz(Verweis v, int schritt, bool ganz);
  // The same as the designer's elements show it: the object passes its neighbours one place at a
  // time (schritt +1 or -1), exchanging place, size and content with each, while marks, frames and
  // the current object stay with their index, as they stay with an element. Gives the exchanged
  // index pairs in their order; none when v cannot move that way.
  std::vector<std::pair<int, int>> Stapelplaetze_tauschen(Verweis v, int schritt, bool ganz);
  // The stacking tag of an object whose content records it (combination fields, data-path
  // pictures): 0 front, 1 back.
  bool Stapeln(Verweis v, int order);

  // The layout a save writes: the objects of each kind up to the counts given, kind by kind in
  // the order of the kinds, each by index; no objects of a kind the save never writes (its count
  // stays); frames only where the vorgaben say; barcodes with the document's bar values. The
  // layout-level values are the document's: the custom size and sheet only in a custom format,
  // the top offset only in the A4 card format, the medication rows in the user's locale.
  el::Layout Sicherungsstand(const Sicherungsvorgaben& vorgaben) const;

 private:
  el::Objekt* objekt(Verweis v);
  Verweis anhaengen(el::Objekt o);
  void umbenennen(Verweis von, Verweis nach);

  el::Layout layout_;
  Zaehler gezeigt_{};
  double medikationen_ = 0;
  Striche striche_;
  std::set<Verweis> markiert_;
  std::optional<Verweis> aktuell_;
  std::vector<el::Objekt> ablage_;
};

}  // namespace designer_dokument
