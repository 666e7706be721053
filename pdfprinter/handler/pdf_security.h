// The standard security handler of PDF as the writer uses it: RC4 with a 40-bit key (/V 1, /R 2)
// or a 128-bit key (/V 2, /R 3), the owner and user values that readers test passwords against,
// and the key of each object. Passwords are taken as the bytes of the ANSI code page as they
// stand. The first half of the document id (/ID) goes into the file key, so the id must be final
// before the key is made; strings and streams of an object are encrypted with that object's key,
// the encryption dictionary, /ID, names and numbers never.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

// An object's or the file's key; empty means that nothing is encrypted.
using PdfKey = std::vector<BYTE>;
// /O and /U.
using PdfPasswordValue = std::array<BYTE, 32>;

// The RC4 stream cipher. Every string and every stream starts its own key schedule.
class CRc4 {
 public:
  CRc4(const BYTE* key, std::size_t length) { SetKey(key, length); }
  explicit CRc4(const PdfKey& key) : CRc4(key.data(), key.size()) {}
  void SetKey(const BYTE* key, std::size_t length);
  BYTE NextByte();
  // out may be in.
  void Crypt(const BYTE* in, std::size_t count, BYTE* out);
  // The text's bytes up to its terminating zero, encrypted.
  std::string CryptString(const char* text);

 private:
  BYTE state_[256] = {};
  BYTE i_ = 0, j_ = 0;
};

// The first 32 bytes of the password, completed with the beginning of the handler's padding.
PdfPasswordValue PadPassword(const std::string& password);

// The permission word written for the one asked: bits 1-2 cleared and the reserved bits 7-8 and
// 13-32 set, as readers expect whatever a hand-edited setting holds; with revision 3 the finer
// permissions follow the four that the settings show (no annotating: no changing or assembling;
// no copying: no extracting for accessibility; no changing: no assembling; no printing: no
// high-quality printing).
DWORD PdfPermissionWord(DWORD asked, int revision);

class CPdfSecurity {
 public:
  // Key bits 40 or 128 (0 and anything else: nothing is encrypted, and 0 is returned for a length
  // other than 0). The id is the 16-byte document digest.
  int Setup(int key_bits, DWORD permissions, const std::string& owner_password, const std::string& user_password,
            const BYTE id[16]);
  void Reset() { *this = CPdfSecurity(); }

  int GetKeyBits() const { return key_bits_; }
  // Signed, as /P is written: every permission gives -4.
  LONG GetP() const { return static_cast<LONG>(p_); }

  PdfPasswordValue ComputeOwnerValue() const;
  PdfKey ComputeFileKey() const;
  PdfPasswordValue ComputeUserValue() const;
  // The key of an object (generation 0); empty when nothing is encrypted.
  PdfKey ComputeObjectKey(int number) const;
  // The body of the encryption dictionary, "<<\n/Filter /Standard\n...>>\n".
  std::string DictionaryBody() const;

 private:
  std::size_t KeyBytes() const { return static_cast<std::size_t>(key_bits_ / 8); }

  int key_bits_ = 0;
  int v_ = 0, r_ = 0;
  DWORD p_ = 0;
  std::string owner_password_, user_password_;
  BYTE id_[16] = {};
  PdfKey file_key_;
};

// Text strings with an object key (empty: as without encryption).
// An 8-bit text of the ANSI code page: FormatTextString without a key; with one, a text holding
// double-byte characters as FormatUnicodeString of its UTF-16 form, any other as its bytes
// encrypted in a literal string.
std::string ConvertTextToPdf(const char* text, const PdfKey& key);
// (FE FF, then each UTF-16 unit high byte first) as a literal string (bytes escaped without
// octal); with a key the whole sequence, FE FF included, is encrypted first.
std::string FormatUnicodeString(const wchar_t* text, const PdfKey& key);
// Bytes encrypted with the key in a literal string.
std::string FormatEncryptedLiteral(const std::string& bytes, const PdfKey& key);
