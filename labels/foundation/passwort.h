// Passwords in config.ini are kept protected for the Windows user (CryptProtectData), as
// "DPAPI:" followed by the protected bytes in base64. Values written in the clear by older
// versions are still read, and stored protected right away. Every reader of a password key goes
// through here; a password is never written to a log or shown.
#pragma once

#include <string>
#include <string_view>

#include "foundation/einstellungen_katalog.h"

namespace einstellungen {

std::string Passwort_lesen(const Eintrag& e);
bool Passwort_schreiben(const Eintrag& e, std::string_view klartext);

// The stored form of a password, and back; false when a protected value cannot be opened.
std::string Passwort_schuetzen(std::string_view klartext);
bool Passwort_entschluesseln(std::string_view gespeichert, std::string& klartext);
bool ist_geschuetzt(std::string_view gespeichert);

}  // namespace einstellungen
