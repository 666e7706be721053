// Passwords in config.ini are kept protected for the Windows user, in the protected form of the
// base floor (base/protected_text.h). Values written in the clear by older versions are still
// read, and stored protected right away. Every reader of a password key goes through here; a
// password is never written to a log or shown.
#pragma once

#include <string>
#include <string_view>

#include "foundation/einstellungen_katalog.h"

namespace einstellungen {

std::string Passwort_lesen(const Eintrag& e);
bool Passwort_schreiben(const Eintrag& e, std::string_view klartext);

}  // namespace einstellungen
