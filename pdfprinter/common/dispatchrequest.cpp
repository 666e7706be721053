#include "common/dispatchrequest.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "base/byte_cursor.h"
#include "common/globals.h"
#include "common/strconv.h"

int IsValidRequestLength(DWORD code, DWORD length) {
  switch (code) {
    case kDispStartDoc:
      return length >= kStartDocMinSize && length <= sizeof(StartDocRecord);
    case kDispEndDoc:
      return length >= kEndDocMinSize && length <= sizeof(EndDocRecord);
    case kDispAbortDoc:
      return length == kAbortSize;
    case kDispNewJobFile:
    case kDispUserHive:
    case kDispHouseKeeping:
    case kDispStayResident:
      return length == 0;
    default:
      return 0;
  }
}

CDispRequest::CDispRequest() {
  DispRequestHeader h{};
  h.format = kRequestFormat;
  h.version = kRequestVersion;
  h.kind = kRequestKindUnset;
  h.origin = static_cast<std::uint16_t>(CommonGlobals.ProductNumber & 0xFFFF);
  h.show_dialog = 1;
  std::memcpy(bytes_, &h, sizeof h);
}

CDispRequest::~CDispRequest() = default;

DWORD CDispRequest::GetSize() const { return StringEnd(2); }

DispRequestHeader CDispRequest::GetHeader() const {
  DispRequestHeader h;
  std::memcpy(&h, bytes_, sizeof h);
  return h;
}

void CDispRequest::SetJobId(std::uint32_t id) { std::memcpy(bytes_ + offsetof(DispRequestHeader, job_id), &id, 4); }
void CDispRequest::SetKind(std::uint16_t kind) { std::memcpy(bytes_ + offsetof(DispRequestHeader, kind), &kind, 2); }
void CDispRequest::SetOrigin(std::uint16_t origin) {
  std::memcpy(bytes_ + offsetof(DispRequestHeader, origin), &origin, 2);
}
void CDispRequest::SetShowDialog(std::uint16_t value) {
  const std::uint32_t wide = value;
  std::memcpy(bytes_ + offsetof(DispRequestHeader, show_dialog), &wide, 4);
}

void CDispRequest::CopyReceived(const BYTE* data, DWORD length) {
  ByteCursor cursor(data, length);
  const DWORD take = std::min<DWORD>(length, GetRoom());
  if (const BYTE* b = cursor.Take(take)) std::memcpy(bytes_, b, take);
  // Whatever arrived, every walk over the texts ends inside the record.
  bytes_[GetRoom() - 1] = 0;
}

DWORD CDispRequest::StringEnd(int index) const {
  const DWORD room = GetRoom();
  DWORD pos = GetStringArea();
  for (int i = 0; i <= index && pos < room; ++i) {
    const char* text = reinterpret_cast<const char*>(bytes_ + pos);
    pos += static_cast<DWORD>(strnlen(text, room - pos)) + 1;
  }
  return std::min(pos, room);
}

const char* CDispRequest::StringAt(int index) const {
  const DWORD pos = index == 0 ? GetStringArea() : StringEnd(index - 1);
  // Past the room the text reads as empty: the record's last byte is always NUL.
  return reinterpret_cast<const char*>(bytes_ + std::min(pos, GetRoom() - 1));
}

char* CDispRequest::StringPlace(int index) { return const_cast<char*>(StringAt(index)); }

void CDispRequest::SetStringAt(int index, const char* text) {
  char* place = StringPlace(index);
  const int left = static_cast<int>(GetRoom() - (reinterpret_cast<BYTE*>(place) - bytes_));
  const int limit = std::min(GetStringLimit(index), left);
  if (limit <= 0) return;
  StrCopyBounded(place, limit, text ? text : "");
}

