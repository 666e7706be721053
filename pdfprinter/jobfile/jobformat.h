// The job file's outer structure: signatures, record framing in every file version, the header
// record, resource ids and colour values, the page table in its current and older layouts, the
// trailer in its two forms and the packed container. Record bodies are records.h.
//
// Job files come from applications we do not control: every length, count and offset read here
// is checked against what is there, with arithmetic that cannot overflow, before anything uses
// it; a bad file fails with the job-file class's own error text ("QfFile error %d occurred in
// CQfFile.").
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/handle.h"
#include "codec/report.h"
#include "jobfile/rect16.h"

constexpr DWORD kQfSignature = 0x4E564154;        // "TAVN", a plain job file
constexpr DWORD kQfPackedSignature = 0x43564154;  // "TAVC", a packed container
constexpr DWORD kQfFileVersion = 12;
constexpr WORD kQfDriverVersion = 558;
constexpr DWORD kQfVersionMask = 0x00FFFFFF;
constexpr DWORD kQfUnicodeFlag = 0x80000000;   // strings are UTF-16, fonts wide descriptions
constexpr DWORD kQfUserModeFlag = 0x40000000;  // written by the user-mode driver; not interpreted
constexpr DWORD kQfNoTrailer = 0xFFFFFFFF;     // last four bytes of a file whose trailer failed

// Versions that change the framing.
constexpr DWORD kQfVersionTocFormat = 5;      // the page table starts with a format word
constexpr DWORD kQfVersionCodecByte = 8;      // long heads carry a codec byte
constexpr DWORD kQfVersionTrailerStart = 9;   // the last four bytes give the trailer's start
constexpr DWORD kQfVersionUnpackedLength = 10;  // long heads with a codec carry the unpacked length
constexpr DWORD kQfVersionTrailerEnd = 11;    // record 38 ends the trailer

enum QfRecordType : BYTE {
  OpEndOfData = 0,
  OpHeader = 1,
  OpDocStart = 2,
  OpDocEnd = 3,
  OpPageStart = 5,
  OpPageEnd = 6,
  OpBrush = 7,
  OpEmbeddedFont = 8,
  OpFont = 9,
  OpClipNone = 10,
  OpClipPath = 11,
  OpClipRects = 12,
  OpGraphicsStateOld = 13,
  OpPatBlt = 14,
  OpStrokePath = 15,
  OpFillPath = 16,
  OpStrokeFillPath = 17,
  OpDib = 18,
  OpTextAttr = 19,
  OpText = 20,
  OpToc = 21,
  OpDocString22 = 22,
  OpTitle = 23,
  OpAppName = 24,
  OpAppDataOld = 25,
  OpShape = 26,
  OpDdb = 27,
  OpFontFile = 28,
  OpOutputName = 29,
  OpTextRun = 30,
  OpJpeg = 31,
  OpPatchList = 32,
  OpClipPathEx = 33,
  OpStrokePathEx = 34,
  OpFillPathEx = 35,
  OpStrokeFillPathEx = 36,
  OpTrailerEnd = 38,
  OpGraphicsState = 39,
  OpNameValues = 40,
  OpSaveState = 41,
  OpRestoreState = 42,
  OpAppData = 43,
  OpPageStartEx = 44,
  OpStringTable = 45,
};

// A type-31 record whose length reads 0 is a head-only image record of this length.
constexpr DWORD kQfBlitHeadSize = 17;
// The largest record head: type, 255, codec, length, unpacked length.
constexpr DWORD kQfMaxHeadSize = 11;
// Record bodies, packed or unpacked, are never held in memory beyond this size; the page table's
// longest-record value is checked against it too.
constexpr DWORD kQfMaxBodySize = 64u << 20;

// ---- colours and resource ids ----

using QfColor = std::uint32_t;
using QfResourceId = std::uint32_t;
constexpr QfColor kQfStockColor = 0x80000000;   // bits 0-27: stock brush index
constexpr QfColor kQfRgbColor = 0x40000000;     // bits 0-23: 0x00BBGGRR
constexpr QfColor kQfStockWhite = 0x80000000;
constexpr QfColor kQfStockBlack = 0x80000004;
constexpr QfColor kQfHollowBrush = 0x80000005;
constexpr QfResourceId kQfOffsetId = 0x20000000;  // bits 0-27: offset of the resource record's head
constexpr DWORD kQfIdMask = 0x0FFFFFFF;

