// A label layout as a value: the label format and sheet, and every object with its kind and index,
// position and size in millimetres, font, colour, frame and content. The layout file module reads
// it from a file and writes it back; the preview, the print run and the designer work on it and
// never on each other's windows. Nothing here knows about files or windows.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace etikettenlayout {

// The kinds of layout objects, one control array each in the designer; their facts are the table
// below.
// A test build (QF_PROBEART) adds one kind of its own to show that a kind's row is all the layout
// file, the binding, the painter, the designer and the preview need.
enum class Art {
  txtFields, Lbl_txtfields, Kombi_txtFields, Img_eigene_Datenpfad, picBarCode, lbl_picBarCode, Img_eigene,
#ifdef QF_PROBEART
  Probe,
#endif
};
inline constexpr std::array Alle_Arten = {Art::txtFields,      Art::Lbl_txtfields, Art::Kombi_txtFields,
                                          Art::Img_eigene_Datenpfad, Art::picBarCode, Art::lbl_picBarCode,
                                          Art::Img_eigene,
#ifdef QF_PROBEART
                                          Art::Probe,
#endif
};
constexpr int Artnummer(Art art) { return static_cast<int>(art); }

// Property suffixes of the object keys a layout file holds; the content key has none.
namespace eig {
inline constexpr std::string_view Inhalt = "";
inline constexpr std::string_view TOP = "_TOP";
inline constexpr std::string_view LEFT = "_LEFT";
inline constexpr std::string_view WIDTH = "_WIDTH";
inline constexpr std::string_view HEIGHT = "_HEIGHT";
inline constexpr std::string_view FontSize = "_FontSize";
inline constexpr std::string_view ForeColor = "_ForeColor";
inline constexpr std::string_view BOLD = "_BOLD";
inline constexpr std::string_view KURSIV = "_KURSIV";
inline constexpr std::string_view UNDERLINE = "_UNDERLINE";
inline constexpr std::string_view PFAD = "_PFAD";
inline constexpr std::string_view VScroll_hoehe = "_VScroll_hoehe";
inline constexpr std::string_view PICBAR_Hoehe = "_PICBAR_Hoehe";
inline constexpr std::string_view PICBAR_Breite = "_PICBAR_Breite";
inline constexpr std::string_view Borderstyle = "_Borderstyle";
}  // namespace eig

// What an object of a kind is drawn as.
enum class Familie { Text, Barcode, Bild };
// Where an object's shown content comes from: a column of the record, its own fixed text, a
// template of columns and dates, a picture source (file template or picture field); or nothing
// bound at all (the designer's own pictures, which no label shows).
enum class Inhaltsart { Spalte, Fest, Vorlage, Bildquelle, keiner };
// How the designer's object menu opens: with the canvas in millimetres or in pixels; and what the
// stacking submenu does when an object of the kind is pressed.
enum class Menueart { Millimeter, Bildpunkte };
enum class Stapelmenue { verborgen, gezeigt, nach_Stapelplatz, unveraendert };

// How the designer's mouse takes hold of an object to resize it: not at all (a press anywhere
// drags it), or by strips along its right and bottom edge measured in millimetres or in twips.
enum class Griffart { keine, Millimeter, Twips };

