// The designer's document without a window: each operation on a small layout, and the layout, the
// marked set and the current object it leaves.
#include "designer/designer_dokument.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

#include "layoutfile/layout_format.h"
#include "layoutfile/layout_sichern.h"

namespace {

using namespace designer_dokument;
namespace el = etikettenlayout;

// Gives each object the same size, 30 by 5, so a different size in an expected text comes from a
// resize or from the template of a newly created object. Frame and bar values stay unset.
el::Objekt Objekt(Art art, int index, double links, double oben, std::string inhalt) {
  el::Objekt o;
  o.art = art, o.index = index, o.links = links, o.oben = oben, o.breite = 30, o.hoehe = 5, o.inhalt = std::move(inhalt);
  return o;
}

// Data fields F1 to F3, a combination field K1 and data-path pictures P1 to P3, placed apart.
Dokument Start() {
  // Builds the layout by hand, without the document's own operations, so that the tests of those
  // operations do not rest on them.
  el::Layout l;
  // Left is ten times the index and top is the index itself, so F2 lies at 20,2. Place and content
  // together show which original object ended up at an index.
  for (int i = 1; i <= 3; ++i) l.objekte.push_back(Objekt(Art::txtFields, i, 10 * i, i, "F" + std::to_string(i)));
  l.objekte.push_back(Objekt(Art::Kombi_txtFields, 1, 50, 50, "K1"));
  // Only the top differs, at 10, 20 and 30. After restacking, 100,10 at index 3 means that P1 has
  // moved there.
  for (int i = 1; i <= 3; ++i)
    l.objekte.push_back(Objekt(Art::Img_eigene_Datenpfad, i, 100, 10 * i, "P" + std::to_string(i)));
  // The layout keeps its counts apart from the object list, so they have to be set here to agree
  // with the objects pushed above.
  l.anzahl[el::Artnummer(Art::txtFields)] = 3;
  l.anzahl[el::Artnummer(Art::Kombi_txtFields)] = 1;
  l.anzahl[el::Artnummer(Art::Img_eigene_Datenpfad)] = 3;
  return Dokument(std::move(l));
}

// Joins the kind's table name and the index, as in txtFields1. The same form serves objects, marks
// and the current object.
std::string Name(Verweis v) { return std::string(el::Beschreibung(v.art).name) + std::to_string(v.index); }

// The document in one line: every object (name, place, size, content), the counts, the marked
// objects and the current one.
std::string Zustand(const Dokument& d) {
  // An unset place or size prints as -1 and an unset content as nothing, so an empty object reads
  // @-1,-1/-1x-1=. A real value of -1 would look the same.
  std::ostringstream s;
  // Objects are printed in the order they are stored, so the expected texts also check where an
  // operation inserts a new one: txtFields4 has to come before Kombi_txtFields1.
  for (const auto& o : d.Layout().objekte)
    s << Name({o.art, o.index}) << "@" << o.links.value_or(-1) << "," << o.oben.value_or(-1) << "/"
      << o.breite.value_or(-1) << "x" << o.hoehe.value_or(-1) << "=" << o.inhalt.value_or("") << " ";
  s << "|";
  // Kinds with a count of zero are left out, so a kind that has been emptied disappears from this
  // part altogether.
  for (Art art : el::Alle_Arten)
    if (d.Anzahl(art)) s << " " << el::Beschreibung(art).name << ":" << d.Anzahl(art);
  s << " | M";
  // The marks come in the order of the set, sorted by kind and index, not in the order in which
  // they were made.
  for (Verweis v : d.Markiert()) s << " " << Name(v);
  s << " | A " << (d.Aktuell() ? Name(*d.Aktuell()) : "-");
  return s.str();
}

// Ends with a space, so that a further object or the counts can be appended directly. It fits only
// cases where the seven starting objects stay unchanged and nothing is inserted between them.
const std::string kStart =
    "txtFields1@10,1/30x5=F1 txtFields2@20,2/30x5=F2 txtFields3@30,3/30x5=F3 Kombi_txtFields1@50,50/30x5=K1 "
    "Img_eigene_Datenpfad1@100,10/30x5=P1 Img_eigene_Datenpfad2@100,20/30x5=P2 Img_eigene_Datenpfad3@100,30/30x5=P3 ";
// Starts with the bar that ends the object list and has no trailing space, so each case adds its
// own further counts and the marks.
const std::string kZaehler = "| txtFields:3 Kombi_txtFields:1 Img_eigene_Datenpfad:3";

// These name a kind and an index, not a particular object. Once F1 is deleted and the gap closed,
// F1 refers to whichever object took index 1.
constexpr Verweis F1{Art::txtFields, 1}, F2{Art::txtFields, 2}, F3{Art::txtFields, 3};
constexpr Verweis K1{Art::Kombi_txtFields, 1};
constexpr Verweis P1{Art::Img_eigene_Datenpfad, 1}, P3{Art::Img_eigene_Datenpfad, 3};

TEST(Dokument, OperationenAufDemModell) {
  struct Fall {
    const char* was;
    // Returns nothing, so a case can also hold its own checks on return values, next to the state
    // compared afterwards.
    std::function<void(Dokument&)> tun;
    std::string erwartet;
  };
  // Each expected text holds the whole state, so a case also fails when an operation touches an
  // object, a count or a mark it should have left alone.
  const Fall faelle[] = {
      {"nothing", [](Dokument&) {}, kStart + kZaehler + " | M | A -"},
      {"create a fixed-text barcode at its template's size, current",
       [](Dokument& d) { d.Anlegen(Art::lbl_picBarCode, 5, 6, "CODE"); },
       kStart + "lbl_picBarCode1@5,6/60x15=CODE " + kZaehler + " lbl_picBarCode:1 | M | A lbl_picBarCode1"},
      {"create a data field as the kind's next index",
       [](Dokument& d) { d.Anlegen(Art::txtFields, 1, 2); },
       "txtFields1@10,1/30x5=F1 txtFields2@20,2/30x5=F2 txtFields3@30,3/30x5=F3 txtFields4@1,2/30x5= "
       "Kombi_txtFields1@50,50/30x5=K1 Img_eigene_Datenpfad1@100,10/30x5=P1 Img_eigene_Datenpfad2@100,20/30x5=P2 "
       "Img_eigene_Datenpfad3@100,30/30x5=P3 | txtFields:4 Kombi_txtFields:1 Img_eigene_Datenpfad:3 | M | A txtFields4"},
      {"mark two, unmark one, mark a missing one",
       [](Dokument& d) {
         // The second argument false takes a mark away, so of the two marks only K1 is left.
         d.Markieren(F1), d.Markieren(K1), d.Markieren(F1, false);
         // Only indexes 1 to 3 exist, so marking index 9 reports false and leaves no entry in the
         // marked set.
         EXPECT_FALSE(d.Markieren({Art::txtFields, 9}));
       },
       kStart + kZaehler + " | M Kombi_txtFields1 | A -"},
      {"an array grows at its end: an empty object, the count raised; one already there stays as it is",
       [](Dokument& d) {
         // Index 2 is taken in although there is no index 1. The count becomes 2 with a single
         // object in the list, so a count is the highest index and not the number of objects.
         EXPECT_TRUE(d.Aufnehmen({Art::picBarCode, 2}));
         // Reports true for an object that is already there, yet keeps its place, size and
         // content: F2 stays at 20,2 in the expected text.
         EXPECT_TRUE(d.Aufnehmen(F2));
         // Indexes start at 1, so 0 is refused and raises no count.
         EXPECT_FALSE(d.Aufnehmen({Art::picBarCode, 0}));
         // An object without place or size can be marked like any other. Taking it in did not make
         // it current, unlike creating one.
         d.Markieren({Art::picBarCode, 2});
       },
       kStart + "picBarCode2@-1,-1/-1x-1= " + kZaehler + " picBarCode:2 | M picBarCode2 | A -"},
      {"a kind emptied: its objects, marks and currentness go, the others stay",
       [](Dokument& d) { d.Markieren(F1), d.Markieren(K1), d.Aktuell_setzen(F2), d.Art_leeren(Art::txtFields); },
       "Kombi_txtFields1@50,50/30x5=K1 Img_eigene_Datenpfad1@100,10/30x5=P1 Img_eigene_Datenpfad2@100,20/30x5=P2 "
       "Img_eigene_Datenpfad3@100,30/30x5=P3 | Kombi_txtFields:1 Img_eigene_Datenpfad:3 | M Kombi_txtFields1 | A -"},
      {"move the marked objects",
       [](Dokument& d) { d.Markieren(F2), d.Markieren(P3), d.Aktuell_setzen(F1), d.Verschieben(1, -2); },
       "txtFields1@10,1/30x5=F1 txtFields2@21,0/30x5=F2 txtFields3@30,3/30x5=F3 Kombi_txtFields1@50,50/30x5=K1 "
       "Img_eigene_Datenpfad1@100,10/30x5=P1 Img_eigene_Datenpfad2@100,20/30x5=P2 Img_eigene_Datenpfad3@101,28/30x5=P3 " +
           kZaehler + " | M txtFields2 Img_eigene_Datenpfad3 | A txtFields1"},
      {"move the current object when none is marked",
       [](Dokument& d) { d.Aktuell_setzen(K1), d.Verschieben(-10, 5); },
       "txtFields1@10,1/30x5=F1 txtFields2@20,2/30x5=F2 txtFields3@30,3/30x5=F3 Kombi_txtFields1@40,55/30x5=K1 "
       "Img_eigene_Datenpfad1@100,10/30x5=P1 Img_eigene_Datenpfad2@100,20/30x5=P2 Img_eigene_Datenpfad3@100,30/30x5=P3 " +
           kZaehler + " | M | A Kombi_txtFields1"},
      {"resize; a negative size is refused",
       [](Dokument& d) { d.Groesse_setzen(F3, 44, 7); EXPECT_FALSE(d.Groesse_setzen(F1, -1, 7)); },
       "txtFields1@10,1/30x5=F1 txtFields2@20,2/30x5=F2 txtFields3@30,3/44x7=F3 Kombi_txtFields1@50,50/30x5=K1 "
       "Img_eigene_Datenpfad1@100,10/30x5=P1 Img_eigene_Datenpfad2@100,20/30x5=P2 Img_eigene_Datenpfad3@100,30/30x5=P3 " +
           kZaehler + " | M | A -"},
      {"delete the marked: the kind's last object closes the gap, keeping its mark and currentness",
       [](Dokument& d) {
         // F1 leaves a gap that F3, the last of its kind, fills. F3 becomes txtFields1, keeps its
         // place 30,3 and stays current under the new index. K1 has no successor, so its kind
         // drops out of the counts.
         d.Markieren(F1), d.Markieren(K1), d.Aktuell_setzen(F3);
         // The result names the objects by their indexes before the deletion. F1 is in the list
         // although an object txtFields1 exists again afterwards.
         EXPECT_EQ(d.Markierte_loeschen(), (std::vector<Verweis>{F1, K1}));
       },
       "txtFields1@30,3/30x5=F3 txtFields2@20,2/30x5=F2 Img_eigene_Datenpfad1@100,10/30x5=P1 "
       "Img_eigene_Datenpfad2@100,20/30x5=P2 Img_eigene_Datenpfad3@100,30/30x5=P3 | txtFields:2 "
       "Img_eigene_Datenpfad:3 | M | A txtFields1"},
      {"delete two marked of one kind, the last among them",
       [](Dokument& d) { d.Markieren(F1), d.Markieren(F3), d.Markierte_loeschen(); },
       "txtFields1@20,2/30x5=F2 Kombi_txtFields1@50,50/30x5=K1 Img_eigene_Datenpfad1@100,10/30x5=P1 "
       "Img_eigene_Datenpfad2@100,20/30x5=P2 Img_eigene_Datenpfad3@100,30/30x5=P3 | txtFields:1 Kombi_txtFields:1 "
       "Img_eigene_Datenpfad:3 | M | A -"},
      {"duplicate: copies as next indexes, moved, marked instead of their originals",
       [](Dokument& d) { d.Markieren(F2), d.Markieren(K1), d.Duplizieren(7); },
       "txtFields1@10,1/30x5=F1 txtFields2@20,2/30x5=F2 txtFields3@30,3/30x5=F3 txtFields4@27,9/30x5=F2 "
       "Kombi_txtFields1@50,50/30x5=K1 Kombi_txtFields2@57,57/30x5=K1 Img_eigene_Datenpfad1@100,10/30x5=P1 "
       "Img_eigene_Datenpfad2@100,20/30x5=P2 Img_eigene_Datenpfad3@100,30/30x5=P3 | txtFields:4 Kombi_txtFields:2 "
       "Img_eigene_Datenpfad:3 | M txtFields4 Kombi_txtFields2 | A -"},
      {"copy and paste twice",
       [](Dokument& d) {
         // The argument of Kopieren is the offset for the pasted objects, and the result is the
         // number of objects copied.
         d.Markieren(P1);
         EXPECT_EQ(d.Kopieren(2), 1);
         // Both copies land at 102,12, that is 100+2 and 10+2: the offset counts from the original
         // and does not grow with each paste. Each paste moves the mark to its own copy, so only
         // index 5 is marked at the end.
         d.Einfuegen(), d.Einfuegen();
       },
       kStart + "Img_eigene_Datenpfad4@102,12/30x5=P1 Img_eigene_Datenpfad5@102,12/30x5=P1 | txtFields:3 "
                "Kombi_txtFields:1 Img_eigene_Datenpfad:5 | M Img_eigene_Datenpfad5 | A -"},
      {"restack: the bottom picture to the top, the others close up",
       [](Dokument& d) { d.Aktuell_setzen(P1); EXPECT_TRUE(d.Stapelplatz(P1, +1, true)); },
       "txtFields1@10,1/30x5=F1 txtFields2@20,2/30x5=F2 txtFields3@30,3/30x5=F3 Kombi_txtFields1@50,50/30x5=K1 "
       "Img_eigene_Datenpfad1@100,20/30x5=P2 Img_eigene_Datenpfad2@100,30/30x5=P3 Img_eigene_Datenpfad3@100,10/30x5=P1 " +
           kZaehler + " | M | A Img_eigene_Datenpfad3"},
      {"restack: one place down; none below the bottom; not for data fields",
       [](Dokument& d) {
         // Within a kind the index is the stacking place, with 1 at the bottom. P3 changes places
         // with index 2, so index 2 then holds content P3 and index 3 holds P2.
         EXPECT_TRUE(d.Stapelplatz(P3, -1, false));
         // Index 1 has nothing below it, so the call reports false and changes nothing.
         EXPECT_FALSE(d.Stapelplatz(P1, -1, false));
         EXPECT_FALSE(d.Stapelplatz(F2, +1, false));
       },
       "txtFields1@10,1/30x5=F1 txtFields2@20,2/30x5=F2 txtFields3@30,3/30x5=F3 Kombi_txtFields1@50,50/30x5=K1 "
       "Img_eigene_Datenpfad1@100,10/30x5=P1 Img_eigene_Datenpfad2@100,30/30x5=P3 Img_eigene_Datenpfad3@100,20/30x5=P2 " +
           kZaehler + " | M | A -"},
      {"stacking tags: retagged, and only where the content records them",
       [](Dokument& d) {
         // The second call on K1 replaces the tag of the first, so the content ends in ##ZORDER0
         // alone and not in two tags.
         d.Stapeln(K1, 1), d.Stapeln(K1, 0), d.Stapeln(P1, 1);
         // Data fields do not record a stacking tag in their content, so the call is refused and
         // F1 keeps its text.
         EXPECT_FALSE(d.Stapeln(F1, 1));
       },
       "txtFields1@10,1/30x5=F1 txtFields2@20,2/30x5=F2 txtFields3@30,3/30x5=F3 Kombi_txtFields1@50,50/30x5=K1##ZORDER0 "
       "Img_eigene_Datenpfad1@100,10/30x5=P1##ZORDER1 Img_eigene_Datenpfad2@100,20/30x5=P2 "
       "Img_eigene_Datenpfad3@100,30/30x5=P3 " + kZaehler + " | M | A -"},
  };
  for (const Fall& f : faelle) {
    // A new document for each case, so marks, copied objects and the current object of one case
    // cannot reach the next.
    Dokument d = Start();
    f.tun(d);
    EXPECT_EQ(Zustand(d), f.erwartet) << f.was;
  }
}

// ---- what a save writes ----

// The saved layout in one line: each object with its place, size, content, frame and bar values,
// then the counts.
std::string Gesichert(const el::Layout& l) {
  // Takes a layout and not a document, so it serves both the save state and the layout read back
  // from a file. Marks and the current object are no part of a layout and do not appear.
  std::ostringstream s;
  for (const auto& o : l.objekte) {
    s << Name({o.art, o.index}) << "@" << o.links.value_or(-1) << "," << o.oben.value_or(-1) << "/"
      << o.breite.value_or(-1) << "x" << o.hoehe.value_or(-1) << "=" << o.inhalt.value_or("");
    // Printed only when set, so a frame that was left out differs from one written with a value.
    if (o.rahmen) s << " R" << *o.rahmen;
    // The bar height decides whether the group is printed at all. A barcode with height 40, narrow
    // width 2 and position 40 shows S40/2/40.
    if (o.strichhoehe) s << " S" << *o.strichhoehe << "/" << o.strichbreite.value_or("") << "/" << o.bildlauf.value_or("");
    s << " ";
  }
  s << "|";
  // Reads the count array and not the object list, so a count shows even when none of its objects
  // was saved, as with Img_eigene:1.
  for (Art art : el::Alle_Arten)
    if (l.anzahl[el::Artnummer(art)]) s << " " << el::Beschreibung(art).name << ":" << l.anzahl[el::Artnummer(art)];
  return s.str();
}

// The start above with a framed data barcode B1 and an own picture G1, as their elements report them.
Dokument Mit_Barcode_und_Bild() {
  Dokument d = Start();
  el::Objekt b = Objekt(Art::picBarCode, 1, 5, 60, "ID");
  // The frame gives the save something to write or to leave out, depending on the format.
  b.rahmen = 1;
  el::Objekt g = Objekt(Art::Img_eigene, 1, 0, 0, "logo.bmp");
  // The document has no barcode yet, so taking over this one adds it and raises its kind's count
  // to 1. The same goes for the picture below.
  EXPECT_TRUE(d.Uebernehmen(b));
  EXPECT_TRUE(d.Uebernehmen(g));
  return d;
}

// Builds what the caller hands to a save: the counts, whether frames are written, and the bar
// values.
Sicherungsvorgaben Vorgaben(const Dokument& d, bool rahmen) {
  Sicherungsvorgaben v;
  // The save writes objects only up to these counts. A count left at zero would drop the whole
  // kind, so all kinds are filled in from the document.
  for (Art art : el::Alle_Arten) v.anzahl[el::Artnummer(art)] = d.Anzahl(art);
  v.rahmen = rahmen;
  // Given bar values take precedence over the document's own, which is why the barcodes in the
  // tests using this helper show S40/2/40.
  v.strichhoehe = "40", v.strichbreite = "2", v.bildlauf = "40";
  return v;
}

TEST(Dokument, OperationenDannSichern) {
  const std::string P = "Img_eigene_Datenpfad";
  struct Fall {
    const char* was;
    std::function<void(Dokument&)> tun;
    bool rahmen;  // the card format
    std::string erwartet;
  };
  const Fall faelle[] = {
      {"unchanged, outside the card format: no frames, no own pictures, their count stays", [](Dokument&) {}, false,
       kStart + "picBarCode1@5,60/30x5=ID S40/2/40 " + kZaehler + " picBarCode:1 Img_eigene:1"},
      {"the card format writes frames", [](Dokument&) {}, true,
       kStart + "picBarCode1@5,60/30x5=ID R1 S40/2/40 " + kZaehler + " picBarCode:1 Img_eigene:1"},
      {"create, mark, move, resize",
       [](Dokument& d) {
         // If creating fails, the ASSERT leaves only this lambda. The comparison of the saved
         // layout after it still runs.
         const auto neu = d.Anlegen(Art::Lbl_txtfields, 3, 4, "Name:");
         ASSERT_TRUE(neu);
         // Both marked objects move by 1,1: the new label from 3,4 to 4,5 and F1 from 10,1 to
         // 11,2.
         d.Markieren(*neu), d.Markieren(F1), d.Verschieben(1, 1);
         // Resizing keeps the place reached by the move, so F1 is saved as 11,2/40x6.
         d.Groesse_setzen(F1, 40, 6);
       },
       false,
       "txtFields1@11,2/40x6=F1 txtFields2@20,2/30x5=F2 txtFields3@30,3/30x5=F3 Lbl_txtfields1@4,5/30x5=Name: " +
           kStart.substr(kStart.find("Kombi")) +
           "picBarCode1@5,60/30x5=ID S40/2/40 | txtFields:3 Lbl_txtfields:1 Kombi_txtFields:1 "
           "Img_eigene_Datenpfad:3 picBarCode:1 Img_eigene:1"},
      {"duplicate, then delete the marked copies again",
       [](Dokument& d) {
         d.Markieren(F2), d.Markieren({Art::picBarCode, 1});
         // Duplicating leaves the copies marked and not the originals, so the deletion that
         // follows removes just the two copies, and the expected text is that of the unchanged
         // document.
         EXPECT_EQ(d.Duplizieren(7).size(), 2u);
         d.Markierte_loeschen();
       },
       false, kStart + "picBarCode1@5,60/30x5=ID S40/2/40 " + kZaehler + " picBarCode:1 Img_eigene:1"},
      {"copy and paste, then restack the pasted picture to the bottom",
       [](Dokument& d) {
         d.Markieren(P3);
         // With an offset of 0 the copy lies exactly on its original, so P3 appears twice at
         // 100,30.
         d.Kopieren(0);
         d.Einfuegen();
         // The pasted picture has index 4 and goes down to 1. The three others each move up one
         // index, so the original P3 ends at index 4.
         EXPECT_TRUE(d.Stapelplatz({Art::Img_eigene_Datenpfad, 4}, -1, true));
       },
       false,
       kStart.substr(0, kStart.find(P + "1")) + P + "1@100,30/30x5=P3 " + P + "2@100,10/30x5=P1 " + P +
           "3@100,20/30x5=P2 " + P + "4@100,30/30x5=P3 picBarCode1@5,60/30x5=ID S40/2/40 | txtFields:3 "
           "Kombi_txtFields:1 Img_eigene_Datenpfad:4 picBarCode:1 Img_eigene:1"},
      {"an element gone: its object goes, no other is renamed, the count drops to the highest left",
       [](Dokument& d) {
         d.Markieren(F3), d.Aktuell_setzen(F3);
         // Unlike deleting the marked objects, Entfernen does not fill the gap with the last
         // object. F3 had the highest index, so the count falls from 3 to 2.
         EXPECT_TRUE(d.Entfernen(F3));
         // The object is already gone, so a second removal reports false.
         EXPECT_FALSE(d.Entfernen(F3));
         EXPECT_FALSE(d.Ist_markiert(F3));
         EXPECT_FALSE(d.Aktuell());
       },
       false,
       "txtFields1@10,1/30x5=F1 txtFields2@20,2/30x5=F2 " + kStart.substr(kStart.find("Kombi")) +
           "picBarCode1@5,60/30x5=ID S40/2/40 | txtFields:2 Kombi_txtFields:1 Img_eigene_Datenpfad:3 picBarCode:1 "
           "Img_eigene:1"},
      {"values taken from an element; an index outside 1 to 32767 is refused",
       [](Dokument& d) {
         el::Objekt k = Objekt(Art::Kombi_txtFields, 1, 51, 52, "<<Name>>");
         // K1 exists, so its values are replaced: the place becomes 51,52 and the content
         // <<Name>>, while the count stays 1.
         EXPECT_TRUE(d.Uebernehmen(k));
         // The object keeps its valid values and only the index changes, so the refusal can come
         // from the index alone. The expected text shows that K1 kept the values taken before.
         k.index = 0;
         EXPECT_FALSE(d.Uebernehmen(k));
       },
       false,
       "txtFields1@10,1/30x5=F1 txtFields2@20,2/30x5=F2 txtFields3@30,3/30x5=F3 Kombi_txtFields1@51,52/30x5=<<Name>> " +
           kStart.substr(kStart.find(P + "1")) + "picBarCode1@5,60/30x5=ID S40/2/40 " + kZaehler +
           " picBarCode:1 Img_eigene:1"},
  };
  for (const Fall& f : faelle) {
    Dokument d = Mit_Barcode_und_Bild();
    f.tun(d);
    // The marks and the current object left by a case do not show here; only what reaches the
    // saved layout is compared.
    EXPECT_EQ(Gesichert(d.Sicherungsstand(Vorgaben(d, f.rahmen))), f.erwartet) << f.was;
  }

  // The designer counts fewer objects of a kind than its array holds (one still being made): the
  // save writes up to the count.
  Dokument d = Mit_Barcode_und_Bild();
  Sicherungsvorgaben v = Vorgaben(d, false);
  // The document still holds F1 to F3, so the smaller count alone has to keep F3 out of the save.
  v.anzahl[el::Artnummer(Art::txtFields)] = 2;
  const el::Layout l = d.Sicherungsstand(v);
  EXPECT_EQ(l.anzahl[el::Artnummer(Art::txtFields)], 2);
  EXPECT_FALSE(l.objekt(Art::txtFields, 3));

  // The save state through the layout file and back, as the designer's save and open take it.
  char ordner[MAX_PATH] = {};
  // GetTempPathA returns 0 on failure. The path it delivers ends in a backslash, so the file name
  // can be appended directly.
  ASSERT_GT(GetTempPathA(MAX_PATH, ordner), 0u);
  const std::string pfad = std::string(ordner) + "dokument_sichern.lay";
  // Removes what an earlier run may have left, so the layout read back comes from this save. That
  // there may be no such file does not matter, so the result is ignored.
  DeleteFileA(pfad.c_str());
  Dokument e = Mit_Barcode_und_Bild();
  e.Markieren(K1);
  // Puts a second combination field at 53,53 into the save, so the file also carries an object the
  // document made itself.
  e.Duplizieren(3);
  // Frames are switched on here, so the frame of the barcode takes part in the round trip as well.
  el::Layout gesichert = e.Sicherungsstand(Vorgaben(e, true));
  // The layout is read back by this name, so it has to match the one passed to Layout_laden.
  gesichert.name = "Karte";
  gesichert.format = "Pellano";
  layoutdatei::Sicherung s;
  // Only a pointer is stored, so the layout has to live until the save has run.
  s.layout = &gesichert;
  ASSERT_TRUE(layoutdatei::Layout_sichern(pfad, s));
  const el::Layout geladen = layoutdatei::Layout_laden(pfad, "Karte");
  gesichert.anzahl[el::Artnummer(Art::Img_eigene)] = 0;  // the file keeps no own pictures, not even their count
  EXPECT_EQ(Gesichert(geladen), Gesichert(gesichert));
  DeleteFileA(pfad.c_str());
}

// The operations the designer's handlers call before their elements show the result: creating at
// a size of the designer's own, taking the marked objects along behind a dragged one, duplicating
// with each original named beside its copy.
TEST(Dokument, OperationenDerHandler) {
  struct Fall {
    const char* was;
    std::function<void(Dokument&)> tun;
    std::string erwartet;
  };
  const std::string P = "Img_eigene_Datenpfad";
  const Fall faelle[] = {
      {"create at a size given; a size left out is the template's",
       [](Dokument& d) {
         // The result names the new object: three data fields exist, so it gets index 4. Width and
         // height come from the last two arguments.
         EXPECT_EQ(d.Anlegen(Art::txtFields, 1, 2, "", 15.5, 4.25), (Verweis{Art::txtFields, 4}));
         // Only the width is given, so the height of 15 comes from the barcode template. As the
         // last object created, it is also the current one.
         EXPECT_EQ(d.Anlegen(Art::picBarCode, 3, 4, "", 12), (Verweis{Art::picBarCode, 1}));
       },
       "txtFields1@10,1/30x5=F1 txtFields2@20,2/30x5=F2 txtFields3@30,3/30x5=F3 txtFields4@1,2/15.5x4.25= " +
           kStart.substr(kStart.find("Kombi")) +
           "picBarCode1@3,4/12x15= | txtFields:4 Kombi_txtFields:1 Img_eigene_Datenpfad:3 picBarCode:1 | M | A "
           "picBarCode1"},
      {"the marked objects follow a dragged one that is marked too; the dragged one stays",
       [](Dokument& d) {
         d.Markieren(F1), d.Markieren(F3), d.Markieren(P3);
         // F3 is dragged and therefore neither moved nor listed. F1 goes from 10,1 to 12,0 and P3
         // from 100,30 to 102,29, and the result names exactly the objects moved.
         EXPECT_EQ(d.Mitziehen(F3, 2, -1), (std::vector<Verweis>{F1, P3}));
       },
       "txtFields1@12,0/30x5=F1 txtFields2@20,2/30x5=F2 txtFields3@30,3/30x5=F3 Kombi_txtFields1@50,50/30x5=K1 " + P +
           "1@100,10/30x5=P1 " + P + "2@100,20/30x5=P2 " + P + "3@102,29/30x5=P3 " + kZaehler +
           " | M txtFields1 txtFields3 Img_eigene_Datenpfad3 | A -"},
      {"no dragged object: every marked one goes; the current one does not stand in for none marked",
       [](Dokument& d) {
         d.Aktuell_setzen(F2);
         // F2 is current but not marked, so nothing moves. Verschieben differs here, since it
         // falls back on the current object when none is marked.
         EXPECT_TRUE(d.Mitziehen(std::nullopt, 5, 5).empty());
         d.Markieren(K1);
         // Without a dragged object nothing is held back: K1 goes from 50,50 to 45,51, while the
         // current F2 stays at 20,2.
         EXPECT_EQ(d.Mitziehen(std::nullopt, -5, 1), (std::vector<Verweis>{K1}));
       },
       "txtFields1@10,1/30x5=F1 txtFields2@20,2/30x5=F2 txtFields3@30,3/30x5=F3 Kombi_txtFields1@45,51/30x5=K1 " + P +
           "1@100,10/30x5=P1 " + P + "2@100,20/30x5=P2 " + P + "3@100,30/30x5=P3 " + kZaehler +
           " | M Kombi_txtFields1 | A txtFields2"},
      {"a place set on one axis or both; a missing object is refused",
       [](Dokument& d) {
         // An axis without a value keeps its old one, so F2 changes to 7.5 on the left and stays
         // at 2 from the top.
         EXPECT_TRUE(d.Platz_setzen(F2, 7.5, std::nullopt));
         EXPECT_TRUE(d.Platz_setzen(K1, std::nullopt, 0.5));
         EXPECT_TRUE(d.Platz_setzen(P1, 1, 2));
         EXPECT_FALSE(d.Platz_setzen({Art::txtFields, 4}, 1, 1));
       },
       "txtFields1@10,1/30x5=F1 txtFields2@7.5,2/30x5=F2 txtFields3@30,3/30x5=F3 Kombi_txtFields1@50,0.5/30x5=K1 " +
           P + "1@1,2/30x5=P1 " + P + "2@100,20/30x5=P2 " + P + "3@100,30/30x5=P3 " + kZaehler + " | M | A -"},
      {"duplicates name each original beside its copy",
       [](Dokument& d) {
         // Marked deliberately out of order: the copies get their indexes in the order of the
         // marked set, not in that of these calls.
         d.Markieren(F3), d.Markieren(P1), d.Markieren(F1);
         using Paar = std::pair<Verweis, Verweis>;
         // In each pair the original comes first and its copy second. F1 comes before F3 in the
         // set, so F1 is copied to index 4 and F3 to index 5.
         EXPECT_EQ(d.Duplikate(1), (std::vector<Paar>{{F1, {Art::txtFields, 4}}, {F3, {Art::txtFields, 5}},
                                                      {P1, {Art::Img_eigene_Datenpfad, 4}}}));
       },
       "txtFields1@10,1/30x5=F1 txtFields2@20,2/30x5=F2 txtFields3@30,3/30x5=F3 txtFields4@11,2/30x5=F1 "
       "txtFields5@31,4/30x5=F3 Kombi_txtFields1@50,50/30x5=K1 " + P + "1@100,10/30x5=P1 " + P +
           "2@100,20/30x5=P2 " + P + "3@100,30/30x5=P3 " + P +
           "4@101,11/30x5=P1 | txtFields:5 Kombi_txtFields:1 Img_eigene_Datenpfad:4 | M txtFields4 txtFields5 "
           "Img_eigene_Datenpfad4 | A -"},
  };
  for (const Fall& f : faelle) {
    Dokument d = Start();
    f.tun(d);
    EXPECT_EQ(Zustand(d), f.erwartet) << f.was;
  }
}

// The layout-level values as the document holds them, and which of them a save writes for a
// format: the custom size and sheet only for the two custom formats, the top offset only for the
// A4 card format; the rest always. Checked in the save state and in the file read back.
TEST(Dokument, LayoutwerteJeFormatSichern) {
  struct Fall {
    const char* format;
    // Only a4 is handed to the save, by way of Vorgaben. The other flag just selects the expected
    // text, so the document itself has to recognise the custom formats from the format name.
    bool benutzerdefiniert, a4;
  };
  const Fall faelle[] = {
      {"10,5* 7,40 cm (Hochformat)", false, false},
      {"Benutzerdefiniert", true, false},
      {"Benutzerdefiniert (Querformat)", true, false},
      {"Pellano 1", false, true},
      {"9,0*10,5 cm (ELTRON)", false, false},
  };
  char ordner[MAX_PATH] = {};
  ASSERT_GT(GetTempPathA(MAX_PATH, ordner), 0u);
  const std::string pfad = std::string(ordner) + "dokument_layoutwerte.lay";
  using L = el::Layout;
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.format);
    Dokument d = Mit_Barcode_und_Bild();
    // Wert takes a pointer to a member of the layout and gives access to that value in the
    // document, so it can be assigned directly.
    d.Wert(&L::name) = "Ebene";
    d.Wert(&L::format) = f.format;
    // The custom size, the sheet and the top offset are set for every format, including those that
    // must not save them. An empty value in the save then shows that it was left out and not
    // merely never set.
    d.Wert(&L::benutzerdef_X) = "50";
    d.Wert(&L::benutzerdef_Y) = "30";
    d.Wert(&L::benutzerdef_zeilen) = "4";
    d.Wert(&L::benutzerdef_spalten) = "2";
    d.Wert(&L::spezial_oben_Faktor) = "-110";
    d.Wert(&L::druck_als_text) = "1";
    d.Wert(&L::schriftart) = "Arial";
    d.Wert(&L::einzug_oben) = 3;
    // Held as a number in the document but saved as the text max_medikationen, so 4 is expected as
    // "4".
    d.Medikationen() = 4;

