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

std::vector<std::pair<std::string, std::string>> INI_Abschnitt_lesen(std::string_view Abschnitt) {
  const std::string file = Aktuelle_Datei();
  const std::string section(Abschnitt);
  // The profile API lists the section as "name=value" entries, each ended by a zero; a list that
  // does not fit comes back cut, two characters short of the buffer.
  std::vector<char> buf(16384);
  DWORD n = 0;
  for (;;) {
    n = GetPrivateProfileSectionA(section.c_str(), buf.data(), static_cast<DWORD>(buf.size()), file.c_str());
    if (n + 2 < buf.size() || buf.size() >= (64u << 20)) break;
    buf.resize(buf.size() * 4);
  }
  auto trim = [](std::string s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
  };
  std::vector<std::pair<std::string, std::string>> entries;
  std::set<std::string> seen;  // names compare without regard to case
  for (DWORD at = 0; at < n && buf[at];) {
    const std::string line(&buf[at]);
    at += static_cast<DWORD>(line.size()) + 1;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string name = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    // What INI_lesen's single read does to a value: one pair of matching quotes taken off, then
    // no more than its buffer holds.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
      value = value.substr(1, value.size() - 2);
    if (value.size() > 249) value.resize(249);
    std::string lower = name;
    CharLowerBuffA(lower.data(), static_cast<DWORD>(lower.size()));
    if (seen.insert(std::move(lower)).second) entries.emplace_back(std::move(name), std::move(value));
  }
  return entries;
}

bool INI_schreiben(std::string_view Abschnitt, std::string_view Schluessel, std::string_view Wert) {
  const std::string file = Aktuelle_Datei();
  const std::string section(Abschnitt), key(Schluessel), value(Wert);
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != FALSE;
}

bool INI_loeschen(std::string_view Abschnitt, std::string_view Schluessel) {
  const std::string file = Aktuelle_Datei();
  const std::string section(Abschnitt), key(Schluessel);
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, file.c_str()) != FALSE;
}

Umleitung::Umleitung(std::string pfad) { INI_Zieldatei = std::move(pfad); }
Umleitung::~Umleitung() { INI_Zieldatei.clear(); }

}  // namespace config
