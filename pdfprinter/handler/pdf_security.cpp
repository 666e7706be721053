#include "handler/pdf_security.h"

#include <algorithm>
#include <cstring>

#include "common/md5.h"
#include "common/strconv.h"
#include "common/titles.h"
#include "handler/pdf_format.h"

namespace {

// The padding string that the standard security handler publishes.
const BYTE kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                           0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                           0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// Revision 3 hashes its digests 50 more times and encrypts 19 more times, each pass with every
// byte of the key XORed with the pass number.
constexpr int kExtraDigests = 50;
constexpr int kExtraPasses = 19;

void ExtraPasses(const PdfKey& key, BYTE* data, std::size_t count) {
  PdfKey pass_key(key.size());
  for (int pass = 1; pass <= kExtraPasses; ++pass) {
    for (std::size_t k = 0; k < key.size(); ++k) pass_key[k] = static_cast<BYTE>(key[k] ^ pass);
    CRc4(pass_key).Crypt(data, count, data);
  }
}

void ExtraDigests(BYTE digest[16]) {
  for (int i = 0; i < kExtraDigests; ++i) CMd5(digest, 16, digest);
}

}  // namespace

void CRc4::SetKey(const BYTE* key, std::size_t length) {
  for (int k = 0; k < 256; ++k) state_[k] = static_cast<BYTE>(k);
  i_ = j_ = 0;
  if (!length) return;
  BYTE j = 0;
  for (int k = 0; k < 256; ++k) {
    j = static_cast<BYTE>(j + state_[k] + key[static_cast<std::size_t>(k) % length]);
    std::swap(state_[k], state_[j]);
  }
}

BYTE CRc4::NextByte() {
  i_ = static_cast<BYTE>(i_ + 1);
  j_ = static_cast<BYTE>(j_ + state_[i_]);
  std::swap(state_[i_], state_[j_]);
  return state_[static_cast<BYTE>(state_[i_] + state_[j_])];
}

void CRc4::Crypt(const BYTE* in, std::size_t count, BYTE* out) {
  for (std::size_t k = 0; k < count; ++k) out[k] = static_cast<BYTE>(in[k] ^ NextByte());
}

std::string CRc4::CryptString(const char* text) {
  std::string out = text ? text : "";
  Crypt(reinterpret_cast<const BYTE*>(out.data()), out.size(), reinterpret_cast<BYTE*>(&out[0]));
  return out;
}

PdfPasswordValue PadPassword(const std::string& password) {
  PdfPasswordValue padded;
  const std::size_t n = std::min<std::size_t>(password.size(), 32);
  std::memcpy(padded.data(), password.data(), n);
  std::memcpy(padded.data() + n, kPadding, 32 - n);
  return padded;
}

DWORD PdfPermissionWord(DWORD asked, int revision) {
  DWORD p = (asked | 0xFFFFF0C0u) & ~3u;
  if (revision < 3) return p;
  if (!(p & 0x20)) p &= ~0x408u;
  if (!(p & 0x10)) p &= ~0x200u;
  if (!(p & 0x08)) p &= ~0x400u;
  if (!(p & 0x04)) p &= ~0x800u;
  return p;
}

int CPdfSecurity::Setup(int key_bits, DWORD permissions, const std::string& owner_password,
                        const std::string& user_password, const BYTE id[16]) {
  Reset();
  if (key_bits != 40 && key_bits != 128) return key_bits == 0;
  key_bits_ = key_bits;
  v_ = key_bits == 40 ? 1 : 2;
  r_ = key_bits == 40 ? 2 : 3;
  p_ = PdfPermissionWord(permissions, r_);
  owner_password_ = owner_password;
  user_password_ = user_password;
  std::memcpy(id_, id, 16);
  file_key_ = ComputeFileKey();
  return 1;
}

PdfPasswordValue CPdfSecurity::ComputeOwnerValue() const {
  const PdfPasswordValue owner = PadPassword(owner_password_.empty() ? user_password_ : owner_password_);
  BYTE digest[16];
  CMd5(owner.data(), 32, digest);
  if (r_ >= 3) ExtraDigests(digest);
  const PdfKey key(digest, digest + KeyBytes());
  PdfPasswordValue value = PadPassword(user_password_);
  CRc4(key).Crypt(value.data(), 32, value.data());
  if (r_ >= 3) ExtraPasses(key, value.data(), 32);
  return value;
}