    const el::Layout l = d.Sicherungsstand(Vorgaben(d, f.a4));
    // Four values joined by three bars: outside the custom formats all four are empty, which
    // leaves "|||".
    const std::string eigen = f.benutzerdefiniert ? "50|30|4|2" : "|||";
    const std::string versatz = f.a4 ? "-110" : "";
    // Joins the layout-level values into one text in a fixed order. The cast makes einzug_oben
    // print as a plain 3.
    auto werte = [](const el::Layout& x) {
      return x.name + "|" + x.format + "|" + x.benutzerdef_X + "|" + x.benutzerdef_Y + "|" + x.benutzerdef_zeilen + "|" +
             x.benutzerdef_spalten + "|" + x.spezial_oben_Faktor + "|" + x.max_medikationen + "|" + x.druck_als_text +
             "|" + x.schriftart + "|" + std::to_string(static_cast<int>(x.einzug_oben));
    };
    EXPECT_EQ(werte(l), "Ebene|" + std::string(f.format) + "|" + eigen + "|" + versatz + "|4|1|Arial|3");
    // The objects are saved as before: the layout-level values take nothing of them.
    const Dokument frisch = Mit_Barcode_und_Bild();
    // The comparison document has none of the layout-level values set, so a difference would mean
    // that they affect the saved objects.
    EXPECT_EQ(Gesichert(l), Gesichert(frisch.Sicherungsstand(Vorgaben(frisch, f.a4))));

