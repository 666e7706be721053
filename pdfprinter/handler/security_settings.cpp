/*
 * Moves a printer's PDF security settings between the registry and a SecuritySettings object, and
 * gives a conversion its key length and passwords. Passwords are stored in protected form.
 * LoadSettings records in unreadable_ which of them could not be decoded; SaveSettings and the
 * password getters consult those bits, so a load has to come first on the same object for them to
 * mean anything.
 */
#include "handler/security_settings.h"

#include <windows.h>
#include <ntsecapi.h>

#include "base/protected_text.h"
#include "common/globals.h"
#include "common/registry.h"
#include "handler/stored_dwords.h"

// The position is the link between the parts: entry i belongs to Password(i) and to bit 1 << i of
// unreadable_, so OwnerPassword at index 2 is bit 4. The closing null ends the loops.
const char* const kSecurityPasswordValues[] = {"UserPassword", "UserPassword2", "OwnerPassword", "OwnerPassword2",
                                               nullptr};

namespace {

// Kept apart from the other values because SaveSettings writes it only on request.
const StoredDword<SecuritySettings> kSecureValue[] = {
    {"Secure", &SecuritySettings::secure},
};
const StoredDword<SecuritySettings> kSecurityValues[] = {
    {"UseUserPassword", &SecuritySettings::use_user_password},
    {"Permissions", &SecuritySettings::permissions},
};

// The bits of the entries of kSecurityPasswordValues that a conversion uses.
enum : DWORD { kUserPassword = 1, kOwnerPassword = 4 };
// Compatibility bit: a typed owner password is used although the Settings tab hides it.
constexpr DWORD kCompatibilityTypedOwner = 0x80;
constexpr int kRandomPasswordLength = 32;
constexpr BYTE kFirstPrintable = 32, kPrintableCount = 95;  // 32 to 126

// 32 characters 32 to 126, each equally likely: random bytes at or above the largest multiple of
// 95 are drawn again.
bool RandomPassword(std::string* password) {
  password->clear();
  // 256 / 95 is 2, so the limit is 190: byte 189 gives 32 + 94 = 126, while 190 to 255 are
  // skipped, as they would favour the lower characters.
  constexpr BYTE kLimit = 256 / kPrintableCount * kPrintableCount;
  BYTE bytes[64];
  while (password->size() < kRandomPasswordLength) {
    if (!RtlGenRandom(bytes, sizeof bytes)) {
      SecureZeroMemory(bytes, sizeof bytes);
      password->clear();
      return false;
    }
    for (BYTE b : bytes) {
      if (b < kLimit && password->size() < kRandomPasswordLength)
        password->push_back(static_cast<char>(kFirstPrintable + b % kPrintableCount));
    }
  }
  SecureZeroMemory(bytes, sizeof bytes);
  return true;
}

}  // namespace

void SecuritySettings::LoadSettings(const char* printer, WORD level) {
  CPrinterKey key(printer, 0);
  ReadStoredDwords(key, kSecureValue, SecuritySettings(), this);
  ReadStoredDwords(key, kSecurityValues, SecuritySettings(), this);
  // A missing value counts as 128. Level 0 sets no limit; with level 0x0103 the index is 0,
  // meaning 40 bits, even when 128 is stored.
  key_length_index = key.GetDword("Encryption", 128) == 128 && (level == 0 || level >= 0x0104) ? 1 : 0;

  unreadable_ = 0;
  DWORD in_clear = 0;
  for (int i = 0; kSecurityPasswordValues[i]; ++i) {
    const std::string stored = key.GetStringPtrDef(kSecurityPasswordValues[i], "");
    if (!UnprotectText(stored, Password(i))) unreadable_ |= 1u << i;
    if (!stored.empty() && !IsProtectedText(stored)) in_clear |= 1u << i;
  }
  if (!in_clear) return;
  // Written in the clear by an older version: stored protected from now on.
  key.Close();
  CPrinterKey writable(printer, 1);
  for (int i = 0; kSecurityPasswordValues[i]; ++i) {
    if (!(in_clear & (1u << i))) continue;
    const std::string protected_form = ProtectText(*Password(i));
    if (!protected_form.empty()) writable.SetString(kSecurityPasswordValues[i], protected_form.c_str());
  }
}

// Returns 0 if the key cannot be opened or a password cannot be protected; in the latter case the
// other values are still written.
int SecuritySettings::SaveSettings(const char* printer, int write_secure) {
  CPrinterKey key(printer, 1);
  if (!key.GetKey()) return 0;
  if (write_secure) WriteStoredDwords(key, kSecureValue, *this);
  WriteStoredDwords(key, kSecurityValues, *this);
  key.SetDword("Encryption", key_length_index == 1 ? 128 : 40);
  int ok = 1;
  for (int i = 0; kSecurityPasswordValues[i]; ++i) {
    const std::string& text = *Password(i);
    // A stored password that could not be read stays as it is until another one is given.
    if (text.empty() && (unreadable_ & (1u << i))) continue;
    const std::string protected_form = ProtectText(text);
    if (!text.empty() && protected_form.empty()) {
      ok = 0;  // never the clear text in its place
      continue;
    }
    // The bit falls only once the new value is stored, so a failed write leaves the password
    // marked unreadable.
    if (key.SetString(kSecurityPasswordValues[i], protected_form.c_str())) unreadable_ &= ~(1u << i);
  }
  return ok;
}

std::string* SecuritySettings::Password(int index) {
  std::string* const members[] = {&user_password, &user_password2, &owner_password, &owner_password2};
  return members[index];
}

int SecuritySettings::GetKeyLength() const {
  if (!secure) return 0;
  return key_length_index == 1 ? 128 : 40;
}

int SecuritySettings::GetUserPassword(std::string* password) const {
  *password = user_password;
  return user_password.empty() && (unreadable_ & kUserPassword) ? 0 : 1;
}

// With the security off the password is empty and the call succeeds. An unreadable typed password
// returns 0 instead of being silently replaced by a random one. Without show_owner and the
// compatibility bit, each call draws a new random password, even if one was typed.
int SecuritySettings::GetOwnerPassword(int show_owner, std::string* password) const {
  password->clear();
  if (!secure) return 1;
  const int typed_unreadable = owner_password.empty() && (unreadable_ & kOwnerPassword);
  const int compatibility_typed = (CommonGlobals.Compatibility & kCompatibilityTypedOwner) != 0;
  if (show_owner || (compatibility_typed && (!owner_password.empty() || typed_unreadable))) {
    *password = owner_password;
    return typed_unreadable ? 0 : 1;
  }
  return RandomPassword(password) ? 1 : 0;
}
