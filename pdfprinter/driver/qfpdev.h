// The graphics driver's device state (the engine's DHPDEV, also the DHSURF of the device
// surface): one zeroed allocation per DrvEnablePDEV. Everything before the settings block is the
// job state, which DrvResetPDEV moves to the new device state as one block; so the job state
// holds only plain values and pointers (no constructors, no destructors).
#pragma once

#include "engine/ddi.h"

#include <cstdint>

#include "codec/zstream.h"
#include "common/devmode.h"
#include "jobfile/jobformat.h"

class File;
class CDispatcher;
struct QfPatchNode;

constexpr WORD kPdevSignature = 0x4651;  // "QF"
constexpr DWORD kPageNodeEntries = 100;
constexpr DWORD kPathBufferSize = 65535;
constexpr DWORD kClipRectMax = 8000;
constexpr DWORD kClipRectBufferSize = 4 + kClipRectMax * 16;  // a count and up to 8000 RECTLs
constexpr DWORD kStagingSize = 1024;
constexpr WORD kCompressRecords = 0x10;  // the settings' Compression bit: deflate long bodies

struct QfPageNode {
  QfPageNode* next;
  DWORD count;
  QfPageEntry entries[kPageNodeEntries];
};

// A name/value block collected from an escape; written into the trailer, newest first.
struct QfNameValueBlock {
  QfNameValueBlock* next;
  DWORD size;
  BYTE* bytes;
};

// The members last written in a graphics-state record and in a text-attribute record.
struct QfGraphicsStateCache {
  WORD valid;
  BYTE end_cap, line_join;
  DWORD miter_limit;  // an f32's bits
  WORD pen_width;
  DWORD pen_id;
  BYTE pen_mix, short_pen_width, line_style;
  DWORD brush_id;
  BYTE brush_mix, fill_mode;
};
struct QfTextAttrCache {
  BYTE valid;
  DWORD font_id, text_color, background_color, code_page;
  BYTE background_mode;
};

// The compressed body being written: the raw-deflate stream and the sink it writes through.
struct QfCompressedBody;

struct QfJobState {
  int failed;
  int doc_open;
  DWORD page_start;  // stream offset behind the current page's start record; 0: no page open
  DWORD job_id;      // the spooler's job of the open document
  int page_count;    // pages ended
  Rect16 page_area;
  Rect16 page_bounds;
  Rect16 portrait_bounds;
  Rect16 other_bounds;
  BYTE last_type;
  RECTL last_fill;
  BYTE last_rop;
  RECTL last_dest, last_source;
  DWORD stream_offset;
  DWORD longest_record, brush_records, font_records, font_file_records, largest_figure, largest_clip;
  QfGraphicsStateCache graphics;
  QfTextAttrCache text;
  QfPageNode* first_node;
  QfPageNode* last_node;
  QfPageEntry* current_entry;
  QfNameValueBlock* name_values;
  DWORD path_capacity;
  BYTE* path_buffer;
  BYTE* clip_copy;
  BYTE* staging;
  DWORD staging_capacity;
  QfCompressedBody* body;
  QfCompressedBody* spare_body;  // the last one finished, kept for the next
  DWORD placeholder_offset;
  HPALETTE default_palette;
  BYTE* clip_rects;
#ifdef QF_KERNEL_BUILD
  // Where the user-mode build keeps its job file and dispatcher client: the length patches.
  QfPatchNode* first_patch;
  QfPatchNode* last_patch;
#else
  File* job_file;
  CDispatcher* dispatcher;
#endif
  WCHAR printer_name[260];
  WCHAR title[256];
  WCHAR output_name[260];
};

// Room behind a DIB header for the largest colour table (256 entries) or three bit-field masks.
constexpr DWORD kDibHeaderArea = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);

// A path collected between the path escapes' begin and end: its packed form (kind 0 collected,
// 2 to be applied as the clip), whether it was made the clip, and what packing it measured.
struct QfEscapePath;
constexpr int kEscapeClipStack = 8;

// The TrueType files met by this device state (driver/text.h).
struct QfFontTableNode;

struct QfPdev {
  WORD signature;
  QfJobState job;
  DriverDevMode settings;
  HANDLE printer;
  HDEV hdev;
  HSURF surface;
  // Scratch of the bitmap conversion: the header being built with its colour table, and the
  // palette-reduction table (also the copy of a table whose unused entries are blanked).
  DWORD dib_header[kDibHeaderArea / 4];
  COLORREF dib_colors[256];
  // The path escapes: nesting of BEGIN_PATH, the collected path and the saved ones.
  int path_nesting;
  QfEscapePath* escape_path;
  QfEscapePath* clip_stack[kEscapeClipStack];
  int clip_depth;
  QfFontTableNode* font_table;
};

static_assert(sizeof(DriverDevMode) == sizeof(DEVMODEW) + kDevModePrivateSize, "the wide settings block");
