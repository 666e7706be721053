// Bodies of the job file's records (framing in jobformat.h): builders for writers and parsers for
// readers. Every parser checks each count and length against the body and returns 0 for a body
// that does not hold what it claims; pointers of a parsed record point into the body.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "jobfile/jobformat.h"
#include "jobfile/rect16.h"

using QfBytes = std::vector<BYTE>;

#pragma pack(push, 1)
// Head of the bitmap records 18, 27 and 31.
struct QfBlitHead {
  BYTE rop3;
  Rect16 source;
  Rect16 dest;
};

// A graphics-state change (records 39 and 13) with every member in place; only the members whose
// flag is set were read.
struct QfGraphicsState {
  std::uint16_t flags;
  BYTE line_cap;
  BYTE line_join;
  float miter_limit;
  std::uint16_t pen_width;
  QfColor pen_color;
  BYTE pen_mix;
  BYTE pen_width_byte;
  BYTE line_style;
  QfColor brush_color;
  BYTE brush_mix;
  BYTE fill_mode;
};

// Head of a brush record (7).
struct QfBrushHead {
  QfResourceId id;
  std::uint32_t style;  // 0 solid, 5 pattern from a device-independent bitmap
  std::uint32_t color;
  BYTE reserved[8];
};

// The 32 bytes behind a font record's description.
struct QfFontTransform {
  float m11, m12, m21, m22;
  BYTE reserved[8];
  std::int16_t x1, y1, x2, y2;
};
#pragma pack(pop)
static_assert(sizeof(QfBlitHead) == 17 && sizeof(QfGraphicsState) == 23 && sizeof(QfBrushHead) == 20 &&
                  sizeof(QfFontTransform) == 32,
              "record layouts");

// Graphics-state member flags, in the order their members follow the flags.
constexpr std::uint16_t kQfStateLineCap = 0x8000, kQfStateLineJoin = 0x4000, kQfStateMiterLimit = 0x2000,
                        kQfStatePenWidth = 0x1000, kQfStatePenColor = 0x0080, kQfStatePenMix = 0x0040,
                        kQfStatePenWidthByte = 0x0020, kQfStateLineStyle = 0x0010, kQfStateBrushColor = 0x0008,
                        kQfStateBrushMix = 0x0004, kQfStateFillMode = 0x0002;

// Text-state change (record 19) flags.
constexpr BYTE kQfTextFont = 0x80, kQfTextColor = 0x40, kQfTextBackColor = 0x20, kQfTextCodePage = 0x10,
               kQfTextBackMode = 0x08;

struct QfTextAttr {
  BYTE flags = 0;
  QfResourceId font_id = 0;
  COLORREF text_color = 0;
  COLORREF back_color = 0;
  DWORD code_page = 0;
  BYTE back_mode = 0;
};

// Text-run flags (record 30).
constexpr BYTE kQfRunAnsi = 0x80, kQfRunWide = 0x40, kQfRunGlyphs = 0x20, kQfRunRect = 0x10;

struct QfTextRun {
  BYTE flags = 0;
  DWORD n = 0;                           // 8-bit characters
  const char* ansi = nullptr;
  DWORD m = 0;                           // UTF-16 characters or glyphs
  const wchar_t* wide = nullptr;         // unaligned data: read with memcpy
  const std::uint16_t* glyphs = nullptr;
  Point16 position = {};
  const std::int16_t* ansi_advances = nullptr;
  const std::int16_t* wide_advances = nullptr;
  Rect16 rect = {};
};

DWORD GetTextRunLength(BYTE flags, DWORD n, DWORD m);
int ParseTextRun(const BYTE* body, DWORD length, QfTextRun* out);
// Values for a builder: the counts come from the texts (at most 255 each).
struct QfTextRunData {
  BYTE flags = 0;
  std::string ansi;
  std::wstring wide;
  std::vector<std::uint16_t> glyphs;
  Point16 position = {};
  std::vector<std::int16_t> ansi_advances;
  std::vector<std::int16_t> wide_advances;
  Rect16 rect = {};
};
int BuildTextRun(const QfTextRunData& run, QfBytes* body);

// Paths: QfPath (records 11, 15-17) with a bounding rectangle and u16 counts, QfPathEx (33-36)
// with short counts. Figure flags: 1 begins a subpath, 2 ends it, 4 restarts the line style,
// 8 closed, 16 Bézier points.
struct QfFigure {
  BYTE flags = 0;
  std::vector<Point16> points;
};
struct QfPathData {
  Rect16 bounds = kEmptyBoundsRect16;  // QfPath only
  BYTE flags = 0;                      // 1 Bézier segments, 2 an ellipse
  std::vector<QfFigure> figures;
};
int ParsePath(const BYTE* body, DWORD length, QfPathData* out);
int ParsePathEx(const BYTE* body, DWORD length, QfPathData* out);
// The same checks without keeping the figures. The extent, when asked for, is the smallest
// rectangle holding every point, right and bottom one beyond the last pixel (empty: no points).
int ScanPath(const BYTE* body, DWORD length);
int ScanPathEx(const BYTE* body, DWORD length, RECT* extent);
// The bounds are computed from the points.
QfBytes BuildPath(const QfPathData& path);
QfBytes BuildPathEx(const QfPathData& path);

