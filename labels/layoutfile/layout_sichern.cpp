#include "layoutfile/layout_sichern.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "base/handle.h"
#include "base/vb_convert.h"
#include "layoutfile/layout_format.h"

namespace layoutdatei {

namespace el = etikettenlayout;

namespace {

bool Ordner_vorhanden(const std::string& pfad) {
  const auto trenner = pfad.find_last_of("\\/");
  if (trenner == std::string::npos) return false;
  std::string ordner = pfad.substr(0, trenner);
  if (ordner.size() == 2 && ordner[1] == ':') ordner += '\\';
  const DWORD a = GetFileAttributesA(ordner.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string Trimmen(std::string_view t) {
  const auto a = t.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  const auto b = t.find_last_not_of(' ');
  return std::string(t.substr(a, b - a + 1));
}

}  // namespace

bool Speicherort_beschreibbar(const std::string& pfad) {
  if (pfad.empty() || !Ordner_vorhanden(pfad)) return false;
  const DWORD a = GetFileAttributesA(pfad.c_str());
  if (a != INVALID_FILE_ATTRIBUTES) {
    if (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return false;
    return static_cast<bool>(base::File(CreateFileA(pfad.c_str(), GENERIC_WRITE,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
  }
  // A new file of that name, gone again when it is closed.
  return static_cast<bool>(base::File(CreateFileA(pfad.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr)));
}

std::string Nicht_gespeichert_Meldung(const std::string& pfad) { return "Datei konnte nicht gespeichert werden.\r" + pfad; }

std::optional<Loescheintrag> Loescheintrag_lesen(std::string_view eintrag) {
  const auto doppelpunkt = eintrag.find(':');
  if (doppelpunkt == std::string_view::npos) return std::nullopt;
  const std::string wort = Trimmen(eintrag.substr(0, doppelpunkt));
  const auto index = vb::CInt(vb::Val(eintrag.substr(doppelpunkt + 1)));
  if (!index || *index < 1) return std::nullopt;
  for (el::Art art : el::Alle_Arten)
    if (el::Beschreibung(art).loeschwort == wort) return Loescheintrag{art, *index};
  return std::nullopt;
}

std::string Loescheintrag_Text(el::Art art, int index) {
  return std::string(el::Beschreibung(art).loeschwort) + " :" + std::to_string(index);
}

int Sicherung_Schritte(const Sicherung& s) {
  int n = 1 + static_cast<int>(s.geloescht.size());
  if (s.layout)
    for (el::Art art : el::Alle_Arten) n += el::Schleifengrenze(s.layout->anzahl[el::Artnummer(art)]);
  return n;
}

bool Layout_sichern(const std::string& pfad, const Sicherung& s) {
  if (!s.layout) return false;
  const el::Layout& l = *s.layout;
  const std::string format = Format_speichern(Format_anzeigen(l.format));
  const bool a4 = ist_A4_Format(format);
  const bool benutzerdefiniert = ist_benutzerdefiniert(format);
  const std::string maximum = vb::Str(Sicherung_Schritte(s));
  auto schritt = [&](const std::string& text) {
    if (s.schritt) s.schritt(text);
  };
  auto anzahl = [&](el::Art art) { return l.anzahl[el::Artnummer(art)]; };

  Layoutdatei datei(pfad, l.name);
  bool ok = true;
  auto zahl = [&](std::string_view suffix, const std::string& text) {
    ok &= datei.schreiben(suffix, Zahl_schreiben(Zahl_lesen(text)));
  };
  zahl(ebene::check_Druck_als_text, l.druck_als_text);
  if (benutzerdefiniert) {
    zahl(ebene::benutzerdef_X, l.benutzerdef_X);
    zahl(ebene::benutzerdef_Y, l.benutzerdef_Y);
    zahl(ebene::benutzerdef_anzahl_zeilen, l.benutzerdef_zeilen);
    zahl(ebene::benutzerdef_anzahl_spalten, l.benutzerdef_spalten);
  }
  if (a4) ok &= datei.schreiben(ebene::spezial_oben_Faktor, l.spezial_oben_Faktor);
  zahl(ebene::max_anzahl_medikationen_auf_etikett, l.max_medikationen);

  // The keys of deleted objects: the last element of the kind moved into the freed place, so the
  // recorded index lies above the new count and nothing in the file may stand for it any more. A
  // kind the save never writes (sicherfolge 0) leaves its keys as they stand.
  for (std::size_t i = 0; i < s.geloescht.size(); ++i) {
    if (auto e = Loescheintrag_lesen(s.geloescht[i]); e && el::Beschreibung(e->art).sicherfolge != 0)
      for (std::string_view eigenschaft : Eigenschaften(e->art)) ok &= datei.loeschen(e->art, eigenschaft, e->index);
    schritt("Bereinige Einstellungen für gelöschte Objekte in Layout Datei " + vb::Str(static_cast<double>(i)) + "/" +
            std::to_string(s.geloescht.size()) + " [" + maximum + "]");
  }

  auto objekte = [&](el::Art art) {
    const int n = el::Schleifengrenze(anzahl(art));
    for (int i = 1; i <= n; ++i) {
      if (const el::Objekt* o = l.objekt(art, i))
        for (std::string_view eigenschaft : Eigenschaften(art)) {
          if (eigenschaft == eig::Borderstyle && !a4) continue;
          if (auto t = Eigenschaft_Text(*o, eigenschaft)) ok &= datei.schreiben(art, eigenschaft, i, *t);
        }
      const std::string_view was = el::Beschreibung(art).sichertext;
      schritt(was.empty() ? std::string()
                          : std::string(was) + vb::Str(i) + "/" + vb::CStr(anzahl(art)) + " [" + maximum + "]");
    }
  };
  auto zaehler = [&](el::Art art) { ok &= datei.schreiben(Anzahl_Suffix(art), Zahl_schreiben(anzahl(art))); };

  // The kinds in the table's save order. New keys are appended in the order they are written, so
  // the head keeps the order files have always had: the first kind, the format and the feeds, the
  // next two kinds' counts, the font, those two kinds' objects; then each further kind, its count
  // and its objects.
  const std::vector<el::Art> folge = el::Arten_nach(&el::Artbeschreibung::sicherfolge);
  std::size_t k = 0;
  if (k < folge.size()) zaehler(folge[k]), objekte(folge[k]), ++k;
  ok &= datei.schreiben(ebene::Combo_varo_hoehe, format);
  ok &= datei.schreiben(ebene::txt_einzug_oben, Ortszahl_schreiben(l.einzug_oben));
  ok &= datei.schreiben(ebene::txt_einzug_links, Ortszahl_schreiben(l.einzug_links));
  const std::size_t mit_schrift = std::min(folge.size(), k + 2);
  for (std::size_t j = k; j < mit_schrift; ++j) zaehler(folge[j]);
  ok &= datei.schreiben(ebene::Schriftart, l.schriftart);
  for (; k < mit_schrift; ++k) objekte(folge[k]);
  for (; k < folge.size(); ++k) zaehler(folge[k]), objekte(folge[k]);
  return ok;
}

}  // namespace layoutdatei
