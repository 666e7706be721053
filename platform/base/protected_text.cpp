#include "base/protected_text.h"

#include <windows.h>
#include <wincrypt.h>

#include <vector>

namespace {

constexpr std::string_view kMark = "DPAPI:";

std::string ToBase64(const BYTE* data, DWORD size) {
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  DWORD length = 0;
  if (!CryptBinaryToStringA(data, size, flags, nullptr, &length)) return {};
  std::string text(length, '\0');
  if (!CryptBinaryToStringA(data, size, flags, text.data(), &length)) return {};
  text.resize(length);
  while (!text.empty() && (text.back() == '\0' || text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

bool FromBase64(std::string_view text, std::vector<BYTE>* out) {
  const std::string terminated(text);
  DWORD length = 0;
  if (!CryptStringToBinaryA(terminated.c_str(), 0, CRYPT_STRING_BASE64, nullptr, &length, nullptr, nullptr))
    return false;
  out->resize(length);
  if (!CryptStringToBinaryA(terminated.c_str(), 0, CRYPT_STRING_BASE64, out->data(), &length, nullptr, nullptr))
    return false;
  out->resize(length);
  return true;
}

}  // namespace

bool IsProtectedText(std::string_view stored) { return stored.substr(0, kMark.size()) == kMark; }

std::string ProtectText(std::string_view clear) {
  if (clear.empty()) return {};
  DATA_BLOB in{static_cast<DWORD>(clear.size()), reinterpret_cast<BYTE*>(const_cast<char*>(clear.data()))};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return {};
  const std::string encoded = ToBase64(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return encoded.empty() ? std::string() : std::string(kMark) + encoded;
}

bool UnprotectText(std::string_view stored, std::string* clear) {
  clear->clear();
  if (!IsProtectedText(stored)) {
    clear->assign(stored);
    return true;
  }
  std::vector<BYTE> bytes;
  if (!FromBase64(stored.substr(kMark.size()), &bytes) || bytes.empty()) return false;
  DATA_BLOB in{static_cast<DWORD>(bytes.size()), bytes.data()};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
  clear->assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return true;
}