enum QfColorKind { QfColorStock, QfColorRgb, QfColorBrush };
QfColorKind GetQfColorKind(QfColor color);
// The RGB value of a stock index 0-4; 0 with *has_colour 0 for the hollow brush (5) and others.
COLORREF QfStockColorRgb(DWORD index, int* has_colour);
inline int IsQfOffsetId(QfResourceId id) { return (id & kQfOffsetId) != 0; }

// ---- header record ----

struct QfHeader {
  DWORD file_word = 0;
  DWORD version = 0;       // bits 0-23
  BYTE flags = 0;          // bits 24-31
  int unicode = 0;         // bit 31
  WORD driver_version = 0; // 0 when the body holds none
};

// 1 for a body of at least 4 bytes; the driver version is read when the body is longer than 5.
int ParseHeaderBody(const BYTE* body, DWORD length, QfHeader* out);
// The 6-byte body {file word, driver version}.
std::vector<BYTE> BuildHeaderBody(DWORD file_word, WORD driver_version);

// ---- record heads ----

// The reader's view of one record head (the record being read).
struct QfOpcode {
  BYTE type = 0;
  DWORD bytes_read = 0;    // stored bytes of the body already read
  DWORD bytes_unread = 0;  // stored bytes still unread
  DWORD head_offset = 0;
  DWORD body_offset = 0;
  BYTE* data = nullptr;    // the body read so far
  BYTE codec = 0;
  DWORD decompressed_length = 0;
  RECT bounds = {};        // filled for drawing records during page playback
};

// The stored length of a record whose head was just parsed.
inline DWORD QfStoredLength(const QfOpcode& op) { return op.bytes_read + op.bytes_unread; }

// Parses a head at data[0..available) found at head_offset of a file of the given version.
// Returns the head's size, 0 when the bytes end inside the head. The body is not checked here.
DWORD ParseRecordHead(const BYTE* data, DWORD available, DWORD file_version, DWORD head_offset, QfOpcode* out);
// Writes the head that writers use for a body of that stored length: the one-byte form up to 253,
// the u16 form up to 65535, the long form above and for every compressed body. Returns its size;
// 0 when the file version cannot carry a codec.
DWORD EncodeRecordHead(BYTE out[kQfMaxHeadSize], BYTE type, DWORD stored_length, int codec,
                       DWORD decompressed_length, DWORD file_version);

// ---- page table ----

#pragma pack(push, 1)
struct QfPageEntry {
  std::uint32_t offset;  // the page's start record; 0 for a blank page
  std::int16_t paper_code;
  BYTE orientation;      // 1 portrait, 2 landscape
  BYTE flags;            // kQfPageReadsDest, kQfPageDeleted
  std::int16_t paper_width;
  std::int16_t paper_length;
  Rect16 page_rect;
  Rect16 content_rect;
};

// The page table (body of record 21), format 5; the page entries follow it.
struct QfToc {
  std::uint16_t format;
  std::uint32_t flags;  // kQfTocOffsetIds, kQfTocAllDeleted
  std::uint32_t longest_record;
  std::uint32_t brush_count;
  std::uint32_t font_count;
  std::uint32_t font_file_count;
  std::uint32_t largest_path;
  std::uint32_t largest_clip;
  std::uint16_t resolution;
  Rect16 portrait_content;
  Rect16 landscape_content;
  std::uint32_t page_count;
};
#pragma pack(pop)
static_assert(sizeof(QfToc) == 52 && sizeof(QfPageEntry) == 28, "page table layouts");

constexpr DWORD kQfTocOffsetIds = 0x1;
constexpr DWORD kQfTocAllDeleted = 0x2;
constexpr BYTE kQfPageReadsDest = 0x1;
constexpr BYTE kQfPageDeleted = 0x2;

inline QfPageEntry* QfTocEntries(QfToc* toc) { return reinterpret_cast<QfPageEntry*>(toc + 1); }
inline const QfPageEntry* QfTocEntries(const QfToc* toc) { return reinterpret_cast<const QfPageEntry*>(toc + 1); }
// 52 + 28 x count, or 0 when that does not fit in 32 bits.
DWORD QfTocSize(DWORD page_count);

// A page table made readable: format 5 whatever the file stored. For the older layouts the
// resolution and each page's paper setup live in records 2 and 5 (docstart_offset and the page
// offsets); ApplyOldPageStart fills an entry from such a record.
struct QfTocData {
  std::vector<BYTE> table;      // QfToc and its entries
  int old_layout = 0;           // converted from a layout without the page setup
  DWORD docstart_offset = 0;    // old layouts: the offset of record 2
  QfToc* Get() { return reinterpret_cast<QfToc*>(table.data()); }
  const QfToc* Get() const { return reinterpret_cast<const QfToc*>(table.data()); }
};

