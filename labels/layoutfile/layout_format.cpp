/*
 * Builds the keys and value texts of layout files and moves whole layouts between file and memory.
 * Small pairs of writers and readers fix the form of each kind of number, and a Layoutdatei object
 * directs the settings store to one file while it lives. Layout_laden reads the section once into
 * a map, takes the layout-level values and counts from it, then gathers the objects from the keys
 * it finds. Layout_speichern goes the other way through the same key builders, so a changed key
 * form affects both directions.
 */
#include "layoutfile/layout_format.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "base/vb_convert.h"

namespace layoutdatei {

std::string ebene::Info(int zeile) { return zeile <= 1 ? std::string("_Info") : "_Info" + std::to_string(zeile); }

std::string_view Schluesselwort(Art art, std::string_view eigenschaft) {
  const auto& b = etikettenlayout::Beschreibung(art);
  if (eigenschaft == eig::FontSize || eigenschaft == eig::ForeColor || eigenschaft == eig::Borderstyle)
    return b.schriftwort;
  return b.schluesselwort;
}

std::string_view Anzahl_Suffix(Art art) { return etikettenlayout::Beschreibung(art).anzahl_suffix; }

std::string Schluessel(std::string_view name, std::string_view suffix) {
  std::string key(name);
  key += suffix;
  return key;
}

// Keys need an index of 0 or more: a negative one would put its minus sign where the blank
// belongs. Index() accepts 1 to 99999 when reading back.
std::string Objektschluessel(std::string_view name, Art art, std::string_view eigenschaft, int index) {
  // The index is written in the sign-blank form, which puts the one blank before the digits.
  return Schluessel(name, Schluesselwort(art, eigenschaft)) + std::string(eigenschaft) + vb::Str(index);
}

std::string Altbild_Schluessel(std::string_view name, char buchstabe, std::string_view eigenschaft) {
  return Schluessel(name, "_img__bild_") + buchstabe + std::string(eigenschaft);
}

std::string Patientenbild_Schluessel(std::string_view name, std::string_view eigenschaft) {
  return Schluessel(name, "_Image1bildpatient") + std::string(eigenschaft);
}

std::string Zahl_schreiben(double wert) { return vb::Str(wert); }
double Zahl_lesen(std::string_view text) { return vb::Val(text); }

// Narrowing to single precision keeps the digits short: a double carrying a tiny calculation error
// is written as the nearest single value.
std::string Ortszahl_schreiben(double wert) { return vb::CStrSng(static_cast<float>(wert)); }

// On unreadable text wert stays untouched, so a caller can preset it and ignore the result.
bool Ortszahl_lesen(std::string_view text, double& wert) {
  auto v = vb::CSng(text);
  if (!v) return false;
  wert = *v;
  return true;
}

std::string Schalter_schreiben(bool an) { return an ? "1" : "0"; }
// The number must be exactly 1: "-1", "2" and a word such as "True" all read as off.
bool Schalter_lesen(std::string_view text) { return vb::Val(text) == 1.0; }

std::string Farbe_schreiben(std::int32_t farbe) { return vb::CStr(farbe); }

bool Farbe_lesen(std::string_view text, std::int32_t& farbe) {
  auto v = vb::CLng(text);
  if (!v) return false;
  farbe = *v;
  return true;
}

std::string Rahmen_schreiben(int rahmen) { return vb::CStr(static_cast<std::int32_t>(rahmen)); }
// Reads the leading number first, so text without one gives 0; a number beyond 16 bits gives 0 as
// well.
int Rahmen_lesen(std::string_view text) { return vb::CInt(vb::Val(text)).value_or(0); }

std::string Ganzzahl_schreiben(std::int32_t wert) { return vb::CStr(wert); }

// The input takes a point, the output the local separator: "2.5" is stored as "2,5" where the
// decimal comma is set.
std::string Einzug_schreiben(std::string_view feldtext) { return Ortszahl_schreiben(vb::Val(feldtext)); }

double Einzug_lesen(std::string_view text) {
  // The writer used the locale's separator; take the first comma as a decimal point as well.
  std::string s(text);
  auto comma = s.find(',');
  // "2,5" becomes 2.5. A text that already has a point is left alone, so "1.234,5" reads as 1.234,
  // because the number ends at the comma.
  if (comma != std::string::npos && s.find('.') == std::string::npos) s[comma] = '.';
  return vb::Val(s);
}

// Tests for a part of the text, while Etikettengroesse_von compares the whole stored format; the
// two can therefore answer differently for the same text.
bool ist_A4_Format(std::string_view gespeichert) { return gespeichert.find("Pellano") != std::string_view::npos; }
bool ist_A4_Listentext(std::string_view listentext) { return listentext.find(Format_A4_Liste) != std::string_view::npos; }
bool ist_benutzerdefiniert(std::string_view format) {
  // Relies on positions 4 and 5 of the format list, so reordering that list changes what counts as
  // custom.
  return format == Etikettenformate[4] || format == Etikettenformate[5];
}

std::optional<Etikettengroesse> Etikettengroesse_von(std::string_view format, std::string_view benutzerdef_X,
                                                     std::string_view benutzerdef_Y) {
  struct Fest {
    std::string_view format;
    const char *hoehe, *breite;
    bool quer;
  };
  // Sizes are kept as texts because the preview shows them as they stand. The A4 card is listed
  // under its stored name, so a list text must pass through Format_speichern before it is looked
  // up here.
  static constexpr Fest kFeste[] = {{"10,5* 7,40 cm (Hochformat)", "75", "203", false},
                                    {"10,5*14,80 cm (Hochformat)", "150", "203", false},
                                    {"14,8*10,5 cm (Querformat)", "116", "260", true},
                                    {"9,0*10,5 cm (ELTRON)", "125", "90", false},
                                    {Format_A4_gespeichert, "210", "146", true}};
  for (const auto& f : kFeste)
    if (format == f.format) return Etikettengroesse{f.hoehe, f.breite, f.quer};
  // Y is the height and X the width, hence the swapped order. The values are passed on unchecked,
  // even when empty; Bogenmass_aus replaces an unusable height. Of the two custom formats, the one
  // that differs from the plain name lies across.
  if (ist_benutzerdefiniert(format))
    return Etikettengroesse{std::string(benutzerdef_Y), std::string(benutzerdef_X), format != Format_Benutzerdefiniert};
  return std::nullopt;
}

std::string Format_speichern(std::string_view listentext) {
  return std::string(ist_A4_Listentext(listentext) ? Format_A4_gespeichert : listentext);
}

std::string Format_anzeigen(std::string_view gespeichert) {
  return std::string(ist_A4_Format(gespeichert) ? Format_A4_Liste : gespeichert);
}

std::string Ersatzlayout_Pfad(std::string_view layoutpfad) {
  constexpr std::string_view ext = ".lay";
  std::string path(layoutpfad);
  // The size test comes first because the subtraction would wrap around on a shorter path.
  // "Muster.lay" gives "Muster_2.lay", while "Muster.LAY" keeps its ending and gives
  // "Muster.LAY_2.lay".
  if (path.size() >= ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0)
    path.resize(path.size() - ext.size());
  return path + "_2.lay";
}

std::string Bildablage(std::string_view programmordner) {
  std::string folder(programmordner);
  // One trailing backslash is dropped, so a folder given with or without it leads to the same
  // path.
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder + "\\data\\img";
}

std::string Bild_Dateiname(std::string_view name, int index) {
  return std::string(name) + "_Img_" + std::to_string(index) + ".jpg";
}

std::string Hintergrundbild_Dateiname(std::string_view name) { return std::string(name) + "_Hintergrundbild_Grafik_.jpg"; }

std::array<std::string, 18> Alte_Layoutnamen() {
  std::array<std::string, 18> names;
  // Positions 0 to 8 hold the "Layout-" names and 9 to 17 the "Benutzer-" names, each numbered
  // from 1.
  for (int i = 0; i < 9; ++i) {
    names[i] = "Layout-" + std::to_string(i + 1);
    names[9 + i] = "Benutzer-" + std::to_string(i + 1);
  }
  return names;
}

// The member order matters: umleitung_ must be in place before name_ is read, or the name would
// come from whatever file the store pointed at before. pfad_ comes first because umleitung_ is
// built from it.
Layoutdatei::Layoutdatei(std::string pfad)
    : pfad_(std::move(pfad)), umleitung_(pfad_), name_(config::INI_lesen(Abschnitt_Einstellungen, Schluessel_Layout_Name)) {}

Layoutdatei::Layoutdatei(std::string pfad, std::string name)
    : pfad_(std::move(pfad)), umleitung_(pfad_), name_(std::move(name)) {}

Layoutdatei::~Layoutdatei() = default;

bool Layoutdatei::Name_schreiben(std::string_view name) {
  // Later keys use the new name even if the write below fails. Object keys already stored under
  // the old name are not renamed.
  name_ = name;
  return config::INI_schreiben(Abschnitt_Einstellungen, Schluessel_Layout_Name, name);
}

std::string Layoutdatei::lesen(std::string_view suffix) const {
  return config::INI_lesen(Abschnitt_Designer, Schluessel(name_, suffix));
}

std::string Layoutdatei::lesen(Art art, std::string_view eigenschaft, int index) const {
  return config::INI_lesen(Abschnitt_Designer, Objektschluessel(name_, art, eigenschaft, index));
}

bool Layoutdatei::schreiben(std::string_view suffix, std::string_view wert) {
  return config::INI_schreiben(Abschnitt_Designer, Schluessel(name_, suffix), wert);
}

bool Layoutdatei::schreiben(Art art, std::string_view eigenschaft, int index, std::string_view wert) {
  return config::INI_schreiben(Abschnitt_Designer, Objektschluessel(name_, art, eigenschaft, index), wert);
}

bool Layoutdatei::loeschen(Art art, std::string_view eigenschaft, int index) {
  return config::INI_loeschen(Abschnitt_Designer, Objektschluessel(name_, art, eigenschaft, index));
}

std::span<const std::string_view> Eigenschaften(Art art) { return etikettenlayout::Beschreibung(art).eigenschaften; }

// The counterpart of setzen: a property known to just one of the two would be lost between loading
// and saving. An unknown property yields nothing, as does a missing value, so no key is written
// for it.
std::optional<std::string> Eigenschaft_Text(const etikettenlayout::Objekt& o, std::string_view e) {
  auto ort = [](const std::optional<double>& v) { return v ? std::optional(Ortszahl_schreiben(*v)) : std::nullopt; };
  auto schalter = [](const std::optional<bool>& v) { return v ? std::optional(Schalter_schreiben(*v)) : std::nullopt; };
  if (e == eig::Inhalt || e == eig::PFAD) return o.inhalt;
  if (e == eig::TOP) return ort(o.oben);
  if (e == eig::LEFT) return ort(o.links);
  if (e == eig::WIDTH) return ort(o.breite);
  if (e == eig::HEIGHT) return ort(o.hoehe);
  if (e == eig::FontSize) return ort(o.schriftgroesse);
  if (e == eig::ForeColor) return o.farbe ? std::optional(Farbe_schreiben(*o.farbe)) : std::nullopt;
  if (e == eig::BOLD) return schalter(o.fett);
  if (e == eig::KURSIV) return schalter(o.kursiv);
  if (e == eig::UNDERLINE) return schalter(o.unterstrichen);
  if (e == eig::Borderstyle) {
    if (!o.rahmen) return std::nullopt;
    // The frame form has no sign blank; a fraction (never written, but read) keeps its digits.
    std::string t = Zahl_schreiben(*o.rahmen);
    if (!t.empty() && t[0] == ' ') t.erase(0, 1);
    return t;
  }
  if (e == eig::PICBAR_Hoehe) return o.strichhoehe;
  if (e == eig::PICBAR_Breite) return o.strichbreite;
  if (e == eig::VScroll_hoehe) return o.bildlauf;
  return std::nullopt;
}

}  // namespace layoutdatei