// What the designer does with an object of a kind besides the orders of the row. A row names only
// what differs from these defaults.
struct Entwurfsverhalten {
  std::string_view objekttyp{};         // the insert menu's word for the kind (akt_Objekttyp)
  std::string_view eintrag{};           // the caption of the kind's entry in the insert menu
  int eintragfolge = 0;                 // the entry's place in the insert menu (lower first)
  std::string_view neu_text{};          // the text a new object of a text kind starts with
  std::uint32_t neu_farbe = 0;          // a new text object's or barcode's back colour, and its template's
  // The designer's template element (index 0) a new element copies: its size in twips and, for a
  // text kind, its text.
  double muster_breite = 0, muster_hoehe = 0;
  std::string_view muster_text{};
  bool muster_abseits = false;          // the loaded window keeps the template off the canvas
  bool loslassen = false, klick = false;  // the array answers MouseUp, Click
  Griffart griffe = Griffart::Twips;
  double griffbreite = 60;              // the grip strips' width, in the grips' unit
  bool zug_beendet_aktuell = false;     // a dragged object stops being current
  bool pfeil_beim_groessen = false;     // the hover shows the arrow while a resize runs too
  bool tasten_schieben = true;          // Ctrl with an arrow key nudges it
  bool rahmen_immer = false;            // F2 switches its frame in every format, not only on A4 cards
  bool immer_vorn = false;              // restacking brings it to the front whatever it asks
  bool einfuegen_an_null = false;       // a pasted copy is first put at the canvas's corner in pixels
  bool einfuegen_wartet = false;        // pasting lets window events run once more before it shows
  bool einfuegen_markiert = false;      // a pasted copy shows the mark
  bool einfuegen_nach_tag = false;      // a pasted copy whose tip holds "##ZORDER1" goes to the back
  bool luecke_unmarkiert = false;       // an object that fills a deleted one's place ends unmarked
  bool loeschen_wartet = false;         // deleting the marked objects lets window events run after each
  // The font commands take it as there by the length box, not by the size box.
  bool schrift_nach_laenge = false;
  bool eintrag_verborgen = false;       // the insert menu hides its entry (code may still choose it)
  bool aenderung_aktuell = false;       // an edit of a shown object makes it the one current object
  // Of the barcode kinds with a current object, the bar commands draw the one ranked highest here
  // (0 for the kinds without bars).
  int strichvorrang = 0;
  // The substitute layout for a second card moves the medication rows its objects name, kind by
  // kind in this order (0: the kind keeps its rows).
  int ersatzfolge = 0;
};

// Every fact of a kind in one row: adding a kind is adding a row here (a static check below holds
// the table to the enum), and for a new family its paint routine and its editor; the designer and
// the preview make a kind's control array from its row.
struct Artbeschreibung {
  Art art;
  std::string_view name;             // the control array's name, as tooltips and tests know it
  std::string_view schluesselwort;   // key word before a property suffix ("_txtFields")
  std::string_view schriftwort;      // key word before _FontSize, _ForeColor and _Borderstyle
  std::string_view anzahl_suffix;    // the count key's suffix ("_Felder")
  Familie familie;
  Inhaltsart inhalt;
  std::span<const std::string_view> eigenschaften;  // stored properties, in the order they are written
  int ladefolge;                     // the order the binding makes objects in; 0: never bound
  int malrang;                       // the order the painter draws in (lower first); 0: never drawn
  std::string_view loeschwort;       // the kind's word in the designer's deletion list
  std::string_view statuswort;       // the designer's status text before the index
  Menueart menue;
  Stapelmenue stapel;
  double vorlage_breite, vorlage_hoehe;  // millimetres, where a layout gives no size
  std::string_view vorlage_text;     // the template's text where the layout gives no content
  // The orders the designer's commands visit the kinds in (lower first; 0: not visited). Most
  // commands (deleting, moving, duplicating, frames); marking by band or all at once; the object
  // clipboard; the commands on the current object.
  int befehlsfolge, markierfolge, ablagefolge, aktuellfolge;
  bool inhalt_kopierbar;             // "Text Inhalt in Zwischenablage kopieren" takes its content
  bool markiert_schriftgroesse;      // a marked object takes the toolbar's font size
  bool laenge;                       // the current object takes the toolbar's length as its width
  // The designer's save: the order it writes the kinds in (0: never written) and the progress
  // text before an object's number ("": the box shows none).
  int sicherfolge;
  std::string_view sichertext;
  // The order the designer makes a layout's objects in when it opens one (0: never made).
  int entwurfladefolge;
  Entwurfsverhalten entwurf;
};

