/*
 * Carries out the designer's edits on a layout held as one vector of objects, sorted by kind
 * number and then index. Lookups are binary searches over that order, so an operation that inserts
 * or renumbers has to leave the vector sorted before the next lookup. Objects are named by kind
 * and index, and the count per kind, the marks and the current object must follow when an index
 * changes. Loeschen and Stapelplatz do this through umbenennen, while Entfernen leaves gaps
 * instead. Sicherungsstand builds a filtered copy for saving and leaves the document untouched.
 */
#include "designer/designer_dokument.h"

#include <algorithm>
#include <utility>

#include "base/vb_convert.h"
#include "layoutfile/layout_format.h"

namespace designer_dokument {

std::string Stapelzeichen_setzen(std::string text, int order) {
  if (const auto p = text.find("##ZORDER"); p != std::string::npos) {
    // The eight characters of the marker and one digit make nine. Text behind the tag survives and
    // the new tag goes to the end: "a##ZORDER0b" with order 1 becomes "ab##ZORDER1".
    const std::string tag = text.substr(p, 9);
    for (std::size_t q; (q = text.find(tag)) != std::string::npos;) text.erase(q, tag.size());
  }
  return text + "##ZORDER" + std::to_string(order);
}

namespace {

// Bounds both the count checked before an object is appended and the index Aufnehmen accepts.
constexpr int kHoechstens = 32767;

// The objects kind by kind in the order of the kinds, each by index, as a load gives them.
void ordnen(el::Layout& l) {
  std::stable_sort(l.objekte.begin(), l.objekte.end(), [](const el::Objekt& a, const el::Objekt& b) {
    return std::pair(el::Artnummer(a.art), a.index) < std::pair(el::Artnummer(b.art), b.index);
  });
}

}  // namespace

Dokument::Dokument(el::Layout layout) : layout_(std::move(layout)) {
  ordnen(layout_);
  medikationen_ = vb::Val(layout_.max_medikationen);
  layout_.max_medikationen.clear();  // the number above is the one place it is kept
}

void Dokument::Objekte_verwerfen() {
  layout_.objekte.clear();
  layout_.anzahl = {};
  markiert_.clear();
  aktuell_.reset();
  ablage_.clear();
}

int Dokument::Anzahl(Art art) const { return layout_.Elemente(art); }

namespace {

// The objects are kept kind by kind, each by index: a search by halves finds one, which matters
// when every property an element takes is reported here.
auto Stelle(std::vector<el::Objekt>& objekte, Verweis v) {
  return std::lower_bound(objekte.begin(), objekte.end(), v, [](const el::Objekt& o, Verweis w) {
    return std::pair(el::Artnummer(o.art), o.index) < std::pair(el::Artnummer(w.art), w.index);
  });
}

}  // namespace

// The pointer goes into the vector, so an insert, erase or sort makes it stale; look the object up
// again afterwards.
el::Objekt* Dokument::objekt(Verweis v) {
  const auto it = Stelle(layout_.objekte, v);
  return it != layout_.objekte.end() && it->art == v.art && it->index == v.index ? &*it : nullptr;
}

const el::Objekt* Dokument::Objekt(Verweis v) const { return const_cast<Dokument&>(*this).objekt(v); }

// The index the object brings is overwritten with count plus one, so copies can be passed as they
// are. Callers check the limit first; marks and the current object are left alone.
Verweis Dokument::anhaengen(el::Objekt o) {
  const int i = Anzahl(o.art) + 1;
  o.index = i;
  layout_.anzahl[el::Artnummer(o.art)] = i;
  // The objects stay kind by kind in the order of the kinds, each by index, as a load gives them.
  const auto wo = std::find_if(layout_.objekte.begin(), layout_.objekte.end(), [&](const el::Objekt& x) {
    return el::Artnummer(x.art) > el::Artnummer(o.art) || (x.art == o.art && x.index > i);
  });
  const Verweis v{o.art, i};
  layout_.objekte.insert(wo, std::move(o));
  return v;
}

std::optional<Verweis> Dokument::Anlegen(Art art, double links, double oben, std::string inhalt,
                                         std::optional<double> breite, std::optional<double> hoehe) {
  if (Anzahl(art) >= kHoechstens) return std::nullopt;
  const auto& b = el::Beschreibung(art);
  el::Objekt o;
  o.art = art;
  o.links = links, o.oben = oben;
  o.breite = breite.value_or(b.vorlage_breite), o.hoehe = hoehe.value_or(b.vorlage_hoehe);
  // An empty text leaves the content as a fresh object has it instead of storing an empty string.
  if (!inhalt.empty()) o.inhalt = std::move(inhalt);
  const Verweis v = anhaengen(std::move(o));
  aktuell_ = v;
  return v;
}

// Indexes between the old count and v may stay without an object: with a count of 2, taking up
// index 5 makes the count 5 while 3 and 4 can be missing.
bool Dokument::Aufnehmen(Verweis v) {
  if (v.index < 1 || v.index > kHoechstens) return false;
  if (Objekt(v)) return true;
  el::Objekt o;
  o.art = v.art;
  o.index = v.index;
  layout_.objekte.insert(Stelle(layout_.objekte, v), std::move(o));
  double& n = layout_.anzahl[el::Artnummer(v.art)];
  if (n < v.index) n = v.index;
  return true;
}

bool Dokument::Uebernehmen(el::Objekt werte) {
  // The name is taken before werte is moved from. Overwriting the slot keeps the vector sorted
  // because kind and index are the same.
  const Verweis v{werte.art, werte.index};
  if (!Aufnehmen(v)) return false;
  *objekt(v) = std::move(werte);
  return true;
}

bool Dokument::Entfernen(Verweis v) {
  const auto it = Stelle(layout_.objekte, v);
  if (it == layout_.objekte.end() || it->art != v.art || it->index != v.index) return false;
  layout_.objekte.erase(it);
  markiert_.erase(v);
  if (aktuell_ == v) aktuell_.reset();
  // Of objects 1, 2 and 3, removing 2 leaves the count at 3, and removing 3 lowers it to 2. With
  // none left it becomes 0.
  int hoechster = 0;
  for (const auto& o : layout_.objekte)
    if (o.art == v.art) hoechster = std::max(hoechster, o.index);
  layout_.anzahl[el::Artnummer(v.art)] = hoechster;
  return true;
}

void Dokument::Art_leeren(Art art) {
  std::erase_if(layout_.objekte, [&](const el::Objekt& o) { return o.art == art; });
  std::erase_if(markiert_, [&](const Verweis& v) { return v.art == art; });
  if (aktuell_ && aktuell_->art == art) aktuell_.reset();
  layout_.anzahl[el::Artnummer(art)] = 0;
}

bool Dokument::Aktuell_setzen(Verweis v) {
  if (!Objekt(v)) return false;
  aktuell_ = v;
  return true;
}

bool Dokument::Markieren(Verweis v, bool an) {
  if (!Objekt(v)) return false;
  if (an) markiert_.insert(v);
  else markiert_.erase(v);
  return true;
}

void Dokument::Alle_markieren() {
  for (const auto& o : layout_.objekte) markiert_.insert({o.art, o.index});
}

void Dokument::Keine_markieren() { markiert_.clear(); }

void Dokument::Verschieben(double dx, double dy) {
  // A copy of the marks, so that the current object can stand in without becoming marked. A
  // missing coordinate counts as 0 in the move.
  std::set<Verweis> ziele = markiert_;
  if (ziele.empty() && aktuell_) ziele.insert(*aktuell_);
  for (Verweis v : ziele)
    if (el::Objekt* o = objekt(v)) {
      o->links = o->links.value_or(0) + dx;
      o->oben = o->oben.value_or(0) + dy;
    }
}

std::vector<Verweis> Dokument::Mitziehen(std::optional<Verweis> gezogen, double dx, double dy) {
  std::vector<Verweis> bewegt;
  for (Verweis v : markiert_)
    if (el::Objekt* o = objekt(v); o && v != gezogen) {
      o->links = o->links.value_or(0) + dx;
      o->oben = o->oben.value_or(0) + dy;
      bewegt.push_back(v);
    }
  return bewegt;
}

bool Dokument::Platz_setzen(Verweis v, std::optional<double> links, std::optional<double> oben) {
  el::Objekt* o = objekt(v);
  if (!o) return false;
  if (links) o->links = *links;
  if (oben) o->oben = *oben;
  return true;
}

bool Dokument::Groesse_setzen(Verweis v, double breite, double hoehe) {
  el::Objekt* o = objekt(v);
  if (!o || breite < 0 || hoehe < 0) return false;
  o->breite = breite, o->hoehe = hoehe;
  return true;
}

// The index nach must be free beforehand, or two objects would share one name. Mark and
// currentness travel with the object.
void Dokument::umbenennen(Verweis von, Verweis nach) {
  if (el::Objekt* o = objekt(von)) {
    o->index = nach.index;
    ordnen(layout_);  // the search by halves needs the order back at once
  }
  if (markiert_.erase(von)) markiert_.insert(nach);
  if (aktuell_ == von) aktuell_ = nach;
}

bool Dokument::Loeschen(Verweis v) {
  const auto it = std::find_if(layout_.objekte.begin(), layout_.objekte.end(),
                               [&](const el::Objekt& o) { return o.art == v.art && o.index == v.index; });
  if (it == layout_.objekte.end()) return false;
  const int letztes = Anzahl(v.art);
  layout_.objekte.erase(it);
  // The mark goes before the gap is filled, because the filler then brings its own mark to this
  // index. With five objects, deleting 2 turns object 5 into 2 and the count into 4.
  markiert_.erase(v);
  if (aktuell_ == v) aktuell_.reset();
  // The kind's last object takes the gap, so the indexes stay 1 to the count.
  if (v.index != letztes) umbenennen({v.art, letztes}, v);
  layout_.anzahl[el::Artnummer(v.art)] = letztes - 1;
  ordnen(layout_);
  return true;
}

std::vector<Verweis> Dokument::Markierte_loeschen() {
  std::vector<Verweis> geloescht;
  // Highest index first: a gap is then only ever closed by an object that is not marked.
  std::vector<Verweis> folge(markiert_.begin(), markiert_.end());
  std::sort(folge.begin(), folge.end(), [](Verweis a, Verweis b) {
    return a.art != b.art ? el::Artnummer(a.art) < el::Artnummer(b.art) : a.index > b.index;
  });
  for (Verweis v : folge)
    if (Loeschen(v)) geloescht.push_back(v);
  return geloescht;
}

std::vector<Lueckenschluss> Dokument::Markierte_der_Reihe_nach_loeschen() {
  std::vector<Lueckenschluss> schritte;
  for (Art art : el::Arten_nach(&el::Artbeschreibung::befehlsfolge)) {
    const bool unmarkiert = el::Beschreibung(art).entwurf.luecke_unmarkiert;
    // A filler that is marked too is found again in a later pass; one pass per object suffices.
    const int durchgaenge = Anzahl(art);
    for (int d = 0; d < durchgaenge; ++d) {
      const int m = Anzahl(art);
      for (int i = 1; i <= m; ++i) {
        // The count shrinks during a pass while m stays, so indexes past the new end are skipped.
        if (i > Anzahl(art) || !Ist_markiert({art, i})) continue;
        const int letztes = Anzahl(art);
        if (!Loeschen({art, i})) continue;
        // The filler's mark has just moved to i. With 2 and 4 marked of four, object 4 fills place
        // 2 and survives here; in other kinds the next pass deletes it, giving the steps (2, 4)
        // and (2, 3).
        if (unmarkiert && i != letztes) markiert_.erase({art, i});
        schritte.push_back({{art, i}, letztes});
      }
    }
  }
  return schritte;
}

std::vector<std::pair<Verweis, Verweis>> Dokument::Duplikate(double versatz) {
  std::vector<std::pair<Verweis, Verweis>> paare;
  const std::set<Verweis> quellen = markiert_;
  for (Verweis v : quellen) {
    const el::Objekt* q = Objekt(v);
    // A full kind gets no copy, and its original still loses its mark below.
    if (!q || Anzahl(v.art) >= kHoechstens) continue;
    // Copied by value before anhaengen, whose insert may move the vector's storage and leave q
    // dangling.
    el::Objekt kopie = *q;
    kopie.links = kopie.links.value_or(0) + versatz;
    kopie.oben = kopie.oben.value_or(0) + versatz;
    paare.emplace_back(v, anhaengen(std::move(kopie)));
  }
  markiert_.clear();
  for (const auto& [quelle, kopie] : paare) markiert_.insert(kopie);
  return paare;
}

std::vector<Verweis> Dokument::Duplizieren(double versatz) {
  std::vector<Verweis> neu;
  for (const auto& paar : Duplikate(versatz)) neu.push_back(paar.second);
  return neu;
}

// The shift is applied here and not on pasting, so repeated pastes land on the same spot. Without
// marks the held copies are emptied and 0 is returned.
int Dokument::Kopieren(double versatz) {
  ablage_.clear();
  for (Verweis v : markiert_)
    if (const el::Objekt* q = Objekt(v)) {
      el::Objekt kopie = *q;
      kopie.links = kopie.links.value_or(0) + versatz;
      kopie.oben = kopie.oben.value_or(0) + versatz;
      ablage_.push_back(std::move(kopie));
    }
  markiert_.clear();
  return Gehalten();
}

std::vector<Verweis> Dokument::Einfuegen() {
  std::vector<Verweis> neu;
  // The held copies stay in place for the next paste, and anhaengen gives each pasted one a new
  // index. Kinds at the limit are passed over.
  for (const el::Objekt& o : ablage_)
    if (Anzahl(o.art) < kHoechstens) neu.push_back(anhaengen(o));
  markiert_.clear();
  markiert_.insert(neu.begin(), neu.end());
  return neu;
}

bool Dokument::Stapelplatz(Verweis v, int schritt, bool ganz) {
  if (el::Beschreibung(v.art).stapel != el::Stapelmenue::nach_Stapelplatz || !Objekt(v)) return false;
  const int n = Anzahl(v.art);
  // The whole way goes to the count or to 1. Object 2 of 4 sent to the top passes 3 and then 4,
  // which end up as 2 and 3.
  const int ziel = ganz ? (schritt > 0 ? n : 1) : v.index + schritt;
  if (ziel < 1 || ziel > n || ziel == v.index) return false;
  // The object passes its neighbours one place at a time, as they close up behind it.
  const int r = schritt > 0 ? 1 : -1;
  for (int a = v.index; a != ziel; a += r) {
    // Index 0 serves as a parking place, as real indexes start at 1. Both neighbours can thus swap
    // names without ever sharing one, and marks and currentness follow the objects.
    const Verweis x{v.art, a}, y{v.art, a + r}, frei{v.art, 0};
    umbenennen(x, frei);
    umbenennen(y, x);
    umbenennen(frei, y);
  }
  ordnen(layout_);
  return true;
}

std::vector<std::pair<int, int>> Dokument::Stapelplaetze_tauschen(Verweis v, int schritt, bool ganz) {
  std::vector<std::pair<int, int>> paare;
  if (el::Beschreibung(v.art).stapel != el::Stapelmenue::nach_Stapelplatz || (schritt != 1 && schritt != -1))
    return paare;
  const int n = v.index, c = Anzahl(v.art);
  // Going up needs a place from 1 to below the count, going down one from 2 to the count. The loop
  // therefore meets ende exactly in steps of one.
  if (schritt > 0 ? (n < 1 || n >= c) : (n <= 1 || n > c)) return paare;
  const int ende = ganz ? (schritt > 0 ? c : 1) : n + schritt;
  for (int a = n; a != ende; a += schritt) {
    el::Objekt* x = objekt({v.art, a});
    el::Objekt* y = objekt({v.art, a + schritt});
    if (x && y) {
      // The values change places; index and frame are the element's and stay.
      std::swap(*x, *y);
      // Swapping the index back leaves each slot with its old name, so the vector stays sorted and
      // no marks need changing.
      std::swap(x->index, y->index);
      std::swap(x->rahmen, y->rahmen);
    }
    // The pair is recorded even where one of the two objects is absent. Object 2 of 4 sent to the
    // top gives (2, 3) and (3, 4).
    paare.emplace_back(a, a + schritt);
  }
  return paare;
}

bool Dokument::Stapeln(Verweis v, int order) {
  el::Objekt* o = objekt(v);
  const auto stapel = el::Beschreibung(v.art).stapel;
  if (!o || (order != 0 && order != 1) ||
      (stapel != el::Stapelmenue::gezeigt && stapel != el::Stapelmenue::nach_Stapelplatz))
    return false;
  o->inhalt = Stapelzeichen_setzen(o->inhalt.value_or(""), order);
  return true;
}

el::Layout Dokument::Sicherungsstand(const Sicherungsvorgaben& vorgaben) const {
  el::Layout l = layout_;
  l.objekte.clear();
  if (!layoutdatei::ist_benutzerdefiniert(l.format))
    for (std::string el::Layout::*f : {&el::Layout::benutzerdef_X, &el::Layout::benutzerdef_Y,
                                       &el::Layout::benutzerdef_zeilen, &el::Layout::benutzerdef_spalten})
      (l.*f).clear();
  if (!layoutdatei::ist_A4_Format(l.format)) l.spezial_oben_Faktor.clear();
  l.max_medikationen = vb::CStr(medikationen_);
  // Counts come from the caller for every kind, including kinds whose objects are left out below.
  for (Art art : el::Alle_Arten) l.anzahl[el::Artnummer(art)] = vorgaben.anzahl[el::Artnummer(art)];
  for (const el::Objekt& o : layout_.objekte) {
    const auto& b = el::Beschreibung(o.art);
    // With a count of 3, objects 1 to 3 are written and object 4 is dropped. A sicherfolge of 0
    // leaves out the whole kind.
    if (b.sicherfolge == 0 || o.index > vorgaben.anzahl[el::Artnummer(o.art)]) continue;
    el::Objekt s = o;
    if (!vorgaben.rahmen) s.rahmen.reset();
    if (b.familie == el::Familie::Barcode) {
      // A bar value from the caller wins over the document's, each of the three on its own; what
      // the object itself held is replaced either way.
      s.strichhoehe = vorgaben.strichhoehe.value_or(layoutdatei::Ganzzahl_schreiben(striche_.hoehe));
      s.strichbreite = vorgaben.strichbreite.value_or(layoutdatei::Ganzzahl_schreiben(striche_.breite));
      s.bildlauf = vorgaben.bildlauf.value_or(layoutdatei::Ganzzahl_schreiben(striche_.bildlauf));
    }
    l.objekte.push_back(std::move(s));
  }
  return l;
}

}  // namespace designer_dokument