    // Each format uses the same file, so the previous one is deleted first and cannot be read back
    // in place of a save that is missing.
    DeleteFileA(pfad.c_str());
    layoutdatei::Sicherung s;
    s.layout = &l;
    ASSERT_TRUE(layoutdatei::Layout_sichern(pfad, s));
    const el::Layout geladen = layoutdatei::Layout_laden(pfad, "Ebene");
    EXPECT_EQ(werte(geladen), werte(l));
    // Objects and values made afresh keep what the document held.
    const Dokument wieder(geladen);
    // A document built from the file and saved again under the same settings must give the same
    // values, the ones left empty included.
    EXPECT_EQ(werte(wieder.Sicherungsstand(Vorgaben(wieder, f.a4))), werte(l));
  }
  DeleteFileA(pfad.c_str());

  // The objects go, the layout-level values stay.
  Dokument d = Mit_Barcode_und_Bild();
  // The custom format is needed for the check on benutzerdef_X below; under another format the
  // save would leave the value 70 out.
  d.Wert(&L::format) = "Benutzerdefiniert";
  d.Wert(&L::benutzerdef_X) = "70";
  d.Medikationen() = 2;
  d.Markieren({Art::txtFields, 1});
  // Clears objects and marks together, so no mark is left pointing at an object that is gone.
  d.Objekte_verwerfen();
  const el::Layout l = d.Sicherungsstand(Vorgaben(d, false));
  EXPECT_TRUE(l.objekte.empty());
  EXPECT_FALSE(d.Objekt({Art::txtFields, 1}));
  EXPECT_TRUE(d.Markiert().empty());
  EXPECT_EQ(l.benutzerdef_X, "70");
  EXPECT_EQ(l.max_medikationen, "2");
}