// Checks and converts a page-table body: format 5 must be exactly 52 + 28 x count bytes, the old
// layouts at least their header and entries; the longest-record value must be within
// kQfMaxBodySize. 0 for any other format or size (description set).
int ParseTocBody(const BYTE* body, DWORD length, DWORD file_version, QfTocData* out, const char** description);
// Old layouts: the body of the page's record 5 {i16 paper code, u8 orientation, Rect16 paper,
// Rect16 page}; 0 when it is shorter.
int ApplyOldPageStart(const BYTE* body, DWORD length, QfPageEntry* entry);
// Sets or clears the table's all-deleted flag from the entries; 1 when it changed.
int UpdateAllDeletedFlag(QfToc* toc);

// ---- error reports ----

// Hands a job-file error (QfFileErrorCode, the description, the system's reason) to the error
// sink; offset: where in the file it was met.
void ReportQfFileError(int code, const char* description, const char* system_text, DWORD offset = 0);
// The same error as a value, for a hook that decides whether it is passed on.
QfError QfFileError(int code, const char* description, const char* system_text, DWORD offset);

enum QfFileErrorCode {
  QfErrorMemory = 1,
  QfErrorPosition = 3,
  QfErrorRead = 4,
  QfErrorWrite = 5,
  QfErrorNotJobFile = 6,
  QfErrorFault = 7,
};

// ---- reading a whole file ----

// One record of a job file as the walker found it; the body is unpacked.
struct QfRecord {
  QfOpcode head;
  DWORD head_size = 0;
  std::vector<BYTE> body;
};

// Reads a job file's records with every length checked against the file. Reports each failure
// once through ReportQfFileError (the file path as the description for read failures).
class ZInflater;

class QfJobFileReader {
 public:
  QfJobFileReader();
  ~QfJobFileReader();
  QfJobFileReader(const QfJobFileReader&) = delete;
  QfJobFileReader& operator=(const QfJobFileReader&) = delete;

  // Opens a plain job file (or an empty file, which holds nothing) and reads its header record.
  int Open(const char* path);
  // Attaches to an open handle that stays the caller's.
  int Attach(HANDLE handle, const char* path);
  void Close();

  // Reads the record head at the current position, checks that its body lies within the file and
  // that a codec id is known, and reads the body (unpacked to its declared length) unless head_only.
  int ReadRecord(QfRecord* record, int head_only = 0);
  // Reads and checks the record head at the current position as ReadRecord does, parsed in place
  // in the read-ahead window, and stays at the start of its body. Its size goes to head_size.
  int ReadHead(QfOpcode* op, DWORD* head_size);
  // Reads the record at an offset.
  int ReadRecordAt(DWORD offset, QfRecord* record, int head_only = 0);
  // Unpacks the packed body of a record whose head ReadRecord read into out, which has room for
  // the length the body unpacks to and one byte more; moves behind the record. Playback unpacks
  // straight into its record buffer this way.
  int UnpackBody(const QfOpcode& op, BYTE* out, DWORD room, DWORD* got);
  // The length a body unpacks to at most (its stored length when it is not packed).
  DWORD UnpackedLength(const QfOpcode& op) const;
  // The trailer's records in file order (21, 23, ...), with the final u32 not among them.
  int ReadTrailer(std::vector<QfRecord>* records);
  // The page table from the trailer, with old layouts converted and their page setup filled from
  // records 2 and 5.
  int ReadToc(QfTocData* toc);
  // Converts one page-table record (its body read) the same way.
  int ReadTocRecord(const QfRecord& record, QfTocData* toc);

  // Reads n bytes at the current position and moves past them.
  int Read(void* buffer, DWORD n);
  // Failures go to this hook instead of the error sink when one is set.
  using ErrorSink = void (*)(void* user, const QfError& error);
  void SetErrorSink(ErrorSink sink, void* user) {
    sink_ = sink;
    sink_user_ = user;
  }
  // The most a compressed body may unpack to: files before version 10 do not declare it, and later
  // ones must stay within it. 0: compressed bodies are refused (no page table known yet).
  void SetUnpackLimit(DWORD limit) { unpack_limit_ = limit < kQfMaxBodySize ? limit : kQfMaxBodySize; }
  HANDLE GetHandle() const { return handle_; }
  // Forgets the bytes read ahead; whoever writes through the handle calls it.
  void DropBuffer() { window_length_ = 0; }

