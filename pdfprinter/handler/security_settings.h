// The Security tab's stored values without a window: encryption on or off, its key length, the
// open (user) password, the permissions and the owner password, each password with its
// repetition. Passwords are stored protected for the Windows user (base/protected_text.h), never
// in the clear: a value an older version wrote in the clear is read and stored protected at once.
// A stored password that cannot be unprotected reads as empty and is remembered as unreadable, so
// that no conversion encrypts with an empty password in its place and no save overwrites it with
// nothing. Passwords are never logged or shown.
#pragma once

#include <windows.h>

#include <string>

// The registry values that hold passwords, null-ended: they never leave the machine either.
extern const char* const kSecurityPasswordValues[];

struct SecuritySettings {
  DWORD secure = 0;
  int key_length_index = 1;  // 0 = 40 bit, 1 = 128 bit
  DWORD use_user_password = 0;
  std::string user_password, user_password2;
  DWORD permissions = 0xFFFFFFFC;
  std::string owner_password, owner_password2;

  // The values of the printer's key. With a fixed PDF level below 1.4 (level: major << 8 | minor,
  // 0 automatic) a stored 128-bit key loads as 40 bit, as any value other than 128 does.
  void LoadSettings(const char* printer, WORD level);
  // Writes every value, passwords protected; the switch itself (Secure) only with write_secure.
  // 0 when a password could not be protected, which is then not written at all.
  int SaveSettings(const char* printer, int write_secure = 1);

  // 0 with encryption off, else 40 or 128.
  int GetKeyLength() const;
  // The user password the conversion uses; 0 when it is one that could not be read.
  int GetUserPassword(std::string* password) const;
  // The owner password the conversion uses: empty with encryption off; as typed when the Settings
  // tab shows it (show_owner) or, with bit 0x80 of Compatibility, when one was typed; otherwise a
  // fresh one of 32 printable characters from the system's cryptographic random source. 0 when
  // there is none to give: the typed one could not be read, or the random source failed.
  int GetOwnerPassword(int show_owner, std::string* password) const;

 private:
  // The member of kSecurityPasswordValues[index].
  std::string* Password(int index);
  // Bits of the passwords that could not be read, in the order of kSecurityPasswordValues.
  DWORD unreadable_ = 0;
};