// ---------------------------------------------------------------------------------------------
// The whole layout

namespace layoutdatei {

namespace {

namespace el = etikettenlayout;

// Key lookups ignore case because stored keys and searched keys both pass through here; a key
// compared without it would miss its entry.
std::string klein(std::string s) {
  CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

// Unreadable text becomes a missing value instead of 0, so saving the object writes no key for it.
std::optional<double> Ortszahl(const std::string& text) {
  double v = 0;
  if (!Ortszahl_lesen(text, v)) return std::nullopt;
  return v;
}

// The value of one key into the object's field of that property.
void setzen(el::Objekt& o, std::string_view e, std::string wert) {
  // Content and picture path share one field, as in Eigenschaft_Text.
  if (e == eig::Inhalt || e == eig::PFAD) o.inhalt = std::move(wert);
  else if (e == eig::TOP) o.oben = Ortszahl(wert);
  else if (e == eig::LEFT) o.links = Ortszahl(wert);
  else if (e == eig::WIDTH) o.breite = Ortszahl(wert);
  else if (e == eig::HEIGHT) o.hoehe = Ortszahl(wert);
  else if (e == eig::FontSize) o.schriftgroesse = Ortszahl(wert);
  else if (e == eig::ForeColor) {
    std::int32_t f = 0;
    // An unreadable colour leaves the field as it was. The switches and the frame get a value from
    // any text: without a leading number they become off and 0.
    if (Farbe_lesen(wert, f)) o.farbe = f;
  } else if (e == eig::BOLD) o.fett = Schalter_lesen(wert);
  else if (e == eig::KURSIV) o.kursiv = Schalter_lesen(wert);
  else if (e == eig::UNDERLINE) o.unterstrichen = Schalter_lesen(wert);
  else if (e == eig::Borderstyle) o.rahmen = Zahl_lesen(wert);
  else if (e == eig::PICBAR_Hoehe) o.strichhoehe = std::move(wert);
  else if (e == eig::PICBAR_Breite) o.strichbreite = std::move(wert);
  else if (e == eig::VScroll_hoehe) o.bildlauf = std::move(wert);
}

// The index of an object key ("... 12"), written as the sign-blank form writes it.
std::optional<int> Index(std::string_view key, std::size_t& blank) {
  // The last blank counts, since a layout name may contain blanks itself. For
  // "muster_txtfields_top 12" the caller gets 12, and blank marks the end of the prefix.
  blank = key.rfind(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string_view ziffern = key.substr(blank + 1);
  // Five digits at most keep n below 100000, so the sum cannot overflow. Refusing a leading zero
  // rules out index 0 and leaves one spelling per index, so "3" and "03" cannot meet in one
  // object.
  if (ziffern.empty() || ziffern.size() > 5 || ziffern[0] == '0') return std::nullopt;
  int n = 0;
  for (char c : ziffern) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

el::Layout Layout_laden(const std::string& pfad, const std::string& name) {
  el::Layout l;
  l.name = name;
  // The whole section in one read: a layout of hundreds of objects would otherwise cost one pass
  // over the file per key.
  std::map<std::string, std::string> werte;  // lower-case key -> value
  {
    // The redirection ends with this block; everything after it works on the map alone.
    const Layoutdatei datei(pfad, name);
    // emplace keeps the first entry, so of two keys that differ only in case the earlier one in
    // the section wins.
    for (auto& [k, v] : config::INI_Abschnitt_lesen(Abschnitt_Designer)) werte.emplace(klein(k), std::move(v));
  }
  // A missing key reads as empty text, which the number readers below turn into 0.
  auto wert = [&](const std::string& key) {
    const auto it = werte.find(klein(key));
    return it == werte.end() ? std::string() : it->second;
  };
  auto ebene_wert = [&](std::string_view suffix) { return wert(Schluessel(name, suffix)); };
  l.format = ebene_wert(ebene::Combo_varo_hoehe);
  l.benutzerdef_X = ebene_wert(ebene::benutzerdef_X);
  l.benutzerdef_Y = ebene_wert(ebene::benutzerdef_Y);
  l.benutzerdef_zeilen = ebene_wert(ebene::benutzerdef_anzahl_zeilen);
  l.benutzerdef_spalten = ebene_wert(ebene::benutzerdef_anzahl_spalten);
  l.spezial_oben_Faktor = ebene_wert(ebene::spezial_oben_Faktor);
  l.max_medikationen = ebene_wert(ebene::max_anzahl_medikationen_auf_etikett);
  l.druck_als_text = ebene_wert(ebene::check_Druck_als_text);
  l.schriftart = ebene_wert(ebene::Schriftart);
  l.einzug_oben = Einzug_lesen(ebene_wert(ebene::txt_einzug_oben));
  l.einzug_links = Einzug_lesen(ebene_wert(ebene::txt_einzug_links));
  for (int z = 1; z <= 5; ++z) l.info[z - 1] = ebene_wert(ebene::Info(z));
  for (Art art : Alle_Arten) l.anzahl[el::Artnummer(art)] = Zahl_lesen(ebene_wert(Anzahl_Suffix(art)));

  // The objects come from the keys the file holds, not from the counts: a count far beyond them
  // costs nothing.
  std::map<std::string, std::pair<Art, std::string_view>> vorsilben;
  // One entry per kind and property, for example "muster_txtfields_top" for the top position of a
  // data field. The table uses the same key builders as the writer, so both follow a change there.
  for (Art art : Alle_Arten)
    for (std::string_view e : Eigenschaften(art))
      vorsilben[klein(Schluessel(name, Schluesselwort(art, e)) + std::string(e))] = {art, e};
  std::map<std::pair<int, int>, el::Objekt> gefunden;  // (kind, index) -> object
  for (const auto& [key, text] : werte) {
    std::size_t blank = 0;
    const auto index = Index(key, blank);
    // Layout-level keys drop out here: "mein layout_felder" has a blank, but no digits follow it.
    if (!index) continue;
    // The whole prefix must match, so keys that other layouts keep in the same section are passed
    // over.
    const auto it = vorsilben.find(key.substr(0, blank));
    if (it == vorsilben.end()) continue;
    const auto [art, e] = it->second;
    // Must stand before the access to gefunden, which creates the object if it is not there yet.
    if (*index > el::Schleifengrenze(l.anzahl[el::Artnummer(art)])) continue;  // beyond the count: never read
    el::Objekt& o = gefunden[{el::Artnummer(art), *index}];
    o.art = art;
    o.index = *index;
    setzen(o, e, text);
  }
  // The map's order puts the objects by kind number, then by index, whatever their order in the
  // file. Objects whose Werte() is 0 are left out.
  for (auto& [wo, o] : gefunden)
    if (o.Werte() > 0) l.objekte.push_back(std::move(o));
  return l;
}

bool Layout_speichern(const std::string& pfad, const el::Layout& l) {
  Layoutdatei datei(pfad, l.name);
  bool ok = datei.Name_schreiben(l.name);
  auto text = [&](std::string_view suffix, const std::string& wert) {
    // Using &= instead of && lets the remaining writes run after one has failed; the result still
    // reports the failure.
    if (!wert.empty()) ok &= datei.schreiben(suffix, wert);
  };
  text(ebene::Combo_varo_hoehe, l.format);
  text(ebene::benutzerdef_X, l.benutzerdef_X);
  text(ebene::benutzerdef_Y, l.benutzerdef_Y);
  text(ebene::benutzerdef_anzahl_zeilen, l.benutzerdef_zeilen);
  text(ebene::benutzerdef_anzahl_spalten, l.benutzerdef_spalten);
  text(ebene::spezial_oben_Faktor, l.spezial_oben_Faktor);
  text(ebene::max_anzahl_medikationen_auf_etikett, l.max_medikationen);
  text(ebene::check_Druck_als_text, l.druck_als_text);
  text(ebene::Schriftart, l.schriftart);
  // Feeds and counts are written even when they are 0, unlike the texts, which are skipped when
  // empty.
  ok &= datei.schreiben(ebene::txt_einzug_oben, Ortszahl_schreiben(l.einzug_oben));
  ok &= datei.schreiben(ebene::txt_einzug_links, Ortszahl_schreiben(l.einzug_links));
  for (int z = 1; z <= 5; ++z) text(ebene::Info(z), l.info[z - 1]);
  // The counts come from the layout, not from the number of objects. Whoever adds an object must
  // raise its kind's count to cover the index, or the next load passes over its keys.
  for (Art art : Alle_Arten) ok &= datei.schreiben(Anzahl_Suffix(art), Zahl_schreiben(l.anzahl[el::Artnummer(art)]));
  // Each object keeps its own index, so gaps in the numbering survive a save and a reload.
  for (const auto& o : l.objekte)
    for (std::string_view e : Eigenschaften(o.art))
      if (auto t = Eigenschaft_Text(o, e)) ok &= datei.schreiben(o.art, e, o.index, *t);
  return ok;
}

}  // namespace layoutdatei
