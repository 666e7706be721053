#include "config.h"

#include <windows.h>

#include "forms/app.h"

namespace config {

std::string INI_Zieldatei;

std::string Aktuelle_Datei() {
  if (!INI_Zieldatei.empty()) return INI_Zieldatei;
  std::string folder = forms::App_Path();
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder + "\\config.ini";
}

std::string INI_lesen(std::string_view Abschnitt, std::string_view Schluessel) {
  const std::string file = Aktuelle_Datei();
  const std::string section(Abschnitt), key(Schluessel);
  // The profile API trims names and values and strips one pair of matching quotes; a 250-character
  // buffer delivers at most 249 characters of the value.
  char buf[250] = {};
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buf, sizeof buf, file.c_str());
  return std::string(buf, n);
}

bool INI_schreiben(std::string_view Abschnitt, std::string_view Schluessel, std::string_view Wert) {
  const std::string file = Aktuelle_Datei();
  const std::string section(Abschnitt), key(Schluessel), value(Wert);
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != FALSE;
}

Umleitung::Umleitung(std::string pfad) { INI_Zieldatei = std::move(pfad); }
Umleitung::~Umleitung() { INI_Zieldatei.clear(); }

}  // namespace config