// The kind of the object under the mouse, read back from the designer's status text by the kind
// words of the table: a word that holds another wins over it, whatever the order of the rows.
TEST(Dokument, ArtNachStatustext) {
  struct Fall {
    std::string text;
    std::optional<Art> art;
  };
  std::vector<Fall> faelle;
  // Each kind's own word is tried with a one-digit and a two-digit index, with the number directly
  // after the word. A kind added to the table is covered without a change here.
  for (Art art : el::Alle_Arten)
    for (int i : {1, 12})
      faelle.push_back({std::string(el::Beschreibung(art).statuswort) + std::to_string(i), art});
  // "BarCodeLabel 3" also contains BarCode and Label but must give the fixed-text barcode. The
  // last three texts hold no kind word, the empty one included, and must give no kind.
  const Fall weitere[] = {
      {"BarCodeLabel 3", Art::lbl_picBarCode},
      {"BarCode 3", Art::picBarCode},
      {"Label 3", Art::Lbl_txtfields},
      {"Eigene_Grafik_Datenpfad  1", Art::Img_eigene_Datenpfad},
      {"Eigene Grafik  1", Art::Img_eigene},
      {"", std::nullopt},
      {"dupliziere Feld: 1 von 2", std::nullopt},
      {"x", std::nullopt},
  };
  faelle.insert(faelle.end(), std::begin(weitere), std::end(weitere));
  for (const Fall& f : faelle) {
    const auto art = el::Art_nach_Statustext(f.text);
    EXPECT_EQ(art.has_value(), f.art.has_value()) << f.text;
    // Both sides are read only when both hold a kind. A mismatch is already reported by the check
    // above.
    if (art && f.art) { EXPECT_EQ(el::Artnummer(*art), el::Artnummer(*f.art)) << f.text; }
  }
}

