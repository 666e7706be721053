// CQfFile, the class that reads job files: opening plain files and members of packed containers,
// reading records (whole, head only, or leaving image data in the file for playback), the
// trailer and the page table, the page-table queries and the class's error reports.
//
// The framing is QfJobFileReader's (jobformat.h): every head, length and offset is checked there
// against the file before anything here uses it, and every failure reports through
// CQfFile::ReportError with the text "QfFile error %d occurred in CQfFile.".
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "jobfile/jobformat.h"
#include "jobfile/nametables.h"

class CQfFile;

// Called per record (index 0) or per text (index 1) during playback.
using QfFileCallback = int (*)(CQfFile* file, const QfOpcode* record, LPARAM user);

// The file offset and data buffer put aside for a nested read.
struct QfSavedPosition {
  DWORD offset = 0;
  std::vector<BYTE> buffer;
};

class CQfFile {
 public:
  enum ReadMode { ReadHeadOnly = 0, ReadWhole = 1, ReadForPlayback = 2 };
  enum LengthForm { FormByte = 0, FormWord = 1, FormLong = 2 };

  explicit CQfFile(int take_screen_dc = 0, LPARAM user = 0);
  virtual ~CQfFile();
  CQfFile(const CQfFile&) = delete;
  CQfFile& operator=(const CQfFile&) = delete;

  // 1 on success. A container asked for its member count (member_count not null) stays open
  // as a container; otherwise its member 0 is unpacked to a temporary file that is opened instead
  // and deleted when closed.
  int Open(const char* path, int read_write, int extracted, DWORD* member_count);
  void Close();
  // The open handle, which becomes the caller's; the object is closed.
  HANDLE DetachHandle();
  DWORD GetFileSize() const;
  int IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  const char* GetPath() const { return path_; }

  // ---- records ----
  int Read(void* buffer, DWORD n);
  int Seek(DWORD offset);
  int Tell(DWORD* position, DWORD minus = 0);
  int ReadOpcodeHeader(QfOpcode* record, int mode);
  // Reads the next n stored bytes of the body behind what was read; a compressed body is unpacked
  // whole. The body's start, or null on failure.
  BYTE* ReadOpcodeData(QfOpcode* record, DWORD n);
  int ReadOpcode(QfOpcode* record);
  int SkipOpcode(QfOpcode* record);
  BYTE* GetOpcodeBuffer(DWORD n);
  int SavePosition(QfSavedPosition* state);
  int RestorePosition(QfSavedPosition* state, int seek);
  int LoadResourceAt(DWORD offset);
  // Records read so far per type and length form.
  DWORD GetRecordCount(BYTE type, int form) const { return stat_count_[type][form]; }
  DWORD GetRecordBytes(BYTE type, int form) const { return stat_bytes_[type][form]; }

  // ---- trailer and page table ----
  int ReadTrailer();
  int PlayTrailerOpcode(QfOpcode* record);
  int ReadToc(QfOpcode* record);
  void InitBlankPageEntry(QfToc* table, DWORD index);
  virtual int SetTocTables(std::vector<BYTE>* table);
  int RecheckDeleted(int count, int* rewritten);
  const QfToc* GetToc() const { return toc_.empty() ? nullptr : reinterpret_cast<const QfToc*>(toc_.data()); }

  // ---- page-table queries (page numbers count deleted pages) ----
  DWORD GetNumPages(int all) const;
  int IsBlankPage(DWORD n) const;
  int IsDeletedPage(DWORD n) const;
  BYTE GetPageFlags(DWORD n) const;
  int GetOrientation(DWORD n) const;
  void GetPageRect(DWORD n, RECT* out) const;
  void GetPaperRect(DWORD n, RECT* out) const;
  void GetPageContent(DWORD n, RECT* out) const;
  int GetPaperSize(DWORD n, SIZE* size) const;
  void GetDocContent(int index, RECT* out) const;
  WORD GetResolution() const;
  DWORD GetNumEmbeddedFonts() const;
  int IsOldDriver() const { return header_.driver_version < 768; }
  DWORD GetDeletedCount() const { return deleted_count_; }

  // ---- header and trailer names ----
  const QfHeader& GetHeader() const { return header_; }
  const char* GetJobName() const { return job_name_; }
  const char* GetOutputName() const { return output_name_; }
  const char* GetComputerName() const { return computer_name_; }
  const char* GetDocString22() const { return doc_string22_; }
  char GetAppName(char* buffer, int size) const;
  // Record 45's entries, 8-bit.
  const QfKeyStringTable& GetStringTable() const { return key_table_; }
  // The pairs of the records 40 met so far, and the head offset of the first of them (0: none).
  const QfNameValueTable& GetNameValues() const { return name_values_; }
  DWORD GetNameValuesOffset() const { return name_values_offset_; }

  // ---- other ----
  int SetCallback(int index, QfFileCallback function, LPARAM user);
  void ClearCallback(int index);
  virtual void SetAppData(DWORD id, const void* data, DWORD length);
  int GetAppData(DWORD id, const BYTE** data, DWORD* length) const;