PdfKey CPdfSecurity::ComputeFileKey() const {
  const PdfPasswordValue user = PadPassword(user_password_);
  const PdfPasswordValue owner = ComputeOwnerValue();
  const BYTE p[4] = {static_cast<BYTE>(p_), static_cast<BYTE>(p_ >> 8), static_cast<BYTE>(p_ >> 16),
                     static_cast<BYTE>(p_ >> 24)};
  CMd5 md5;
  md5.Update(user.data(), 32);
  md5.Update(owner.data(), 32);
  md5.Update(p, 4);
  md5.Update(id_, 16);
  BYTE digest[16];
  md5.CopyDigest(digest);
  if (r_ >= 3) ExtraDigests(digest);
  return PdfKey(digest, digest + KeyBytes());
}

PdfPasswordValue CPdfSecurity::ComputeUserValue() const {
  PdfPasswordValue value = {};
  if (r_ < 3) {
    std::memcpy(value.data(), kPadding, 32);
    CRc4(file_key_).Crypt(value.data(), 32, value.data());
    return value;
  }
  CMd5 md5;
  md5.Update(kPadding, 32);
  md5.Update(id_, 16);
  md5.CopyDigest(value.data());
  CRc4(file_key_).Crypt(value.data(), 16, value.data());
  ExtraPasses(file_key_, value.data(), 16);
  return value;  // the second half stays zero
}

PdfKey CPdfSecurity::ComputeObjectKey(int number) const {
  if (!key_bits_) return {};
  // The low three bytes of the number and two bytes of generation 0, least significant first.
  const DWORD n = static_cast<DWORD>(number);
  const BYTE tail[5] = {static_cast<BYTE>(n), static_cast<BYTE>(n >> 8), static_cast<BYTE>(n >> 16), 0, 0};
  CMd5 md5;
  md5.Update(file_key_.data(), static_cast<DWORD>(file_key_.size()));
  md5.Update(tail, 5);
  const BYTE* digest = md5.GetDigest();
  return PdfKey(digest, digest + std::min<std::size_t>(file_key_.size() + 5, 16));
}

std::string CPdfSecurity::DictionaryBody() const {
  const PdfPasswordValue owner = ComputeOwnerValue();
  const PdfPasswordValue user = ComputeUserValue();
  std::string body = "<<\n/Filter /Standard\n/V " + pdf_format::Int(v_) + "\n/R " + pdf_format::Int(r_) + "\n";
  if (v_ == 2) body += "/Length " + pdf_format::Int(key_bits_) + "\n";
  body += "/P " + pdf_format::Int(GetP()) + "\n";
  body += "/O " + FormatLiteralString(owner.data(), 32) + "\n";
  body += "/U " + FormatLiteralString(user.data(), 32) + "\n>>\n";
  return body;
}

std::string ConvertTextToPdf(const char* text, const PdfKey& key) {
  if (key.empty()) return FormatTextString(text);
  if (CommonGlobals.DbcsEnabled && HasDbcsChars(text)) {
    std::vector<wchar_t> wide(std::strlen(text) + 1, L'\0');
    AnsiToWide(wide.data(), static_cast<int>(wide.size()), text, CP_ACP);
    return FormatUnicodeString(wide.data(), key);
  }
  return FormatLiteralString(CRc4(key).CryptString(text).data(), static_cast<int>(std::strlen(text)));
}

std::string FormatUnicodeString(const wchar_t* text, const PdfKey& key) {
  std::string bytes = "\xFE\xFF";
  for (const wchar_t* p = text; *p; ++p) {
    const unsigned unit = static_cast<unsigned short>(*p);
    bytes += static_cast<char>(unit >> 8);
    bytes += static_cast<char>(unit & 0xFF);
  }
  return key.empty() ? FormatLiteralString(bytes.data(), static_cast<int>(bytes.size()))
                     : FormatEncryptedLiteral(bytes, key);
}

std::string FormatEncryptedLiteral(const std::string& bytes, const PdfKey& key) {
  std::string data = bytes;
  CRc4(key).Crypt(reinterpret_cast<const BYTE*>(data.data()), data.size(), reinterpret_cast<BYTE*>(&data[0]));
  return FormatLiteralString(data.data(), static_cast<int>(data.size()));
}