// The bars are the document's: every barcode is saved with its bar height, narrow bar width and
// bar position, whichever kind it is, and a value given for the save stands in for the document's.
// Checked in the save state and in the file read back.
TEST(Dokument, StrichwerteSichern) {
  struct Fall {
    Striche striche;
    std::optional<std::string> hoehe_vorgabe;  // a bar height given for the save
    const char* erwartet;                      // height/width/position on each barcode
  };
  // Zero, negative and large values have to come through unchanged, so 500/-1/0 is saved as it
  // stands. In the last case only the height is given: 55 replaces 30, while width 1 and position
  // 30 still come from the document.
  const Fall faelle[] = {
      {{40, 2, 40}, std::nullopt, "40/2/40"},
      {{0, 0, 60}, std::nullopt, "0/0/60"},
      {{120, 4, 7}, std::nullopt, "120/4/7"},
      {{500, -1, 0}, std::nullopt, "500/-1/0"},
      {{30, 1, 30}, "55", "55/1/30"},
  };
  char ordner[MAX_PATH] = {};
  ASSERT_GT(GetTempPathA(MAX_PATH, ordner), 0u);
  const std::string pfad = std::string(ordner) + "dokument_striche.lay";
  const Verweis B1{Art::picBarCode, 1}, L1{Art::lbl_picBarCode, 1};
  // A missing object gives "fehlt" and an unset value "-", so a barcode that was not saved can be
  // told from one saved without bars.
  auto striche = [](const el::Layout& l, Verweis v) {
    const el::Objekt* o = l.objekt(v.art, v.index);
    if (!o) return std::string("fehlt");
    return o->strichhoehe.value_or("-") + "/" + o->strichbreite.value_or("-") + "/" + o->bildlauf.value_or("-");
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.erwartet);
    Dokument d = Mit_Barcode_und_Bild();
    // The first fixed-text barcode of this document gets index 1, which is the object L1 names.
    ASSERT_TRUE(d.Anlegen(L1.art, 1, 2, "FEST"));
    d.Strichwerte() = f.striche;
    // Filled in by hand because Vorgaben would supply all three bar values, and these would hide
    // the document's own.
    Sicherungsvorgaben v;
    // Without the counts the save would leave the barcodes out, and the checks below would find
    // "fehlt".
    for (Art art : el::Alle_Arten) v.anzahl[el::Artnummer(art)] = d.Anzahl(art);
    v.strichhoehe = f.hoehe_vorgabe;
    el::Layout l = d.Sicherungsstand(v);
    EXPECT_EQ(striche(l, B1), f.erwartet);
    EXPECT_EQ(striche(l, L1), f.erwartet);
    EXPECT_EQ(striche(l, {Art::txtFields, 1}), "-/-/-") << "only barcodes carry bars";

    // The file is read back by this name, so it is set before saving.
    l.name = "Striche";
    DeleteFileA(pfad.c_str());
    layoutdatei::Sicherung s;
    s.layout = &l;
    ASSERT_TRUE(layoutdatei::Layout_sichern(pfad, s));
    const el::Layout geladen = layoutdatei::Layout_laden(pfad, "Striche");
    EXPECT_EQ(striche(geladen, B1), f.erwartet);
    EXPECT_EQ(striche(geladen, L1), f.erwartet);
  }
  DeleteFileA(pfad.c_str());

  // The bars stay when the objects go, as the other layout-level values do.
  Dokument d = Mit_Barcode_und_Bild();
  d.Strichwerte() = {20, 3, 20};
  d.Objekte_verwerfen();
  // Read from the document directly, because after the objects are dropped no barcode is left to
  // carry the values into a save.
  EXPECT_EQ(d.Strichwerte().hoehe, 20);
  EXPECT_EQ(d.Strichwerte().breite, 3);
  EXPECT_EQ(d.Strichwerte().bildlauf, 20);
}

