/*
 * Text functions that resolve the placeholders and tags of layout templates. Kombitext and
 * Bildpfad both run fuellen, which walks the template, asks a lookup for each column and reports
 * how it ended; they then decide from that report whether the text vanishes or loses its brackets.
 * The BLOB, folder, dosage and stacking functions are built on alle_ersetzen and keep no state.
 */
#include "render/datenbindung.h"

#include <algorithm>

#include "base/vb_convert.h"

namespace datenbindung {

std::string alle_ersetzen(std::string text, std::string_view was, std::string_view wodurch) {
  // An empty search text would match at the same position forever.
  if (was.empty()) return text;
  std::string out;
  std::size_t a = 0;
  // Replacements go to out and are not searched again, so a replacement that contains the search
  // text cannot loop.
  for (std::size_t p; (p = text.find(was, a)) != std::string::npos; a = p + was.size()) {
    out.append(text, a, p - a);
    out += wodurch;
  }
  out.append(text, a, std::string::npos);
  return out;
}

std::string ohne_Zeichen(std::string text, std::string_view zeichen) {
  text.erase(std::remove_if(text.begin(), text.end(), [&](char c) { return zeichen.find(c) != std::string_view::npos; }),
             text.end());
  return text;
}

namespace {

// Positions come from the untouched template, while replacing happens in f.text. Inserted values
// therefore add no placeholders of their own, but a later name is also replaced inside them: with
// Wert = "<<Name>>", "<<Wert>> <<Name>>" becomes "Meier Meier".
Fuellung fuellen(std::string_view vorlage, const std::function<std::optional<std::string>(const std::string&)>& wert) {
  Fuellung f;
  f.text = vorlage;
  std::size_t suche = 0;
  for (int n = 0; n < kHoechstens; ++n) {
    const std::size_t auf = vorlage.find("<<", suche);
    if (auf == std::string_view::npos) return f;
    const std::size_t zu = vorlage.find(">>", auf + 1);
    if (zu == std::string_view::npos) {
      f.ende = Ende::offen;
      return f;
    }
    // For "<<ID>>" the cut is "<ID>>", then "ID". A name with an inner bracket loses it too, so
    // the replacement below finds no match and the placeholder stays.
    const std::string name = ohne_Zeichen(std::string(vorlage.substr(auf + 1, zu + 1 - auf)), "<>");
    const std::optional<std::string> v = wert(name);
    if (!v) {
      f.ende = Ende::offen;  // a refused value: the caller gives up on the template
      f.gefuellt = false;
      f.text.clear();
      return f;
    }
    f.text = alle_ersetzen(std::move(f.text), "<<" + name + ">>", *v);
    f.gefuellt = true;
    if (!v->empty()) f.gefunden = true;
    suche = zu + 1;
  }
  // Also reached with exactly 100 placeholders, as the loop ends before looking for another; the
  // callers' rule for all-empty values then does not apply.
  f.ende = Ende::Grenze;
  return f;
}

}  // namespace

Fuellung Platzhalter_fuellen(std::string_view vorlage, const Nachschlagen& wert) {
  return fuellen(vorlage, [&](const std::string& s) { return std::optional<std::string>(wert(s)); });
}

std::string Kombitext(std::string_view vorlage, const Nachschlagen& wert, bool* gefuellt) {
  Fuellung f = Platzhalter_fuellen(vorlage, wert);
  if (gefuellt) *gefuellt = f.gefuellt;
  // Comes before the empty rule: with an unclosed "<<" the fixed text stays even if the values
  // were all empty.
  if (f.ende == Ende::offen) return ohne_Zeichen(std::move(f.text), "<>");
  if (f.ende == Ende::normal && f.gefuellt && !f.gefunden) return {};
  return f.text;
}

bool Pfadwert_zulaessig(std::string_view wert) {
  return wert.find_first_of("\\/:") == std::string_view::npos && wert.find("..") == std::string_view::npos;
}

std::string Bildpfad(std::string_view vorlage, const Nachschlagen& wert) {
  bool verweigert = false;
  Fuellung f = fuellen(vorlage, [&](const std::string& s) -> std::optional<std::string> {
    std::string v = wert(s);
    if (!Pfadwert_zulaessig(v)) {
      verweigert = true;
      return std::nullopt;
    }
    return v;
  });
  if (verweigert) return {};
  // An empty ID must not turn "<<ID>>.bmp" into the file name ".bmp".
  if (f.ende == Ende::normal && f.gefuellt && !f.gefunden) f.text.clear();
  return ohne_Zeichen(std::move(f.text), "<>");
}

bool ist_BLOB(std::string_view vorlage) { return vorlage.find("{BLOB{") != std::string_view::npos; }

std::string BLOB_Spalte(std::string_view vorlage) {
  std::string s = alle_ersetzen(std::string(vorlage), "{BLOB{", "");
  s = alle_ersetzen(std::move(s), "}}", "");
  return ohne_Zeichen(std::move(s), "<>");
}

std::string Programmordner_einsetzen(std::string text, std::string_view ordner) {
  return alle_ersetzen(std::move(text), "*APLICATION_PATH*", ordner);
}

std::string Dosierung_umstellen(std::string text) {
  text = alle_ersetzen(std::move(text), "Dosierung_Morgens", "Dosierung_2");
  text = alle_ersetzen(std::move(text), "Dosierung_Mittags", "Dosierung_3");
  text = alle_ersetzen(std::move(text), "Dosierung_Abends", "Dosierung_4");
  return alle_ersetzen(std::move(text), "Dosierung_Nachts", "Dosierung_5");
}

ZOrder_Tag ZOrder_lesen(std::string text) {
  ZOrder_Tag t;
  const std::size_t p = text.find("##ZORDER");
  if (p == std::string::npos) {
    t.text = std::move(text);
    return t;
  }
  // 8 is the length of "##ZORDER". One character is read, so "##ZORDER12" gives 1 and leaves "2"
  // in the text.
  const std::string zeichen = p + 8 < text.size() ? text.substr(p + 8, 1) : std::string();
  const int z = static_cast<int>(vb::Val(zeichen));
  t.z = z;
  // After "##ZORDERy" z is 0 and "##ZORDER0" is searched for, so the tag stays.
  t.text = alle_ersetzen(std::move(text), "##ZORDER" + std::to_string(z), "");
  return t;
}

}  // namespace datenbindung
