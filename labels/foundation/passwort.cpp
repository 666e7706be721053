#include "foundation/passwort.h"

#include <windows.h>
#include <wincrypt.h>

#include <vector>

#include "foundation/config.h"

namespace einstellungen {
namespace {

constexpr std::string_view Kennung = "DPAPI:";

std::string base64(const BYTE* p, DWORD n) {
  DWORD len = 0;
  if (!CryptBinaryToStringA(p, n, CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF, nullptr, &len)) return {};
  std::string s(len, '\0');
  if (!CryptBinaryToStringA(p, n, CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF, s.data(), &len)) return {};
  s.resize(len);
  while (!s.empty() && (s.back() == '\0' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

bool unbase64(std::string_view text, std::vector<BYTE>& out) {
  DWORD len = 0;
  std::string t(text);
  if (!CryptStringToBinaryA(t.c_str(), 0, CRYPT_STRING_BASE64, nullptr, &len, nullptr, nullptr)) return false;
  out.resize(len);
  return CryptStringToBinaryA(t.c_str(), 0, CRYPT_STRING_BASE64, out.data(), &len, nullptr, nullptr) && (out.resize(len), true);
}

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

bool ist_geschuetzt(std::string_view gespeichert) { return gespeichert.substr(0, Kennung.size()) == Kennung; }

std::string Passwort_schuetzen(std::string_view klartext) {
  if (klartext.empty()) return {};
  DATA_BLOB in{static_cast<DWORD>(klartext.size()), reinterpret_cast<BYTE*>(const_cast<char*>(klartext.data()))};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return {};
  std::string s = std::string(Kennung) + base64(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return s;
}

bool Passwort_entschluesseln(std::string_view gespeichert, std::string& klartext) {
  if (!ist_geschuetzt(gespeichert)) {
    klartext = gespeichert;
    return true;
  }
  std::vector<BYTE> bytes;
  if (!unbase64(gespeichert.substr(Kennung.size()), bytes) || bytes.empty()) return false;
  DATA_BLOB in{static_cast<DWORD>(bytes.size()), bytes.data()};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
  klartext.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return true;
}

std::string Passwort_lesen(const Eintrag& e) {
  std::string gespeichert = gespeichert_lesen(e);
  std::string klartext;
  if (!Passwort_entschluesseln(gespeichert, klartext)) return {};
  // A value from an older version stands in the clear: store it protected from now on.
  if (!gespeichert.empty() && !ist_geschuetzt(gespeichert)) Passwort_schreiben(e, klartext);
  return klartext;
}

bool Passwort_schreiben(const Eintrag& e, std::string_view klartext) {
  std::string wert = Passwort_schuetzen(klartext);
  if (!klartext.empty() && wert.empty()) return false;  // never fall back to the clear text
  return Einstellung_schreiben(e, wert);
}

}  // namespace einstellungen
