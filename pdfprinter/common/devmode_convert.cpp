#include "common/devmode_convert.h"

#include <cstddef>
#include <cstring>

#include "common/strconv.h"

namespace {

// The fields from dmSpecVersion up to the collate setting, and the pixel settings to the end of the public part.
constexpr DWORD kMiddle = 38;
constexpr DWORD kTail = 54;
static_assert(offsetof(DEVMODEA, dmSpecVersion) == 32 && offsetof(DEVMODEW, dmSpecVersion) == 64);
static_assert(offsetof(DEVMODEA, dmFormName) == 32 + kMiddle && offsetof(DEVMODEW, dmFormName) == 64 + kMiddle);
static_assert(offsetof(DEVMODEA, dmLogPixels) == 102 && offsetof(DEVMODEW, dmLogPixels) == 166);
static_assert(sizeof(DEVMODEA) == 102 + kTail && sizeof(DEVMODEW) == 166 + kTail);

template <class Record>
bool IsValid(const Record* record, DWORD available) {
  if (record == nullptr || available < sizeof(Record)) return false;
  return record->dmSize == sizeof(Record) && DWORD{record->dmSize} + record->dmDriverExtra <= available;
}

// A name field of 32 characters that may lack its NUL, as a terminated text.
void NameA(const BYTE* field, char* out) {
  std::memcpy(out, field, 32);
  out[32] = 0;
}
void NameW(const WCHAR* field, wchar_t* out) {
  std::memcpy(out, field, 64);
  out[32] = 0;
}

}  // namespace

bool IsValidDevModeA(const DEVMODEA* record, DWORD available) { return IsValid(record, available); }
bool IsValidDevModeW(const DEVMODEW* record, DWORD available) { return IsValid(record, available); }

std::vector<BYTE> DevModeAToW(const DEVMODEA* a, DWORD available) {
  std::vector<BYTE> bytes;
  if (!IsValid(a, available)) return bytes;
  bytes.assign(sizeof(DEVMODEW) + a->dmDriverExtra, 0);
  DEVMODEW* w = reinterpret_cast<DEVMODEW*>(bytes.data());
  char name[33];
  NameA(a->dmDeviceName, name);
  AnsiToWide(w->dmDeviceName, 32, name, CP_ACP);
  NameA(a->dmFormName, name);
  std::memcpy(&w->dmSpecVersion, &a->dmSpecVersion, kMiddle);
  AnsiToWide(w->dmFormName, 32, name, CP_ACP);
  w->dmSize = sizeof(DEVMODEW);
  std::memcpy(&w->dmLogPixels, &a->dmLogPixels, kTail + a->dmDriverExtra);
  return bytes;
}

std::vector<BYTE> DevModeWToA(const DEVMODEW* w, DWORD available) {
  std::vector<BYTE> bytes;
  if (!IsValid(w, available)) return bytes;
  bytes.assign(sizeof(DEVMODEA) + w->dmDriverExtra, 0);
  DEVMODEA* a = reinterpret_cast<DEVMODEA*>(bytes.data());
  wchar_t name[33];
  NameW(w->dmDeviceName, name);
  WideToAnsi(reinterpret_cast<char*>(a->dmDeviceName), 32, name, CP_ACP);
  std::memcpy(&a->dmSpecVersion, &w->dmSpecVersion, kMiddle);
  NameW(w->dmFormName, name);
  WideToAnsi(reinterpret_cast<char*>(a->dmFormName), 32, name, CP_ACP);
  a->dmSize = sizeof(DEVMODEA);
  std::memcpy(&a->dmLogPixels, &w->dmLogPixels, kTail + w->dmDriverExtra);
  return bytes;
}

bool DevModesEqual(const DEVMODEA* a, DWORD a_available, const DEVMODEA* b, DWORD b_available) {
  if (!IsValid(a, a_available) || !IsValid(b, b_available)) return false;
  if (a->dmSize != b->dmSize || a->dmDriverExtra != b->dmDriverExtra) return false;
  char na[33], nb[33];
  NameA(a->dmDeviceName, na);
  NameA(b->dmDeviceName, nb);
  if (std::strcmp(na, nb) != 0) return false;
  if (std::memcmp(&a->dmSpecVersion, &b->dmSpecVersion, kMiddle) != 0) return false;
  NameA(a->dmFormName, na);
  NameA(b->dmFormName, nb);
  if (std::strcmp(na, nb) != 0) return false;
  return std::memcmp(&a->dmLogPixels, &b->dmLogPixels, kTail + a->dmDriverExtra) == 0;
}