// Deleting the marked objects as the designer's command shows it: kind by kind in the order of the
// commands, passes over the indexes from 1 up, each gap closed by the kind's last object; own
// pictures let a marked filler survive unmarked. The steps name each gap and the last index that
// closed it, in their order.
TEST(Dokument, MarkierteDerReiheNachLoeschen) {
  using S = std::vector<Lueckenschluss>;
  const std::string P = "Img_eigene_Datenpfad";
  constexpr Verweis G1{Art::Img_eigene, 1}, G3{Art::Img_eigene, 3};
  struct Fall {
    const char* was;
    std::function<void(Dokument&)> vorher;
    // Each step holds the gap and the index of the object that closed it. Both are the same when
    // the deleted object was itself the last of its kind, as in {K1, 1}.
    S schritte;
    std::string erwartet;
  };
  // In the second case F3 fills the gap at index 1 and brings its mark along. The next pass
  // deletes it there and F2 moves up from index 2, which gives {F1, 3} and then {F1, 2}. F2 was
  // current and stays so as txtFields1.
  const Fall faelle[] = {
      {"nothing marked", [](Dokument&) {}, S{}, kStart + kZaehler + " | M | A -"},
      {"a marked filler is found again in the next pass; other kinds after, in the command order",
       [](Dokument& d) { d.Markieren(P3), d.Markieren(F3), d.Markieren(F1), d.Markieren(K1), d.Aktuell_setzen(F2); },
       S{{F1, 3}, {F1, 2}, {K1, 1}, {P3, 3}},
       "txtFields1@20,2/30x5=F2 " + P + "1@100,10/30x5=P1 " + P + "2@100,20/30x5=P2 | txtFields:1 " + P +
           ":2 | M | A txtFields1"},
      {"the gaps close from the lowest index up, each by the last object of the moment",
       [](Dokument& d) {
         // The new field gets index 4 and becomes current. It closes the gap at 1, so three fields
         // are left and index 3 closes the gap at 2. The current object follows F4 to index 1.
         d.Anlegen(Art::txtFields, 40, 4, "F4");
         d.Markieren(F1), d.Markieren(F2);
       },
       S{{F1, 4}, {F2, 3}},
       "txtFields1@40,4/30x5=F4 txtFields2@30,3/30x5=F3 " + kStart.substr(kStart.find("Kombi")) +
           "| txtFields:2 Kombi_txtFields:1 " + P + ":3 | M | A txtFields1"},
      {"own pictures: the marked last one fills the gap unmarked and stays",
       [](Dokument& d) {
         // Created at 0,0 without a size, the three pictures take the 20 by 20 of their template,
         // and the last one is current.
         for (const char* g : {"G1", "G2", "G3"}) d.Anlegen(Art::Img_eigene, 0, 0, g);
         // G3 loses its mark when it moves to index 1, so no further pass deletes it: one step,
         // and a count of 2. A marked data field in the same position would be deleted as well.
         d.Markieren(G1), d.Markieren(G3);
       },
       S{{G1, 3}},
       kStart + "Img_eigene1@0,0/20x20=G3 Img_eigene2@0,0/20x20=G2 " + kZaehler + " Img_eigene:2 | M | A Img_eigene1"},
  };
  for (const Fall& f : faelle) {
    Dokument d = Start();
    f.vorher(d);
    // The deletion runs inside this check, so the state compared below is the one after it.
    EXPECT_EQ(d.Markierte_der_Reihe_nach_loeschen(), f.schritte) << f.was;
    EXPECT_EQ(Zustand(d), f.erwartet) << f.was;
  }
}

