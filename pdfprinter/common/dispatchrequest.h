// The requests that the driver side and the handler library send to the dispatcher, and the
// records they carry. Records travel as they lie in memory below (little-endian, packed, 8-bit
// texts in both builds); the sender fills one and sends GetSize() bytes of GetData(), the
// dispatcher reads what it received back through the constructors that take bytes, which never
// read past what arrived. Both ends check the length against the code first (IsValidRequestLength).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

enum DispatcherRequestCode : DWORD {
  kDispStartDoc = 1,       // CStartDoc; reply u32 job id, 0 = refused
  kDispEndDoc = 2,         // CEndDoc; reply u32, not evaluated
  kDispAbortDoc = 3,       // u32 job id; reply u32, not evaluated
  kDispNewJobFile = 200,   // no data; reply UTF-16 path of a fresh job file (pipe only)
  kDispUserHive = 201,     // no data; reply UTF-16 hive name of the user (pipe only)
  kDispHouseKeeping = 205, // no data; reply u32 result
  kDispStayResident = 206, // no data; reply u32 1
};

// The reply to a start from a dispatcher that has begun to end: it takes no more jobs, and the
// sender hands its document to the next dispatcher of the session (started afresh when needed).
// Never a job id: those it assigns have the top bit set, and a sender's own id is answered with 1.
inline constexpr DWORD kDispStartEnding = 2;

// The extension (without its dot) of the temporary job files the dispatcher names on request 200.
inline constexpr TCHAR kJobFileExtension[] = TEXT("QF");

inline constexpr std::uint16_t kRequestFormat = 2;
inline constexpr std::uint16_t kRequestVersion = 0x022E;  // 2.46: major in the high byte
inline constexpr std::uint16_t kRequestKindStartDoc = 1;
inline constexpr std::uint16_t kRequestKindThreeStrings = 0;
inline constexpr std::uint16_t kRequestKindUnset = 0xFFFF;
// The origin the handler library's queued-file entry writes instead of the product number.
inline constexpr std::uint16_t kRequestOriginQueuedFile = 99;

#pragma pack(push, 1)
struct DispRequestHeader {
  std::uint16_t format;
  std::uint16_t version;
  std::uint32_t job_id;       // 0: the dispatcher assigns one
  std::uint16_t kind;
  std::uint16_t origin;       // low 16 bits of the product number
  std::uint32_t show_dialog;  // the job's ShowDlg setting, zero-extended
};
struct StartDocRecord {
  DispRequestHeader header;
  std::uint16_t pdf_action;
  char strings[1036];  // document name, printer name, handler library, command afterwards
};
struct EndDocRecord {
  std::uint16_t format;
  std::uint16_t version;
  std::uint32_t job_id;
  std::uint32_t end_value1;
  std::uint32_t end_value2;
  char path[260];
};
struct ThreeStringRecord {
  DispRequestHeader header;
  char strings[776];
};
struct ThreeStringRecordW {
  DispRequestHeader header;
  wchar_t strings[776];
};
#pragma pack(pop)

static_assert(sizeof(DispRequestHeader) == 16);
static_assert(offsetof(DispRequestHeader, version) == 2);
static_assert(offsetof(DispRequestHeader, job_id) == 4);
static_assert(offsetof(DispRequestHeader, kind) == 8);
static_assert(offsetof(DispRequestHeader, origin) == 10);
static_assert(offsetof(DispRequestHeader, show_dialog) == 12);
static_assert(offsetof(StartDocRecord, pdf_action) == 16);
static_assert(offsetof(StartDocRecord, strings) == 18);
static_assert(sizeof(StartDocRecord) == 1054);
static_assert(offsetof(EndDocRecord, job_id) == 4);
static_assert(offsetof(EndDocRecord, end_value1) == 8);
static_assert(offsetof(EndDocRecord, end_value2) == 12);
static_assert(offsetof(EndDocRecord, path) == 16);
static_assert(sizeof(EndDocRecord) == 276);
static_assert(offsetof(ThreeStringRecord, strings) == 16);
static_assert(sizeof(ThreeStringRecord) == 16 + 776);
static_assert(offsetof(ThreeStringRecordW, strings) == 16);
static_assert(sizeof(ThreeStringRecordW) == 16 + 1552);

inline constexpr DWORD kStartDocMinSize = offsetof(StartDocRecord, strings);  // 18
inline constexpr DWORD kEndDocMinSize = offsetof(EndDocRecord, path) + 1;     // 17
inline constexpr DWORD kAbortSize = sizeof(std::uint32_t);

// 1 when data of this length may come with the code: a start of document 18 to 1054 bytes, an
// end 17 to 276, an abort exactly 4, the service requests none. Unknown codes give 0.
int IsValidRequestLength(DWORD code, DWORD length);

