#include "layoutfile/layout_format.h"

#include <algorithm>

#include "forms/vb_convert.h"

namespace layoutdatei {

std::string ebene::Info(int zeile) { return zeile <= 1 ? std::string("_Info") : "_Info" + std::to_string(zeile); }

std::string_view Schluesselwort(Art art, std::string_view eigenschaft) {
  switch (art) {
    case Art::txtFields: return "_txtFields";
    case Art::Lbl_txtfields:
      if (eigenschaft == eig::FontSize || eigenschaft == eig::ForeColor || eigenschaft == eig::Borderstyle)
        return "_Lbl_txtFields";
      return "_Lbl_txtfields";
    case Art::Kombi_txtFields: return "_Kombi_txtFields";
    case Art::Img_eigene_Datenpfad: return "_Img_eigene_Datenpfad";
    case Art::picBarCode: return "_picBarCode";
    case Art::lbl_picBarCode: return "_lbl_picBarCode";
    case Art::Img_eigene: return "_Img_eigene";
  }
  return {};
}

std::string_view Anzahl_Suffix(Art art) {
  switch (art) {
    case Art::txtFields: return ebene::Felder;
    case Art::Lbl_txtfields: return ebene::LBL_Felder;
    case Art::Kombi_txtFields: return ebene::Kombi_Felder;
    case Art::Img_eigene_Datenpfad: return ebene::Bilder_GESAMT_Datenpfad;
    case Art::picBarCode: return ebene::picBarCode;
    case Art::lbl_picBarCode: return ebene::lbl_picBarCode;
    case Art::Img_eigene: return ebene::Bilder_GESAMT;
  }
  return {};
}

std::string Schluessel(std::string_view name, std::string_view suffix) {
  std::string key(name);
  key += suffix;
  return key;
}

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

std::string Ortszahl_schreiben(double wert) { return vb::CStrSng(static_cast<float>(wert)); }

bool Ortszahl_lesen(std::string_view text, double& wert) {
  auto v = vb::CSng(text);
  if (!v) return false;
  wert = *v;
  return true;
}

std::string Schalter_schreiben(bool an) { return an ? "1" : "0"; }
bool Schalter_lesen(std::string_view text) { return vb::Val(text) == 1.0; }

std::string Farbe_schreiben(std::int32_t farbe) { return vb::CStr(farbe); }

bool Farbe_lesen(std::string_view text, std::int32_t& farbe) {
  auto v = vb::CLng(text);
  if (!v) return false;
  farbe = *v;
  return true;
}

std::string Rahmen_schreiben(int rahmen) { return vb::CStr(static_cast<std::int32_t>(rahmen)); }
int Rahmen_lesen(std::string_view text) { return vb::CInt(vb::Val(text)).value_or(0); }

std::string Ganzzahl_schreiben(std::int32_t wert) { return vb::CStr(wert); }

std::string Einzug_schreiben(std::string_view feldtext) { return Ortszahl_schreiben(vb::Val(feldtext)); }

double Einzug_lesen(std::string_view text) {
  // The writer used the locale's separator; take the first comma as a decimal point as well.
  std::string s(text);
  auto comma = s.find(',');
  if (comma != std::string::npos && s.find('.') == std::string::npos) s[comma] = '.';
  return vb::Val(s);
}

bool ist_A4_Format(std::string_view gespeichert) { return gespeichert.find("Pellano") != std::string_view::npos; }
bool ist_A4_Listentext(std::string_view listentext) { return listentext.find(Format_A4_Liste) != std::string_view::npos; }

std::string Format_speichern(std::string_view listentext) {
  return std::string(ist_A4_Listentext(listentext) ? Format_A4_gespeichert : listentext);
}

std::string Format_anzeigen(std::string_view gespeichert) {
  return std::string(ist_A4_Format(gespeichert) ? Format_A4_Liste : gespeichert);
}

std::string Ersatzlayout_Pfad(std::string_view layoutpfad) {
  constexpr std::string_view ext = ".lay";
  std::string path(layoutpfad);
  if (path.size() >= ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0)
    path.resize(path.size() - ext.size());
  return path + "_2.lay";
}

std::string Bildablage(std::string_view programmordner) {
  std::string folder(programmordner);
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder + "\\data\\img";
}

std::string Bild_Dateiname(std::string_view name, int index) {
  return std::string(name) + "_Img_" + std::to_string(index) + ".jpg";
}

std::string Hintergrundbild_Dateiname(std::string_view name) { return std::string(name) + "_Hintergrundbild_Grafik_.jpg"; }

std::array<std::string, 18> Alte_Layoutnamen() {
  std::array<std::string, 18> names;
  for (int i = 0; i < 9; ++i) {
    names[i] = "Layout-" + std::to_string(i + 1);
    names[9 + i] = "Benutzer-" + std::to_string(i + 1);
  }
  return names;
}

Layoutdatei::Layoutdatei(std::string pfad)
    : pfad_(std::move(pfad)), umleitung_(pfad_), name_(config::INI_lesen(Abschnitt_Einstellungen, Schluessel_Layout_Name)) {}

Layoutdatei::Layoutdatei(std::string pfad, std::string name)
    : pfad_(std::move(pfad)), umleitung_(pfad_), name_(std::move(name)) {}

Layoutdatei::~Layoutdatei() = default;

bool Layoutdatei::Name_schreiben(std::string_view name) {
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

}  // namespace layoutdatei