  int Seek(DWORD offset) {
    if (offset > size_) return Fail(QfErrorPosition, path_.c_str(), "");
    position_ = offset;
    return 1;
  }
  DWORD Tell() const { return position_; }
  DWORD GetFileSize() const { return size_; }
  const QfHeader& GetHeader() const { return header_; }
  int IsEmpty() const { return size_ == 0; }
  // The offset of the first record behind the header (record 2).
  DWORD GetFirstRecordOffset() const { return first_record_; }

 private:
  int Start();
  // The head's checks: the body lies within the file, its codec is known, and what it unpacks to
  // stays within the limits.
  int CheckBody(const QfOpcode& op);
  int Unpack(const QfOpcode& op, BYTE* out, DWORD* got);
  int ReadAt(DWORD offset, void* buffer, DWORD n);
  // The n bytes at an offset inside the read-ahead window (filled from there when they are not in
  // it yet), or null after a failure or when n is larger than the window.
  const BYTE* View(DWORD offset, DWORD n);
  int Fail(int code, const char* description, const char* system_text = "");
  int quiet_ = 0;  // while the header is read: one report for a bad header
  ErrorSink sink_ = nullptr;
  void* sink_user_ = nullptr;
  DWORD unpack_limit_ = kQfMaxBodySize;
  HANDLE handle_ = INVALID_HANDLE_VALUE;  // the file read, opened here or attached
  base::File opened_;                      // the file when Open opened it
  std::string path_;
  DWORD size_ = 0;
  DWORD position_ = 0;
  DWORD first_record_ = 0;
  QfHeader header_;
  // Playback reads record after record: one file read fills the window for many of them.
  static constexpr DWORD kWindowSize = 65536;
  std::vector<BYTE> window_;
  DWORD window_start_ = 0;
  DWORD window_length_ = 0;
  std::unique_ptr<ZInflater> inflater_;  // kept for the packed bodies of the whole file
  std::unique_ptr<BYTE[]> unpack_;       // where a packed body is unpacked
  DWORD unpack_size_ = 0;
};

// ---- writing ----

// Writes a job file front to back in the framing of a given file version: records (optionally
// compressed), and the trailer in the form of that version. What the graphics driver and the
// job-file class write; tests write every older form with it too.
class QfJobFileWriter {
 public:
  QfJobFileWriter() = default;
  ~QfJobFileWriter();
  QfJobFileWriter(const QfJobFileWriter&) = delete;
  QfJobFileWriter& operator=(const QfJobFileWriter&) = delete;

  // Creates the file and writes the signature and the header record.
  int Create(const char* path, DWORD file_word, WORD driver_version);
  // Returns the record's head offset in *offset when given. A codec other than 0 compresses the
  // body with it (file versions 8 and later).
  int WriteRecord(BYTE type, const void* body, DWORD length, int codec = 0, DWORD* offset = nullptr);
  // Trailer records, in the version's form: after the first call the file is in its trailer.
  int WriteTrailerRecord(BYTE type, const void* body, DWORD length);
  // Ends the trailer: record 38 (version 11 and later) or the final u32.
  int Finish();
  int Close();
  DWORD Tell() const { return position_; }
  DWORD GetVersion() const { return version_; }

 private:
  int WriteRaw(const void* data, DWORD n);
  base::File handle_;
  DWORD version_ = 0;
  DWORD position_ = 0;
  DWORD trailer_start_ = 0;
  DWORD last_trailer_record_ = 0;
  int in_trailer_ = 0;
};

// ---- packed containers ----

struct QfPackedEntry {
  DWORD offset = 0;
  DWORD codec = 0;
  DWORD stored_length = 0;
  DWORD unpacked_length = 0;  // kind 1: the stored length
};

// Reads the directory of a container through the open handle: kind (1 or 2) and every entry,
// each checked to lie within the file. A kind other than 1 or 2 gives 1 with no entries.
int ReadPackedDirectory(HANDLE handle, DWORD* kind, std::vector<QfPackedEntry>* entries);
// The deleted-page list behind a member's stored bytes: n page numbers, or all = 1 for
// 0xFFFFFFFF; 0 when the list does not fit in the file.
int ReadPackedDeletedPages(HANDLE handle, const QfPackedEntry& entry, int* all, std::vector<DWORD>* pages);