// Restacking as the designer's elements show it: the values pass between the indexes, the marks,
// frames and the current object stay where they were; the exchanged pairs in their order.
TEST(Dokument, StapelplaetzeTauschen) {
  using Paare = std::vector<std::pair<int, int>>;
  const std::string P = "Img_eigene_Datenpfad";
  const std::string vorn = kStart.substr(0, kStart.find(P + "1"));
  struct Fall {
    const char* was;
    Verweis v;
    // Plus 1 goes up and minus 1 goes down; other step widths exchange nothing. With ganz set, the
    // picture goes on to the end of the stack.
    int schritt;
    bool ganz;
    Paare paare;
    std::string bilder;  // the data-path pictures 1 to 3 afterwards
  };
  // In each pair the index the picture leaves comes first. From the bottom to the top, 1 and 2 are
  // exchanged and then 2 and 3, so the contents P1 P2 P3 become P2 P1 P3 and then P2 P3 P1.
  const Fall faelle[] = {
      {"the bottom one to the top", P1, +1, true, Paare{{1, 2}, {2, 3}}, "P2 P3 P1"},
      {"the top one to the bottom", P3, -1, true, Paare{{3, 2}, {2, 1}}, "P3 P1 P2"},
      {"one place up", P1, +1, false, Paare{{1, 2}}, "P2 P1 P3"},
      {"one place down", P3, -1, false, Paare{{3, 2}}, "P1 P3 P2"},
      {"none above the top", P3, +1, true, Paare{}, "P1 P2 P3"},
      {"none below the bottom", P1, -1, false, Paare{}, "P1 P2 P3"},
      {"an index above the count names none", {Art::Img_eigene_Datenpfad, 4}, -1, false, Paare{}, "P1 P2 P3"},
      {"not for a kind that stacks otherwise", F2, +1, false, Paare{}, "P1 P2 P3"},
      {"one place at a time only", P1, +2, false, Paare{}, "P1 P2 P3"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    Dokument d = Start();
    // Works on a copy and hands it back through Uebernehmen, so the frame enters the document by
    // the regular way while the other values stay as they were.
    el::Objekt gerahmt = *d.Objekt(P1);
    gerahmt.rahmen = 1;
    ASSERT_TRUE(d.Uebernehmen(gerahmt));
    d.Markieren(P1), d.Aktuell_setzen(P1);
    EXPECT_EQ(d.Stapelplaetze_tauschen(f.v, f.schritt, f.ganz), f.paare);
    std::string bilder;
    for (int i = 1; i <= 3; ++i) {
      const el::Objekt* o = d.Objekt({Art::Img_eigene_Datenpfad, i});
      // Stops the test before the pointer is used if an index has lost its object.
      ASSERT_TRUE(o);
      bilder += (i > 1 ? " " : "") + o->inhalt.value_or("");
      EXPECT_EQ(o->rahmen.has_value(), i == 1) << "the frame stays with index 1";
    }
    EXPECT_EQ(bilder, f.bilder);
    EXPECT_EQ(d.Markiert(), std::set<Verweis>{P1}) << "the mark stays with index 1";
    // Stapelplatz behaves differently: there the current object follows its picture to the new
    // index.
    EXPECT_EQ(d.Aktuell(), std::optional<Verweis>(P1)) << "the current object stays index 1";
    // Exchanging values neither adds nor removes an object, so the count stays at 3 even in the
    // refused cases.
    EXPECT_EQ(d.Anzahl(Art::Img_eigene_Datenpfad), 3);
  }
}

}  // namespace
