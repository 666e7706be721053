#include "config.h"

#include <windows.h>

#include <set>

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

std::vector<std::string> INI_Schluessel(std::string_view Abschnitt) {
  const std::string file = Aktuelle_Datei();
  const std::string section(Abschnitt);
  // With no key name the profile API lists the section's key names, each ended by a zero; a list
  // that does not fit comes back cut, two characters short of the buffer.
  std::vector<char> buf(4096);
  DWORD n = 0;
  for (;;) {
    n = GetPrivateProfileStringA(section.c_str(), nullptr, "", buf.data(), static_cast<DWORD>(buf.size()), file.c_str());
    if (n + 2 < buf.size() || buf.size() >= (64u << 20)) break;
    buf.resize(buf.size() * 4);
  }
  std::vector<std::string> keys;
  std::set<std::string> seen;  // names compare without regard to case
  for (DWORD at = 0; at < n && buf[at];) {
    std::string key(&buf[at]);
    at += static_cast<DWORD>(key.size()) + 1;
    std::string lower = key;
    CharLowerBuffA(lower.data(), static_cast<DWORD>(lower.size()));
    if (seen.insert(std::move(lower)).second) keys.push_back(std::move(key));
  }
  return keys;
}

bool INI_schreiben(std::string_view Abschnitt, std::string_view Schluessel, std::string_view Wert) {
  const std::string file = Aktuelle_Datei();
  const std::string section(Abschnitt), key(Schluessel), value(Wert);
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != FALSE;
}

Umleitung::Umleitung(std::string pfad) { INI_Zieldatei = std::move(pfad); }
Umleitung::~Umleitung() { INI_Zieldatei.clear(); }

}  // namespace config
