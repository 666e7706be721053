#include "foundation/passwort.h"

#include <windows.h>

#include <vector>

#include "base/protected_text.h"
#include "foundation/config.h"

namespace einstellungen {
namespace {

// A protected value is longer than the 249 characters that INI_lesen delivers, so passwords are read
// with a buffer of their own.
std::string gespeichert_lesen(const Eintrag& e) {
  const std::string file = config::Aktuelle_Datei();
  const std::string section(e.Abschnitt), key(e.Schluessel);
  std::vector<char> buf(8192);
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buf.data(), static_cast<DWORD>(buf.size()),
                                     file.c_str());
  return std::string(buf.data(), n);
}

}  // namespace

std::string Passwort_lesen(const Eintrag& e) {
  std::string gespeichert = gespeichert_lesen(e);
  std::string klartext;
  if (!UnprotectText(gespeichert, &klartext)) return {};
  // A value from an older version stands in the clear: store it protected from now on.
  if (!gespeichert.empty() && !IsProtectedText(gespeichert)) Passwort_schreiben(e, klartext);
  return klartext;
}

bool Passwort_schreiben(const Eintrag& e, std::string_view klartext) {
  std::string wert = ProtectText(klartext);
  if (!klartext.empty() && wert.empty()) return false;  // never fall back to the clear text
  return Einstellung_schreiben(e, wert);
}

}  // namespace einstellungen