  // ---- editing and writing (qffile_edit.cpp) ----
  // Page edits change the page table in memory and, when the file is open for writing, rewrite
  // the trailer in place. Job name and application data rewrite it in any case.
  int WriteData(const void* bytes, DWORD n);
  int WriteU8(BYTE value);
  int WriteU16(WORD value);
  int WriteU32(DWORD value);
  int WriteOpcodeHeader(BYTE type, DWORD length);
  int WriteOpcode(BYTE type, DWORD length, const void* body);
  int WriteOpcodeSz(BYTE type, const char* text);
  int WriteOpcodeSzW(BYTE type, const wchar_t* text);
  int WriteSz(const char* text);
  int WriteSzW(const wchar_t* text);
  int DeletePage(DWORD n);
  int UndeletePage(DWORD n);
  int DeleteAllPages();
  int UndeleteAllPages();
  int InsertPage(DWORD n);
  int SetToc(const QfToc* table);
  int SetJobName(const char* name);
  int SetAppDataAndSave(DWORD id, const void* data, DWORD length);
  int RewriteTrailer();
  // How often the trailer was written again since the object was made.
  DWORD GetTrailerRewrites() const { return trailer_rewrites_; }

  // ---- path helpers of the player (qfclip.h has the rest) ----
  // The n points of a path record widened to 32 bits in the player's buffer, or null.
  POINT* BuildPathPoints(const BYTE* points, DWORD n);
  static int GetPathBounds(const BYTE* path, DWORD length, RECT* out);
  static int GetShapeBounds(const BYTE* shape, DWORD length, RECT* out);

  virtual void ReportError(int code, const char* description, const char* system_text);
  // "" for 0; else " -- " (unless no_prefix) and the system's text, without its line ends and
  // final full stop, at most 255 characters.
  const char* FormatSystemError(DWORD code, int no_prefix);
  const char* ReportSystemError(int no_prefix) { return FormatSystemError(GetLastError(), no_prefix); }

 protected:
  // Resource records met by LoadResourceAt; their tables are built by the font and brush code.
  virtual int OnBrush(QfOpcode*) { return 1; }
  virtual int OnFontFile(QfOpcode*) { return 1; }
  virtual int OnFont(QfOpcode*) { return 1; }
  // Trailer records.
  virtual int OnDocString22(QfOpcode* record);
  virtual int OnTitle(QfOpcode* record);
  virtual int OnAppName(QfOpcode* record);
  virtual int OnAppDataOld(QfOpcode* record);
  virtual int OnOutputName(QfOpcode* record);
  virtual int OnAppData(const BYTE* body, DWORD length);
  virtual int OnStringTable(const BYTE* body, DWORD length);
  virtual void SetStringTable(const std::vector<std::pair<WORD, std::string>>& entries);
  // Record 40: every pair up to the empty name goes to OnNameValue, which keeps it.
  virtual int OnNameValues(QfOpcode* record);
  virtual int OnNameValue(const char* name, const char* value);

  QfJobFileReader reader_;
  QfHeader header_;
  std::vector<BYTE> toc_;  // format 5, empty without a page table
  std::vector<POINT> points_;
  DWORD brush_capacity_ = 0;
  DWORD font_capacity_ = 0;
  int resources_enumerated_ = 0;
  int play_mode_ = 0;

 private:
  static void ReaderError(void* self, int code, const char* description, const char* system_text);
  int OpenContainer(HANDLE handle, DWORD* member_count);
  int ReadString(QfOpcode* record, char* out, DWORD size);
  const QfPageEntry* Entry(DWORD n) const;

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  char path_[MAX_PATH] = {};
  int read_write_ = 0;
  int delete_when_closed_ = 0;
  int is_container_ = 0;
  DWORD deleted_count_ = 0;
  char job_name_[256] = {};
  char output_name_[260] = {};
  char computer_name_[65] = {};
  char doc_string22_[65] = {};
  char app_name_[32] = {};
  std::vector<BYTE> data_;  // grown, never shrunk
  DWORD stat_count_[256][3] = {};
  DWORD stat_bytes_[256][3] = {};
  int has_app_data_ = 0;
  DWORD app_data_id_ = 0;
  std::vector<BYTE> app_data_;
  QfKeyStringTable key_table_;
  QfNameValueTable name_values_;
  DWORD name_values_offset_ = 0;
  std::vector<BYTE>* write_sink_ = nullptr;  // the trailer is put together here before it is written
  int reading_trailer_ = 0;
  int rewrite_pending_ = 0;  // a rewrite asked for while the trailer was still being read
  DWORD trailer_rewrites_ = 0;
  QfFileCallback callbacks_[2] = {};
  LPARAM callback_users_[2] = {};
  HDC dc_ = nullptr;
  LPARAM user_ = 0;
  char system_error_[256] = {};
};

// A packed container opened through a CQfFile that was asked for the member count.
class CQfPackedFile {
 public:
  CQfPackedFile() = default;
  ~CQfPackedFile() { CloseHandle(); }
  CQfPackedFile(const CQfPackedFile&) = delete;
  CQfPackedFile& operator=(const CQfPackedFile&) = delete;

  // Takes the owner's path and handle; 1 when the container holds members.
  int Attach(CQfFile* owner);
  // Unpacks member n to a temporary file and opens it in the owner.
  int OpenMember(DWORD n, int read_write, int extracted);
  void CloseHandle();
  DWORD GetMemberCount() const { return count_; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  char path_[MAX_PATH] = {};
  DWORD count_ = 0;
  CQfFile* owner_ = nullptr;
};