namespace tafel {

inline constexpr std::string_view kTexteigenschaften[] = {eig::Inhalt,   eig::TOP,       eig::LEFT,      eig::WIDTH,
                                                   eig::HEIGHT,   eig::FontSize,  eig::ForeColor, eig::BOLD,
                                                   eig::KURSIV,   eig::UNDERLINE, eig::Borderstyle};
inline constexpr std::string_view kDatenbildeigenschaften[] = {eig::TOP, eig::LEFT, eig::WIDTH, eig::HEIGHT, eig::PFAD,
                                                        eig::Borderstyle};
inline constexpr std::string_view kBarcodeeigenschaften[] = {eig::Inhalt,        eig::TOP,          eig::LEFT,
                                                      eig::WIDTH,         eig::HEIGHT,       eig::ForeColor,
                                                      eig::VScroll_hoehe, eig::PICBAR_Hoehe, eig::PICBAR_Breite,
                                                      eig::Borderstyle};
inline constexpr std::string_view kBildeigenschaften[] = {eig::PFAD, eig::TOP, eig::LEFT, eig::WIDTH, eig::Borderstyle};

using F = Familie;
using I = Inhaltsart;
using M = Menueart;
using S = Stapelmenue;

// In the order of the enum. The fixed texts spell their key word "_Lbl_txtFields" before the font,
// colour and frame suffixes: files written that way exist.
inline constexpr Artbeschreibung kArten[] = {
    {Art::txtFields, "txtFields", "_txtFields", "_txtFields", "_Felder", F::Text, I::Spalte, kTexteigenschaften, 3,
     4, "txtFields", "Datenfeld ", M::Millimeter, S::verborgen, 30, 5, "txtFields", 1, 1, 3, 1,
     true, true, true, 2, "Sichere Einstellungen für Datenfeld ", 3,
     {.objekttyp = "Datenfeld", .eintrag = "neues Datenfeld", .eintragfolge = 4, .neu_farbe = 0xC0E0FF, .muster_breite = 1140,
      .muster_hoehe = 285, .muster_abseits = true, .loslassen = true, .klick = true, .rahmen_immer = true,
      .immer_vorn = true, .einfuegen_an_null = true, .eintrag_verborgen = true, .ersatzfolge = 1}},
    {Art::Lbl_txtfields, "Lbl_txtfields", "_Lbl_txtfields", "_Lbl_txtFields", "_LBL_Felder", F::Text, I::Fest,
     kTexteigenschaften, 4, 5, "Lbl_txtFields", "Label ", M::Bildpunkte, S::verborgen, 30, 5, "", 2, 2, 4, 2, true, true, true, 4,
     "Sichere Einstellungen für Label ", 5,
     {.objekttyp = "Label", .eintrag = "neues Label", .eintragfolge = 5, .neu_text = "Text", .neu_farbe = 0xC0C0FF, .muster_breite = 1215,
      .muster_hoehe = 285, .muster_text = "Label", .muster_abseits = true, .klick = true, .zug_beendet_aktuell = true,
      .rahmen_immer = true, .einfuegen_an_null = true, .schrift_nach_laenge = true, .eintrag_verborgen = true}},
    {Art::Kombi_txtFields, "Kombi_txtFields", "_Kombi_txtFields", "_Kombi_txtFields", "_Kombi_Felder", F::Text,
     I::Vorlage, kTexteigenschaften, 5, 6, "Kombi_txtFields", "Kombinationsfeld ", M::Millimeter, S::gezeigt, 30, 5,
     "", 3, 3, 5, 7, true, true, true, 3, "Sichere Einstellungen für Kombinationsfeld ", 4,
     {.objekttyp = "Kombinationsfeld", .eintrag = "neues Kombinationsfeld", .eintragfolge = 1, .neu_farbe = 0xFFFFC0,
      .muster_breite = 1140, .muster_hoehe = 285, .loslassen = true, .einfuegen_an_null = true,
      .einfuegen_wartet = true, .aenderung_aktuell = true, .ersatzfolge = 2}},
    {Art::Img_eigene_Datenpfad, "Img_eigene_Datenpfad", "_Img_eigene_Datenpfad", "_Img_eigene_Datenpfad",
     "_Bilder_GESAMT_Datenpfad", F::Bild, I::Bildquelle, kDatenbildeigenschaften, 6, 1, "Img_eigene_Datenpfad",
     "Eigene_Grafik_Datenpfad  ", M::Bildpunkte, S::nach_Stapelplatz, 20, 20, "", 5, 5, 2, 4, false, false, true, 1,
     "Sichere Einstellungen für Bild ", 7,
     {.objekttyp = "Bild_Datenpfad", .eintrag = "neue Grafik", .eintragfolge = 3, .muster_breite = 1860, .muster_hoehe = 1860,
      .loslassen = true, .griffe = Griffart::Millimeter, .griffbreite = 3,
      .tasten_schieben = false, .einfuegen_an_null = true, .einfuegen_wartet = true, .einfuegen_markiert = true,
      .loeschen_wartet = true, .ersatzfolge = 3}},
    {Art::picBarCode, "picBarCode", "_picBarCode", "_picBarCode", "_picBarCode", F::Barcode, I::Spalte,
     kBarcodeeigenschaften, 1, 2, "picBarCode", "BarCode ", M::Bildpunkte, S::verborgen, 60, 15, "", 6, 7, 6, 5, true, true, true, 5, "", 1,
     {.objekttyp = "BarCode", .eintrag = "neuer Bar Code", .eintragfolge = 6, .neu_farbe = 0xC0FFFF, .muster_breite = 1575,
      .muster_hoehe = 255, .loslassen = true, .klick = true, .griffbreite = 160,
      .strichvorrang = 1}},
    {Art::lbl_picBarCode, "lbl_picBarCode", "_lbl_picBarCode", "_lbl_picBarCode", "_lbl_picBarCode", F::Barcode,
     I::Fest, kBarcodeeigenschaften, 2, 3, "lbl_picBarCode", "BarCodeLabel ", M::Bildpunkte, S::verborgen, 60, 15,
     "", 7, 6, 7, 6, true, true, false, 6, "", 2,
     {.objekttyp = "BarCodeLabel", .eintrag = "neues Bar Code Label", .eintragfolge = 7, .neu_farbe = 0x80FF80, .muster_breite = 1575,
      .muster_hoehe = 255, .loslassen = true, .klick = true,
      .pfeil_beim_groessen = true, .strichvorrang = 2}},
    {Art::Img_eigene, "Img_eigene", "_Img_eigene", "_Img_eigene", "_Bilder_GESAMT", F::Bild, I::keiner,
     kBildeigenschaften, 0, 0, "Grafik", "Eigene Grafik  ", M::Bildpunkte, S::unveraendert, 20, 20, "", 4, 4, 1, 3, true, true, false, 0, "", 6,
     {.objekttyp = "Bild", .eintrag = "neue Grafik", .eintragfolge = 2, .muster_breite = 450, .muster_hoehe = 420,
      .griffe = Griffart::keine,
      .zug_beendet_aktuell = true, .einfuegen_markiert = true,
      .einfuegen_nach_tag = true, .luecke_unmarkiert = true, .eintrag_verborgen = true}},
#ifdef QF_PROBEART
    {Art::Probe, "Probe", "_Probe", "_Probe", "_Probe_Felder", F::Text, I::Fest, kTexteigenschaften, 7, 7, "Probe",
     "Probe ", M::Bildpunkte, S::verborgen, 30, 5, "", 8, 8, 8, 8, true, true, true, 7, "Probe ", 8, {.objekttyp = "Probe", .eintrag = "neue Probe", .eintragfolge = 8, .muster_breite = 1140, .muster_hoehe = 285}},
#endif
};
static_assert(std::size(kArten) == Alle_Arten.size(), "one row per kind");

constexpr bool in_Reihe() {
  for (std::size_t i = 0; i < std::size(kArten); ++i)
    if (Artnummer(kArten[i].art) != static_cast<int>(i) || Alle_Arten[i] != kArten[i].art) return false;
  return true;
}
static_assert(in_Reihe(), "the rows in the order of the enum");

// The designer's insert menu finds a kind by its word.
constexpr bool Objekttypen_eindeutig() {
  for (std::size_t i = 0; i < std::size(kArten); ++i) {
    if (kArten[i].entwurf.objekttyp.empty()) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (kArten[j].entwurf.objekttyp == kArten[i].entwurf.objekttyp) return false;
  }
  return true;
}
static_assert(Objekttypen_eindeutig(), "every kind has an insert word of its own");

// Every kind has its entry in the designer's insert menu (which may hide it), at a place of its own.
constexpr bool Eintraege_vollstaendig() {
  for (std::size_t i = 0; i < std::size(kArten); ++i) {
    if (kArten[i].entwurf.eintrag.empty() || kArten[i].entwurf.eintragfolge <= 0) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (kArten[j].entwurf.eintragfolge == kArten[i].entwurf.eintragfolge) return false;
  }
  return true;
}
static_assert(Eintraege_vollstaendig(), "every kind has a caption and a place of its own in the insert menu");

// The substitute layout moves rows only in what names columns (a column, a template of columns, a
// picture source), each kind at a place of its own.
constexpr bool Ersatzfolge_passend() {
  for (std::size_t i = 0; i < std::size(kArten); ++i) {
    const int f = kArten[i].entwurf.ersatzfolge;
    if (f < 0 || (f > 0 && (kArten[i].inhalt == Inhaltsart::Fest || kArten[i].inhalt == Inhaltsart::keiner)))
      return false;
    for (std::size_t j = 0; j < i; ++j)
      if (f > 0 && kArten[j].entwurf.ersatzfolge == f) return false;
  }
  return true;
}
static_assert(Ersatzfolge_passend(), "the substitute layout's kinds name columns, each at a place of its own");

// The designer makes each kind's template element at the size its row gives.
constexpr bool Muster_vollstaendig() {
  for (const auto& a : kArten)
    if (!(a.entwurf.muster_breite > 0 && a.entwurf.muster_hoehe > 0)) return false;
  return true;
}
static_assert(Muster_vollstaendig(), "every kind has a template size");

// A status word without the blanks that stand before the index.
constexpr std::string_view Wort(std::string_view statuswort) {
  return statuswort.substr(0, statuswort.find_last_not_of(' ') + 1);
}

// The designer reads the kind of the object under the mouse back from its status text.
constexpr bool Statuswoerter_eindeutig() {
  for (std::size_t i = 0; i < std::size(kArten); ++i) {
    if (Wort(kArten[i].statuswort).empty()) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (Wort(kArten[j].statuswort) == Wort(kArten[i].statuswort)) return false;
  }
  return true;
}
static_assert(Statuswoerter_eindeutig(), "every kind has a status word of its own");

// The bar commands choose one current barcode: every barcode kind ranks, each differently.
constexpr bool Strichvorrang_vollstaendig() {
  for (std::size_t i = 0; i < std::size(kArten); ++i) {
    const int r = kArten[i].entwurf.strichvorrang;
    if ((kArten[i].familie == Familie::Barcode) != (r > 0)) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (r > 0 && kArten[j].entwurf.strichvorrang == r) return false;
  }
  return true;
}
static_assert(Strichvorrang_vollstaendig(), "a rank of its own for every barcode kind, none for the others");

}  // namespace tafel

constexpr const Artbeschreibung& Beschreibung(Art art) { return tafel::kArten[Artnummer(art)]; }
// The kinds in the order of a column of the table (ladefolge or malrang), leaving out the 0s.
std::vector<Art> Arten_nach(int Artbeschreibung::*rang);
// The kind a designer status text names: the longest status word it holds, so that a word that
// holds another ("BarCodeLabel" holds "BarCode" and "Label") wins over it. None: no word.
std::optional<Art> Art_nach_Statustext(std::string_view text);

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
  std::array<double, Alle_Arten.size()> anzahl{};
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