// A request with the common header; its texts are packed one behind the other in the string area,
// each right after the previous one's NUL, so they are set in order 1, 2, 3 (, 4).
class CDispRequest {
 public:
  CDispRequest();
  virtual ~CDispRequest();
  CDispRequest(const CDispRequest&) = delete;
  CDispRequest& operator=(const CDispRequest&) = delete;

  // The length to send.
  virtual DWORD GetSize() const;
  virtual DWORD GetStringArea() const { return sizeof(DispRequestHeader); }
  const BYTE* GetData() const { return bytes_; }

  DispRequestHeader GetHeader() const;
  void SetJobId(std::uint32_t id);
  void SetKind(std::uint16_t kind);
  void SetOrigin(std::uint16_t origin);
  void SetShowDialog(std::uint16_t value);

  const char* GetString1() const { return StringAt(0); }
  const char* GetString2() const { return StringAt(1); }
  const char* GetString3() const { return StringAt(2); }
  void SetString1(const char* text) { SetStringAt(0, text); }
  void SetString2(const char* text) { SetStringAt(1, text); }
  void SetString3(const char* text) { SetStringAt(2, text); }
  // UTF-16 texts enter the record in the ANSI code page.
  void SetString1W(const wchar_t* text) { SetStringAtW(0, text); }
  void SetString2W(const wchar_t* text) { SetStringAtW(1, text); }
  void SetString3W(const wchar_t* text) { SetStringAtW(2, text); }

 protected:
  // The record's whole room and the limits of its texts (with their NULs).
  virtual DWORD GetRoom() const { return sizeof(ThreeStringRecord); }
  virtual int GetStringLimit(int index) const { return index == 0 ? 256 : 260; }
  // Copies received bytes over the record, at most its room; the area's last byte stays NUL.
  void CopyReceived(const BYTE* data, DWORD length);
  const char* StringAt(int index) const;
  char* StringPlace(int index);
  virtual void SetStringAt(int index, const char* text);
  virtual void SetStringAtW(int index, const wchar_t* text);
  // The byte behind the NUL of text index (the end of the texts for the last one).
  DWORD StringEnd(int index) const;

  // Room for the largest record.
  BYTE bytes_[sizeof(ThreeStringRecordW)] = {};
};

// The start of a document (kind 1).
class CStartDoc : public CDispRequest {
 public:
  CStartDoc();
  // The reader's side: the received bytes (length checked by the caller, cut to the room here).
  CStartDoc(const BYTE* data, DWORD length);
  DWORD GetSize() const override { return StringEnd(3); }
  DWORD GetStringArea() const override { return offsetof(StartDocRecord, strings); }
  std::uint16_t GetPdfAction() const;
  void SetPdfAction(std::uint16_t action);
  const char* GetString4() const { return StringAt(3); }
  void SetString4(const char* text) { SetStringAt(3, text); }
  void SetString4W(const wchar_t* text) { SetStringAtW(3, text); }

 protected:
  DWORD GetRoom() const override { return sizeof(StartDocRecord); }
};

// The three-string record (kind 0) in its 8-bit form.
class CThreeStringRequest : public CDispRequest {
 public:
  CThreeStringRequest();
  CThreeStringRequest(const BYTE* data, DWORD length);
  DWORD GetSize() const override { return StringEnd(2); }
};

// The three-string record with UTF-16 texts of at most 256, 260 and 260 units; its texts are
// read with GetStringW (8-bit texts set on it are converted from the ANSI code page).
class CThreeStringRequestW : public CDispRequest {
 public:
  CThreeStringRequestW();
  CThreeStringRequestW(const BYTE* data, DWORD length);
  DWORD GetSize() const override;
  const wchar_t* GetStringW(int index) const;
  void SetStringW(int index, const wchar_t* text);

 protected:
  DWORD GetRoom() const override { return sizeof(ThreeStringRecordW); }
  void SetStringAt(int index, const char* text) override;
  void SetStringAtW(int index, const wchar_t* text) override { SetStringW(index, text); }

 private:
  wchar_t* Area() { return reinterpret_cast<wchar_t*>(bytes_ + sizeof(DispRequestHeader)); }
  const wchar_t* Area() const { return reinterpret_cast<const wchar_t*>(bytes_ + sizeof(DispRequestHeader)); }
  int UnitEnd(int index) const;
};

// The end of a document (no header kind): sent with 17 + the path's length bytes.
class CEndDoc {
 public:
  CEndDoc();
  CEndDoc(const BYTE* data, DWORD length);
  void SetJobId(std::uint32_t id) { record_.job_id = id; }
  void SetEndValues(std::uint32_t a, std::uint32_t b) {
    record_.end_value1 = a;
    record_.end_value2 = b;
  }
  void SetPath(const char* path);
  void SetPathW(const wchar_t* path);
  const EndDocRecord& Record() const { return record_; }
  const BYTE* GetData() const { return reinterpret_cast<const BYTE*>(&record_); }
  DWORD GetSize() const;

 private:
  EndDocRecord record_{};
};