void CDispRequest::SetStringAtW(int index, const wchar_t* text) {
  char* place = StringPlace(index);
  const int left = static_cast<int>(GetRoom() - (reinterpret_cast<BYTE*>(place) - bytes_));
  const int limit = std::min(GetStringLimit(index), left);
  if (limit <= 0) return;
  WideToAnsi(place, limit, text ? text : L"", CP_ACP);
}

CStartDoc::CStartDoc() {
  SetKind(kRequestKindStartDoc);
  SetPdfAction(1);
}

CStartDoc::CStartDoc(const BYTE* data, DWORD length) { CopyReceived(data, length); }

std::uint16_t CStartDoc::GetPdfAction() const { return LoadU16LE(bytes_ + offsetof(StartDocRecord, pdf_action)); }

void CStartDoc::SetPdfAction(std::uint16_t action) {
  std::memcpy(bytes_ + offsetof(StartDocRecord, pdf_action), &action, 2);
}

CThreeStringRequest::CThreeStringRequest() { SetKind(kRequestKindThreeStrings); }

CThreeStringRequest::CThreeStringRequest(const BYTE* data, DWORD length) { CopyReceived(data, length); }

CThreeStringRequestW::CThreeStringRequestW() { SetKind(kRequestKindThreeStrings); }

CThreeStringRequestW::CThreeStringRequestW(const BYTE* data, DWORD length) {
  CopyReceived(data, length);
  bytes_[GetRoom() - 2] = 0;  // the last unit whole
}

namespace {
constexpr int kWideUnits = sizeof(ThreeStringRecordW::strings) / sizeof(wchar_t);
}

int CThreeStringRequestW::UnitEnd(int index) const {
  int pos = 0;
  for (int i = 0; i <= index && pos < kWideUnits; ++i)
    pos += static_cast<int>(wcsnlen(Area() + pos, static_cast<size_t>(kWideUnits - pos))) + 1;
  return std::min(pos, kWideUnits);
}

DWORD CThreeStringRequestW::GetSize() const {
  return static_cast<DWORD>(sizeof(DispRequestHeader) + sizeof(wchar_t) * UnitEnd(2));
}

const wchar_t* CThreeStringRequestW::GetStringW(int index) const {
  const int pos = index == 0 ? 0 : UnitEnd(index - 1);
  return Area() + std::min(pos, kWideUnits - 1);
}

void CThreeStringRequestW::SetStringW(int index, const wchar_t* text) {
  const int pos = index == 0 ? 0 : UnitEnd(index - 1);
  const int limit = std::min(GetStringLimit(index), kWideUnits - pos);
  if (limit <= 0) return;
  WStrCopyBounded(Area() + pos, limit, text ? text : L"");
}

void CThreeStringRequestW::SetStringAt(int index, const char* text) {
  wchar_t wide[261];
  AnsiToWide(wide, 261, text ? text : "", CP_ACP);
  SetStringW(index, wide);
}

CEndDoc::CEndDoc() {
  record_.format = kRequestFormat;
  record_.version = kRequestVersion;
}

CEndDoc::CEndDoc(const BYTE* data, DWORD length) {
  ByteCursor cursor(data, length);
  const DWORD take = std::min<DWORD>(length, sizeof record_);
  if (const BYTE* b = cursor.Take(take)) std::memcpy(&record_, b, take);
  record_.path[sizeof record_.path - 1] = 0;
}

void CEndDoc::SetPath(const char* path) {
  std::memset(record_.path, 0, sizeof record_.path);
  StrCopyBounded(record_.path, sizeof record_.path, path ? path : "");
}

void CEndDoc::SetPathW(const wchar_t* path) {
  std::memset(record_.path, 0, sizeof record_.path);
  WideToAnsi(record_.path, sizeof record_.path, path ? path : L"", CP_ACP);
}

DWORD CEndDoc::GetSize() const {
  return static_cast<DWORD>(offsetof(EndDocRecord, path) + strnlen(record_.path, sizeof record_.path) + 1);
}