int ParseGraphicsState(const BYTE* body, DWORD length, int old_form, QfGraphicsState* out);
QfBytes BuildGraphicsState(const QfGraphicsState& state, int old_form);
int ParseTextAttr(const BYTE* body, DWORD length, QfTextAttr* out);
QfBytes BuildTextAttr(const QfTextAttr& attr);

// Font record (9): id, LOGFONTW (Unicode files) or LOGFONTA, optional transform.
struct QfFontRecord {
  QfResourceId id = 0;
  LOGFONTW wide = {};
  LOGFONTA ansi = {};
  int unicode = 0;
  int has_transform = 0;
  QfFontTransform transform = {};
  // A reference to an embedded font file in the face-name field.
  int embedded = 0;
  QfResourceId font_file_id = 0;
  BYTE reference_flags = 0;  // bit 1 a collection index, bit 2 vertical
  DWORD collection_index = 0;
};
constexpr BYTE kQfFontRefPresent = 0x1, kQfFontRefIndex = 0x2, kQfFontRefVertical = 0x4;
int ParseFontRecord(const BYTE* body, DWORD length, int unicode, DWORD file_version, QfFontRecord* out);
QfBytes BuildFontRecord(const QfFontRecord& font);

// Shapes (record 26): kinds 1 arc, 2 chord, 3 ellipse, 4 clip ellipse, 5 pie, 6 rectangle,
// 7 rounded rectangle.
int ShapePointCount(BYTE kind);
int ParseShape(const BYTE* body, DWORD length, BYTE* kind, std::vector<Point16>* points);
// The same check, and the extent of the points as ScanPathEx gives it.
int ScanShape(const BYTE* body, DWORD length, RECT* extent);
QfBytes BuildShape(BYTE kind, const std::vector<Point16>& points);

// Strings of a record: 8-bit or UTF-16 by the file's Unicode flag, always terminated within the
// body. Wide texts come back as UTF-16, 8-bit ones byte for byte.
int ParseString(const BYTE* body, DWORD length, int unicode, std::wstring* wide, std::string* ansi, DWORD* used);
QfBytes BuildString(const std::wstring& wide, const std::string& ansi, int unicode);
// Name/value pairs (record 40), ended by an empty name.
int ParseNameValues(const BYTE* body, DWORD length, int unicode, std::vector<std::pair<std::wstring, std::wstring>>* wide,
                    std::vector<std::pair<std::string, std::string>>* ansi);
QfBytes BuildNameValues(const std::vector<std::pair<std::wstring, std::wstring>>& wide,
                        const std::vector<std::pair<std::string, std::string>>& ansi, int unicode);
// String table (record 45): {u16 key, string} up to the end of the body.
int ParseStringTable(const BYTE* body, DWORD length, int unicode, std::vector<std::pair<WORD, std::wstring>>* wide,
                     std::vector<std::pair<WORD, std::string>>* ansi);

QfBytes BuildStringTable(const std::vector<std::pair<WORD, std::wstring>>& wide,
                         const std::vector<std::pair<WORD, std::string>>& ansi, int unicode);

// Bitmap records: the blit head, then a BITMAPINFOHEADER whose colour table and bits must lie in
// the body (18), a BITMAP structure whose rows must (27), or JPEG data (31).
struct QfDibRecord {
  QfBlitHead blit = {};
  BITMAPINFOHEADER header = {};
  DWORD colors_offset = 0;  // offsets within the body
  DWORD colors_size = 0;
  DWORD bits_offset = 0;
  DWORD bits_size = 0;
};
int ParseBlitHead(const BYTE* body, DWORD length, QfBlitHead* out);
// DIB after an offset (18: 17, brushes: 20).
int ParseDib(const BYTE* body, DWORD length, DWORD at, QfDibRecord* out);
int ParseBrush(const BYTE* body, DWORD length, QfBrushHead* head, QfDibRecord* pattern);
// A device-dependent bitmap's rows are word aligned: the bytes of one row of `width` pixels of
// `bits_per_pixel` bits. Its bits are read by this rule, so a record holds the rows it claims by it.
unsigned long long DdbRowBytes(long width, unsigned bits_per_pixel);
int ParseDdb(const BYTE* body, DWORD length, QfBlitHead* blit, BITMAP* bitmap, DWORD* bits_offset);

// Checks any record body of its type, as a reader does before using it; 1 when it holds what its
// type says (types without a layout and unused types are accepted).
int CheckRecordBody(BYTE type, const BYTE* body, DWORD length, int unicode, DWORD file_version);
// Whether playback checks a body of the type (CheckRecordBody) before its operation sees it; one
// table of record kinds answers both.
int RecordCheckedBeforePlay(BYTE type);
// Whether a record of the type draws on a page or changes the page's state (clips, states, text
// attributes, saved states): such a record belongs between a page's start and its end.
int RecordBelongsInPage(BYTE type);
