// The label for one record, bound from a layout model, a record given as a table and a date.
#include "render/etikettenbindung.h"

#include <gtest/gtest.h>

#include <map>

#include "db/value.h"

namespace {

using namespace etikettenbindung;
using el::Art;

// A day number as Datumskontext takes it; text() gives the same date as the label is expected to
// print it.
double tag(int j, int m, int t) { return db::Value::Date(j, m, t).number(); }
std::string text(int j, int m, int t) { return db::Value::Date(j, m, t).ToText(); }

// A record held in two tables, one for texts and one for binary columns, which satz() wraps in the
// lookups Binden expects.
struct Satz {
  std::map<std::string, std::string> werte;
  std::map<std::string, std::string> bytes;
  // Both lambdas keep a pointer to this Satz, so it must outlive the Datensatz. Satz{}.satz()
  // written inside a call still works, because the temporary lives until the whole expression
  // ends.
  Datensatz satz() const {
    // Compares without regard to case, which the map's own find would not do: the column "name"
    // finds the entry "Name".
    auto suchen = [](const std::map<std::string, std::string>& m, const std::string& s) -> const std::string* {
      for (auto& [k, v] : m)
        if (_stricmp(k.c_str(), s.c_str()) == 0) return &v;
      return nullptr;
    };
    return {[this, suchen](const std::string& s) {
              auto* v = suchen(werte, s);
              // A missing column reads as empty text, just like a column that is present but
              // empty; only the bytes lookup below tells the two apart.
              return v ? *v : std::string();
            },
            [this, suchen](const std::string& s) -> std::optional<std::string> {
              auto* v = suchen(bytes, s);
              return v ? std::optional<std::string>(*v) : std::nullopt;
            }};
  }
};

// An object with content and a position but no size, so its width and height come from the kind's
// template. Passing {} as content stands for a layout that holds none.
el::Objekt objekt(Art art, int index, std::optional<std::string> inhalt) {
  el::Objekt o;
  o.art = art;
  o.index = index;
  o.inhalt = std::move(inhalt);
  o.oben = 10, o.links = 5;
  return o;
}

el::Layout layout(std::vector<el::Objekt> objekte, const std::string& format = "10,5* 7,40 cm (Hochformat)") {
  el::Layout l;
  l.name = "T";
  l.format = format;
  // Binden visits numbers only up to the layout's count, so the count of each kind is raised to
  // its highest index: combination fields 1 and 2 give a count of 2.
  for (const auto& o : objekte) l.anzahl[el::Artnummer(o.art)] = std::max<double>(l.anzahl[el::Artnummer(o.art)], o.index);
  // Moved only now, because the loop above still reads the objects.
  l.objekte = std::move(objekte);
  return l;
}

// Every kind of object with what it shows for a record: texts, templates, barcodes and pictures.
TEST(Bindung, WasJedesObjektZeigt) {
  // "leer" is a column with an empty value, whereas "fehlt" in the cases below is no column at
  // all. The picture bytes are given with their length, since a plain literal would end at the
  // zero byte inside.
  const Satz satz{{{"Name", "Meier"},
                   {"Vorname", "Anna"},
                   {"leer", ""},
                   {"Dosierung_2", "1-0-1"},
                   {"ID", "42"},
                   {"Pfad", "..\\geheim"}},
                  {{"aBild_Daten", std::string("BM\0\1", 4)}}};
  // One object and what it must show. The members after umstellen are the expected results, and {}
  // there expects no bytes or no stacking tag.
  struct Fall {
    const char* was;
    el::Objekt objekt;
    bool umstellen;
    std::string quelle, text, bildpfad;
    std::optional<std::string> bytes;
    std::optional<int> z;
  } faelle[] = {
      {"data field", objekt(Art::txtFields, 1, "name"), true, "name", "Meier", "", {}, {}},
      {"data field of a missing column", objekt(Art::txtFields, 1, "fehlt"), true, "fehlt", "", "", {}, {}},
      {"data field without a column shows its template", objekt(Art::txtFields, 1, {}), true, "", "txtFields", "", {}, {}},
      {"old dosage column", objekt(Art::txtFields, 1, "Dosierung_Morgens"), true, "Dosierung_2", "1-0-1", "", {}, {}},
      {"old dosage column kept", objekt(Art::txtFields, 1, "Dosierung_Morgens"), false, "Dosierung_Morgens", "", "", {}, {}},
      {"fixed text", objekt(Art::Lbl_txtfields, 1, "<<Name>> fest"), true, "", "<<Name>> fest", "", {}, {}},
      {"combination", objekt(Art::Kombi_txtFields, 1, "<<Name>>, <<Vorname>>"), true, "<<Name>>, <<Vorname>>",
       "Meier, Anna", "", {}, {}},
      {"combination of empty values", objekt(Art::Kombi_txtFields, 1, "Wert: <<leer>>"), true, "Wert: <<leer>>", "", "",
       {}, {}},
      {"combination brought to the front", objekt(Art::Kombi_txtFields, 1, "<<Name>>##ZORDER0"), true, "<<Name>>",
       "Meier", "", {}, 0},
      {"combination tag with another digit", objekt(Art::Kombi_txtFields, 1, "<<Name>>##ZORDER7"), true, "<<Name>>",
       "Meier", "", {}, 7},
      {"combination with an old dosage column", objekt(Art::Kombi_txtFields, 1, "<<Dosierung_Morgens>>"), true,
       "<<Dosierung_2>>", "1-0-1", "", {}, {}},
      {"data barcode", objekt(Art::picBarCode, 1, "ID"), true, "ID", "42", "", {}, {}},
      {"fixed barcode", objekt(Art::lbl_picBarCode, 1, "<<ID>>"), true, "<<ID>>", "<<ID>>", "", {}, {}},
      {"picture by path", objekt(Art::Img_eigene_Datenpfad, 1, "*APLICATION_PATH*\\bilder\\<<ID>>.bmp##ZORDER1"), true,
       "C:\\varo\\bilder\\<<ID>>.bmp", "", "C:\\varo\\bilder\\42.bmp", {}, 1},
      {"picture path refusing a value that leads out", objekt(Art::Img_eigene_Datenpfad, 1, "C:\\b\\<<Pfad>>.bmp"), true,
       "C:\\b\\<<Pfad>>.bmp", "", "", {}, {}},
      {"picture field", objekt(Art::Img_eigene_Datenpfad, 1, "{BLOB{<<aBild_Daten>>}}"), true, "{BLOB{<<aBild_Daten>>}}",
       "", "", std::string("BM\0\1", 4), {}},
      {"picture field of a missing column", objekt(Art::Img_eigene_Datenpfad, 1, "{BLOB{<<fehlt>>}}"), true,
       "{BLOB{<<fehlt>>}}", "", "", {}, {}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    // Only the dosage switch differs between cases; the program folder is fixed, so the expected
    // picture path can be written out in full.
    Optionen opt;
    opt.Dosierung_umstellen = f.umstellen;
    opt.programmordner = "C:\\varo";
    const Etikett e = Binden(layout({f.objekt}), satz.satz(), {}, opt);
    // ASSERT rather than EXPECT, because the next line reads the first object and must not run on
    // an empty vector.
    ASSERT_EQ(e.objekte.size(), 1u);
    const Objekt& o = e.objekte[0];
    EXPECT_EQ(o.quelle, f.quelle);
    EXPECT_EQ(o.text, f.text);
    EXPECT_EQ(o.bildpfad, f.bildpfad);
    EXPECT_EQ(o.bildbytes, f.bytes);
    EXPECT_EQ(o.z, f.z);
    // The helper's position has to come through unchanged for every kind of content.
    EXPECT_EQ(o.oben, 10);
    EXPECT_EQ(o.links, 5);
  }
}

// Date placeholders are filled before the columns: a value that looks like a placeholder stays.
TEST(Bindung, DatumUndWoche) {
  // The name itself looks like a date placeholder. If the columns were filled first, the date step
  // would replace it, and the cases with today set would fail.
  const Satz satz{{{"Name", "#DATUM_HEUTE#"}}, {}};
  // The chosen day is a Tuesday in ISO week 53, and six days later it is 4 January 2027, so both
  // the week number and the offset are tried at the turn of the year.
  const double heute = tag(2026, 12, 14), gewaehlt = tag(2026, 12, 29);
  const auto l = layout({objekt(Art::Kombi_txtFields, 1, "<<Name>> ab #DATUM_Frage#, KW #Aktuelle_KalenderWoche#"),
                         objekt(Art::Kombi_txtFields, 2, "bis #DATUM+6#, gedruckt #DATUM_HEUTE#")});
  struct Fall {
    const char* was;
    Datumskontext datum;
    std::string eins, zwei;
    // With today alone the answer stays true, since the week and the asked date are still open;
    // the chosen date turns it to false.
    bool braucht;
  } faelle[] = {
      {"no date", {}, "#DATUM_HEUTE# ab #DATUM_Frage#, KW #Aktuelle_KalenderWoche#",
       "bis #DATUM+6#, gedruckt #DATUM_HEUTE#", true},
      {"today only", {heute, {}}, "#DATUM_HEUTE# ab #DATUM_Frage#, KW #Aktuelle_KalenderWoche#",
       "bis #DATUM+6#, gedruckt " + text(2026, 12, 14), true},
      {"a chosen date", {heute, gewaehlt}, "#DATUM_HEUTE# ab " + text(2026, 12, 29) + ", KW 53",
       "bis " + text(2027, 1, 4) + ", gedruckt " + text(2026, 12, 14), false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    const Etikett e = Binden(l, satz.satz(), f.datum, {});
    // Read without a null check, since the layout above holds both combination fields.
    EXPECT_EQ(e.objekt(Art::Kombi_txtFields, 1)->text, f.eins);
    EXPECT_EQ(e.objekt(Art::Kombi_txtFields, 2)->text, f.zwei);
    EXPECT_EQ(Braucht_Datum(e), f.braucht);
  }
}

// Fonts, colours and frames as the layout holds them; frames only on blister cards, and there a
// text's only for 1.
TEST(Bindung, SchriftFarbeRahmen) {
  // Bold is set to true and italic to false, so the checks below see each value arrive and not
  // just a default.
  auto mit = [](Art art, double rahmen) {
    el::Objekt o = objekt(art, 1, "x");
    o.fett = true, o.kursiv = false, o.schriftgroesse = 14, o.farbe = 255, o.rahmen = rahmen;
    return o;
  };
  // The same number ends differently by kind: a barcode's 1.4 rounds to 1 and shows a frame, 2
  // shows none for text or barcode, and a picture shows none even for 1. The last case asks for a
  // frame in a format that has none.
  struct Fall {
    const char* format;
    Art art;
    double rahmen;
    int erwartet;
  } faelle[] = {
      {"Pellano 1", Art::Lbl_txtfields, 1, 1},       {"Pellano 1", Art::Lbl_txtfields, 2, 0},
      {"Pellano 1", Art::lbl_picBarCode, 1.4, 1},    {"Pellano 1", Art::lbl_picBarCode, 2, 0},
      {"Pellano 1", Art::Img_eigene_Datenpfad, 1, 0}, {"Benutzerdefiniert", Art::Lbl_txtfields, 1, 0},
  };
  for (const auto& f : faelle) {
    // Neither a date nor a column value matters here, so the record is empty and the options are
    // the defaults.
    const Etikett e = Binden(layout({mit(f.art, f.rahmen)}, f.format), Satz{}.satz(), {}, {});
    ASSERT_EQ(e.objekte.size(), 1u);
    EXPECT_EQ(e.objekte[0].rahmen, f.erwartet) << f.format << " " << el::Artnummer(f.art) << " " << f.rahmen;
    EXPECT_TRUE(e.objekte[0].fett);
    EXPECT_FALSE(e.objekte[0].kursiv);
    EXPECT_EQ(e.objekte[0].schriftgroesse, 14);
    EXPECT_EQ(e.objekte[0].farbe, 255u);
  }
  el::Layout l = layout({objekt(Art::txtFields, 1, "Name")});
  EXPECT_EQ(Binden(l, {}, {}, {}).schriftart, "MS Sans Serif");
  l.schriftart = "Arial";
  EXPECT_EQ(Binden(l, {}, {}, {}).schriftart, "Arial");
}

// An element the count promises without keys takes its template's place and size; a count is
// believed only as far as the values the file holds of the kind.
TEST(Bindung, ElementeOhneSchluessel) {
  el::Layout l = layout({objekt(Art::Kombi_txtFields, 1, "a"), objekt(Art::picBarCode, 1, "ID")});
  l.anzahl[el::Artnummer(Art::Kombi_txtFields)] = 2;
  // The barcode holds three values, its content and its two coordinates, so the promised 32767
  // shrinks to 3. With the 2 combination fields that makes the 5 objects expected below.
  l.anzahl[el::Artnummer(Art::picBarCode)] = 32767;
  const Etikett e = Binden(l, {}, {}, {});
  ASSERT_EQ(e.objekte.size(), 5u) << "2 combination fields, 3 barcodes for the 3 values held";
  const Objekt* zwei = e.objekt(Art::Kombi_txtFields, 2);
  // Stops here on null, since the lines below dereference the pointer.
  ASSERT_TRUE(zwei);
  // The helper's 10 belongs to the first field; the second has no position of its own and stays at
  // 0.
  EXPECT_EQ(zwei->oben, 0);
  EXPECT_EQ(zwei->breite, 30);
  EXPECT_EQ(zwei->hoehe, 5);
  // This barcode has an entry in the layout but no width in it, so the template fills just that
  // gap.
  EXPECT_EQ(e.objekt(Art::picBarCode, 1)->breite, 60) << "a barcode's template";
  EXPECT_TRUE(e.objekt(Art::picBarCode, 3));
  // One past the limit: the count must not yield a fourth barcode.
  EXPECT_FALSE(e.objekt(Art::picBarCode, 4));
}

}  // namespace
