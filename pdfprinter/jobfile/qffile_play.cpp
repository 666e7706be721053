// Playback of job files: CQfFile::Play reads records and hands each to a virtual operation. The
// base keeps what every player needs (document and page state, graphics and text state, brush
// and font tables, names, the page transform) and draws nothing.
//
// Every body is checked against its type's layout (CheckRecordBody) before an operation sees
// it, so operations may trust the counts and lengths inside. Playback always moves forward
// through the file, so a damaged file ends it instead of looping.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

#include "base/byte_cursor.h"
#include "common/titles.h"
#include "common/wndplace.h"
#include "jobfile/qffile.h"
#include "jobfile/ttf.h"

namespace {

// Two little-endian bytes are joined and the cast folds the upper half to negative numbers: FF FF
// gives 65535 and then -1. Reading byte by byte works at odd addresses too, where many rectangles
// in record bodies lie.
std::int16_t I16(const BYTE* p) { return static_cast<std::int16_t>(p[0] | p[1] << 8); }

Rect16 ReadRect16(const BYTE* p) { return {I16(p), I16(p + 2), I16(p + 4), I16(p + 6)}; }

// Copies as much of text as fits and terminates it. The size must be at least 1, because the
// terminator is written even when nothing else fits, and text must not be null. With a size of 4,
// "abcdef" becomes "abc".
void CopyCut(char* out, DWORD size, const char* text) {
  DWORD n = 0;
  while (n + 1 < size && text[n]) ++n;
  std::memcpy(out, text, n);
  out[n] = 0;
}

// A font description as a program can ask for one: no text is taller or wider than the longest
// side of the job's largest paper (`largest`); angles repeat every 3600 tenths of a degree; weights
// end at 1000. Damaged values beyond these reach the system's font layer, which spends seconds on
// the glyphs of a font far taller than its page.
void BoundFontDescription(LOGFONTA* f, LONG largest) {
  // The clamp needs a limit that is not negative; LargestPaperSide returns a positive one. The
  // sign of the height survives, which matters because a negative height asks for a character
  // height and a positive one for a cell height.
  f->lfHeight = std::clamp<LONG>(f->lfHeight, -largest, largest);
  f->lfWidth = std::clamp<LONG>(f->lfWidth, -largest, largest);
  // The remainder keeps the sign, so 4500 becomes 900 and -900 stays -900.
  f->lfEscapement %= 3600;
  f->lfOrientation %= 3600;
  f->lfWeight = std::clamp<LONG>(f->lfWeight, 0, 1000);
}

// x * num / den rounded to the nearest, 0 for a zero denominator; never overflows.
int MulDivRound(int x, int num, int den) {
  if (den == 0) return 0;
  // The product of two 32-bit values needs up to 63 bits, so it is formed in 64 bits, where adding
  // half of the denominator still fits. The quotient is cut back to the int range at the end.
  long long p = static_cast<long long>(x) * num;
  const long long half = (den < 0 ? -static_cast<long long>(den) : den) / 2;
  p = (p < 0) == (den < 0) ? p + half : p - half;
  const long long r = p / den;
  return r > 0x7FFFFFFF ? 0x7FFFFFFF : r < -0x7FFFFFFF ? -0x7FFFFFFF : static_cast<int>(r);
}

}  // namespace

// ---- playing ----

int CQfFile::Play(int mode, DWORD page) {
  if (!IsOpen() || is_container_) return 1;
  // Modes that set no start of their own (head, resources, document) read from offset 4.
  DWORD start = 4;
  DWORD stop = 0;
  int has_stop = 0;
  switch (mode) {
    case PlayHead:
      // A document that has been started needs no second head run, so asking for the head again is
      // cheap and leaves the page state alone.
      if (doc_state_ != DocNone) return 1;
      page_index_ = -1;
      break;
    case PlayResources:
      if (resources_enumerated_) return 1;
      // The scan of resources needs a started document, so the head is played first. The nested
      // call moves the file, which does no harm because this run seeks to its own start before the
      // loop.
      if (doc_state_ == DocNone && !Play(PlayHead, 0)) return 0;
      // The flag is set before the scan, not after it. While it runs, EnsureBrush, EnsureFont and
      // EnsureEmbeddedFont then do not jump to other records to load them, as the scan will meet
      // those itself. A scan that fails is not repeated either.
      resources_enumerated_ = 1;
      page_index_ = -1;
      break;
    case PlayPage: {
      const QfPageEntry* e = Entry(page);
      if (!e) {
        ReportError(QfErrorPosition, path_, "illegal page number");
        return 0;
      }
      // An entry without an offset has no records in the file; playing it succeeds and does
      // nothing.
      if (e->offset == 0) return 1;
      // A page that failed before its end left its state behind; this page starts afresh.
      if (doc_state_ == DocInPage) doc_state_ = DocStarted;
      start = e->offset;
      // The index is set here from the argument, so DispatchRecord must not count the page start
      // in this mode.
      page_index_ = static_cast<int>(page);
      break;
    }
    case PlayDocument:
      page_index_ = -1;
      break;
    case PlayTrailer: {
      const DWORD size = reader_.GetFileSize();
      BYTE last[4];
      if (size < 8 || !reader_.Seek(size - 4) || !reader_.Read(last, 4)) return 0;
      start = LoadU32LE(last);
      // Before this version the file ends with a bare offset that is not a record, so the loop
      // must stop in front of those four bytes. Later versions wrap the offset in a record, and
      // OpTrailerEnd ends the run through done.
      if (header_.version < kQfVersionTrailerEnd) {
        stop = size - 4;
        has_stop = 1;
      }
      break;
    }
    default:
      return 0;
  }
  // Play can be entered again while a run is under way, so the outer mode is kept here and put
  // back after the loop.
  const int previous = play_mode_;
  play_mode_ = mode;
  std::memset(stat_count_, 0, sizeof stat_count_);
  std::memset(stat_bytes_, 0, sizeof stat_bytes_);
  int result = reader_.Seek(start);
  while (result) {
    if (has_stop && reader_.Tell() == stop) break;
    QfOpcode record;
    if (!ReadOpcodeHeader(&record, ReadForPlayback)) {
      result = 0;
      break;
    }
    // A callback replaces FilterOpcode instead of adding to it. An answer of 0 ends playback as
    // failed, 2 steps over the record, 3 says that the file has been positioned by the callee, and
    // other values dispatch the record.
    const int filter = callbacks_[0] ? callbacks_[0](this, &record, callback_users_[0]) : FilterOpcode(&record);
    if (filter == 0) {
      result = 0;
      break;
    }
    if (filter == 3) {
      // The callee positioned the file; one that did not move past the record would loop.
      if (reader_.Tell() > record.head_offset) continue;
    } else if (filter != 2) {
      int done = 0;
      try {
        result = DispatchRecord(mode, &record, &done);
      } catch (const std::exception&) {
        // MergeTextRuns raises this flag around its read. An exception thrown from that read skips
        // the line that lowers it, so it is lowered here.
        reading_ahead_ = 0;
        char text[64];
        std::snprintf(text, sizeof text, "opcode %d at offset %08lx", record.type, record.head_offset);
        ReportError(QfErrorFault, path_, text);
        result = 0;
      }
      // Two different ends: a result of 0 is a failure, done with a result of 1 is a regular end.
      // In both cases the file is left where it is, without skipping the rest of the record.
      if (!result || done) break;
    }
    // Text runs merged into this record have already been drawn. SkipOpcode would lead to the
    // first of them and draw it a second time, so the offset behind the last one is used, once,
    // and cleared.
    if (skip_to_) {
      result = reader_.Seek(skip_to_);
      skip_to_ = 0;
    } else {
      result = SkipOpcode(&record);
    }
  }
  // A merged run that failed to draw leaves the loop before its offset is used. Left standing, the
  // offset would make the next run jump after its first record.
  skip_to_ = 0;
  // A page is played from its start to its end; one that stops short leaves its page open.
  if (result && mode == PlayPage && doc_state_ == DocInPage) {
    char text[80];
    std::snprintf(text, sizeof text, "the page at offset %08lx has no end", start);
    ReportError(QfErrorNotJobFile, path_, text);
    result = 0;
  }
  play_mode_ = previous;
  return result;
}

// Returns 0 so that DispatchRecord can return the call's value directly and end playback with it.
int CQfFile::ReportOutOfPlace(const QfOpcode& record) {
  char text[80];
  std::snprintf(text, sizeof text, "opcode %d at offset %08lx is out of place", record.type, record.head_offset);
  ReportError(QfErrorNotJobFile, path_, text);
  return 0;
}

// Decides whether the operations may rely on the lengths and counts inside a body. There are three
// cases, since a bitmap or JPEG image may still lie partly in the file, where the check of whole
// bodies cannot be applied.
int CQfFile::CheckBody(const QfOpcode& record) {
  int ok;
  if (record.type == OpDib && record.codec == 0 && record.bytes_unread) {
    // A run-length coded bitmap whose run bytes are still in the file: the header and colour table
    // must lie in what was read.
    QfDibRecord dib;
    // ParseDib is given the full stored length, unread bytes included, so it accepts a body whose
    // run bytes are not in memory yet. The sum after it makes sure that the colour table is in
    // memory. A bitmap with unread bytes that is not run-length coded fails.
    ok = ParseDib(record.data, QfStoredLength(record), sizeof(QfBlitHead), &dib) &&
         dib.colors_offset + dib.colors_size <= record.bytes_read &&
         (dib.header.biCompression == BI_RLE8 || dib.header.biCompression == BI_RLE4);
  } else if (record.type == OpJpeg) {
    // Only the head is required, the image may follow from the file. DispatchRecord subtracts the
    // head size from the length of a coded body, and a shorter body would make that unsigned
    // subtraction wrap.
    ok = (record.codec ? record.decompressed_length : record.bytes_read) >= kQfBlitHeadSize;
  } else {
    const DWORD length = record.codec ? record.decompressed_length : record.bytes_read;
    ok = CheckRecordBody(record.type, record.data, length, header_.unicode, header_.version);
  }
  if (!ok) {
    char text[80];
    std::snprintf(text, sizeof text, "opcode %d at offset %08lx is damaged", record.type, record.head_offset);
    ReportError(QfErrorNotJobFile, path_, text);
  }
  return ok;
}

// Returns 0 to end playback as failed and 1 to go on; done set to 1 ends it as complete. In
// resource mode the tables alone are filled, in the other modes the order of records is checked
// first and then the operation for the type is called.
int CQfFile::DispatchRecord(int mode, QfOpcode* record, int* done) {
  BYTE* body = record->data;
  const DWORD length = record->codec ? record->decompressed_length : record->bytes_read;
  const BYTE type = record->type;
  current_head_ = record->head_offset;
  // The check is made on demand, so a damaged body stops playback where the record would be used,
  // and not where it is passed over.
  auto checked = [&]() { return CheckBody(*record); };
  if (mode == PlayResources) {
    switch (type) {
      // The scan stops without EndDoc, so the document stays started for the pages that are played
      // afterwards.
      case OpEndOfData: case OpDocEnd:
        *done = 1;
        return 1;
      case OpPageStart: case OpPageStartEx:
        // Pages are counted but not opened: PageStart is not called and the document state does
        // not change during the scan.
        ++page_index_;
        return 1;
      case OpBrush: return checked() && OnBrush(record);
      case OpEmbeddedFont: case OpFontFile: return checked() && OnFontFile(record);
      case OpFont: return checked() && OnFont(record);
      case OpNameValues: return checked() && OnNameValues(body, length);
      default: return 1;
    }
  }
  // Three things are refused below: a page run whose first record is not a page start, a page
  // start or end of data while a page is still open, and a record that belongs in a page when none
  // is open.
  const bool page_start = type == OpPageStart || type == OpPageStartEx;
  // Drawing outside a page would reach an output that has no page open (the converter's content
  // before the first page, between two pages).
  if ((mode == PlayPage && doc_state_ != DocInPage && !page_start) ||
      (doc_state_ == DocInPage && (page_start || type == OpEndOfData || type == OpDocEnd)) ||
      (doc_state_ != DocInPage && RecordBelongsInPage(type)))
    return ReportOutOfPlace(*record);
  if (WantsXorReduce(*record)) {
    // A negative answer ends playback as failed, 0 drops this record and goes on behind it, and a
    // positive one lets the record be played below.
    const int reduced = XorReduce(record);
    if (reduced < 0) return 0;
    if (reduced == 0) return 1;  // skipped
  }
  switch (type) {
    case OpEndOfData: case OpDocEnd:
      *done = 1;
      return EndDoc();
    case OpDocStart:
      // The head run ends with this record; the other modes read on to the first page.
      if (mode == PlayHead) *done = 1;
      return DocStart();
    case OpPageStart: case OpPageStartEx: {
      if (!checked()) return 0;
      // Playback of a document starts at index -1, so the first page start gives page 0. A page
      // run has set the index already, and counting here would pick the entry of the following
      // page.
      if (mode != PlayPage) ++page_index_;
      QfPageStartData data;
      if (type == OpPageStartEx && length >= 1) {
        data.flags = body[0];
        // The word is present only with the top flag bit and is stored low byte first: a body of
        // 80 10 01 gives flags 0x80 and the value 0x0110. A shorter body keeps the default value.
        if ((data.flags & 0x80) && length >= 3) data.value = static_cast<WORD>(body[1] | body[2] << 8);
      }
      return PageStart(data);
    }
    case OpPageEnd:
      // A page run ends here and leaves the following pages alone; a document run goes on.
      if (mode == PlayPage) *done = 1;
      return EndPage();
    case OpBrush: case OpEmbeddedFont: case OpFontFile: case OpFont: case OpNameValues:
      // Once the resources are enumerated the tables count as complete, and these records are
      // passed over without a check. Before that they are entered as playback meets them.
      if (resources_enumerated_) return 1;
      if (!checked()) return 0;
      if (type == OpBrush) return OnBrush(record);
      if (type == OpFont) return OnFont(record);
      if (type == OpNameValues) return OnNameValues(body, length);
      return OnFontFile(record);
    default:
      break;
  }
  if (RecordCheckedBeforePlay(type) && !checked()) return 0;
  switch (type) {
    // Every clip case notes the offset of its record before the operation runs, so last_clip_
    // names the newest clip record even if that operation fails. ClearPageState sets it back to 0.
    case OpClipNone: last_clip_ = record->head_offset; return ClipNone();
    case OpClipPath: last_clip_ = record->head_offset; return ClipPath(body, length);
    case OpClipRects:
      last_clip_ = record->head_offset;
      // The rectangle count follows from the length alone: 24 bytes are 3 rectangles.
      return ClipRects(reinterpret_cast<const Rect16*>(body), length / sizeof(Rect16));
    case OpClipPathEx: last_clip_ = record->head_offset; return ClipPathEx(body, length);
    case OpGraphicsStateOld: case OpGraphicsState: {
      QfGraphicsState change;
      if (!ParseGraphicsState(body, length, type == OpGraphicsStateOld, &change)) return 0;
      return SetGraphicsState(change);
    }
    case OpPatBlt: return PatBlt(body, length);
    case OpStrokePath: case OpFillPath: case OpStrokeFillPath: return Path(type, body, length);
    case OpStrokePathEx: case OpFillPathEx: case OpStrokeFillPathEx: return PathEx(type, body, length);
    case OpDib: return Dib(body, length);
    case OpDdb: return Ddb(body, length);
    case OpShape: return OnShape(body, length);
    case OpTextAttr: return OnTextAttr(body, length);
    case OpTextRun: return OnTextRun(body, length);
    case OpSaveState: return OnSaveState();
    case OpRestoreState: return OnRestoreState();
    case OpText:
      // The buffer holds kOpcodeBufferSlack bytes behind every body: the text gets its terminator.
      body[length] = 0;
      body[length + 1] = 0;
      return OnText(body, length);
    case OpJpeg: {
      // A coded body has been unpacked into the buffer, so its image follows the head there. For
      // an uncoded body the image is taken from the file, and bytes_unread tells how much of it is
      // left.
      const DWORD in_buffer = record->codec ? length - kQfBlitHeadSize : 0;
      if (in_buffer + record->bytes_unread == 0) return 1;  // a head without an image
      return Jpeg(body, record->bytes_unread, in_buffer);
    }
    case OpTrailerEnd:
      *done = 1;
      return OnTrailerEnd(body, length);
    case 4: case OpPatchList: case 37:
      return 1;
    case OpHeader: case OpToc: case OpDocString22: case OpTitle: case OpAppName: case OpAppDataOld:
    case OpOutputName: case OpAppData: case OpStringTable:
      return header_.version >= kQfVersionTrailerStart ? PlayTrailerOpcode(record) : 1;
    default:
      // An unknown type is passed over as a success, so it does not stop the records behind it
      // from playing.
      return 1;  // 46-255: not used
  }
}

int CQfFile::ParseObjects() {
  if (resources_enumerated_) return 1;
  const QfToc* t = GetToc();
  // When playback has already met as many brushes and fonts as the page table lists, the scan
  // through the file is saved. Both tables refuse entries beyond those counts and entries with an
  // id they already hold.
  if (t && brushes_.size() == t->brush_count && fonts_.size() == t->font_count) {
    resources_enumerated_ = 1;
    return 1;
  }
  return Play(PlayResources, 0);
}

void CQfFile::ResetPlayback() {
  ReleaseFont();
  doc_state_ = DocNone;
  page_index_ = -1;
  page_entry_ = QfPageEntry();
  page_settings_ = QfPageSettings();
  brushes_.clear();
  fonts_.clear();
  // This is an index into fonts_, which has just been emptied, so it must be dropped together with
  // the table.
  current_font_ = -1;
  skip_to_ = 0;
  ClearPageState();
}

// ---- document and pages ----

int CQfFile::DocStart() {
  const QfToc* t = GetToc();
  // Without a page table there is neither a resolution nor an entry for any page, so the document
  // cannot start. The state stays DocNone, and a later head run tries again.
  if (!t) return 0;
  page_settings_.resolution = t->resolution;
  doc_state_ = DocStarted;
  return 1;
}

// The record's own data is not used here. The page is found through page_index_, which Play or
// DispatchRecord must have set before, and its paper comes from the page table.
int CQfFile::PageStart(const QfPageStartData&) {
  const QfPageEntry* e = page_index_ < 0 ? nullptr : Entry(static_cast<DWORD>(page_index_));
  if (!e) {
    // More page starts than the page table lists: the file is damaged.
    if (GetToc()) ReportError(QfErrorPosition, path_, "illegal page number");
    return 0;
  }
  page_entry_ = *e;
  page_settings_.paper_code = e->paper_code;
  page_settings_.orientation = e->orientation;
  // Codes from 256 on carry their own size in the page table. For a code of 9 the size fields
  // become 0 and the code alone names the paper; for 256 the entry's width and length are taken.
  page_settings_.paper_size_present = e->paper_code >= 256;
  page_settings_.paper_width = e->paper_code >= 256 ? e->paper_width : 0;
  page_settings_.paper_length = e->paper_code >= 256 ? e->paper_length : 0;
  doc_state_ = DocInPage;
  ResetPageState();
  // The clip is removed after the state has been cleared, so each page starts unclipped with
  // default attributes. A player whose ClipNone fails ends the page here.
  return ClipNone() != 0;
}

int CQfFile::EndPage() {
  // Leaving DocInPage is what lets DispatchRecord accept the next page start or the end of the
  // document.
  doc_state_ = DocStarted;
  ResetPageState();
  return 1;
}

int CQfFile::EndDoc() {
  // Back to DocNone, so that a later head run starts the document again instead of returning at
  // once.
  doc_state_ = DocNone;
  return 1;
}

void CQfFile::ResetPageState() { ClearPageState(); }

// Sets what holds on a page until a state record says otherwise: a black pen one unit wide, a
// white brush, and transparent text background. The brush and font tables stay, since they belong
// to the document, but no font is selected until a text attribute names one.
void CQfFile::ClearPageState() {
  graphics_state_ = QfGraphicsState();
  graphics_state_.miter_limit = 10.0f;
  graphics_state_.pen_width = 1;
  graphics_state_.pen_color = kQfStockBlack;
  graphics_state_.pen_mix = R2_COPYPEN;
  graphics_state_.brush_color = kQfStockWhite;
  graphics_state_.brush_mix = R2_COPYPEN;
  graphics_state_.fill_mode = WINDING;
  text_state_ = QfTextState();
  text_state_.back_color = 0xFFFFFF;
  text_state_.back_mode = TRANSPARENT;
  current_font_ = -1;
  last_clip_ = 0;
  ClearXorPattern();
  xor_none_start_ = xor_none_end_ = 0;
}

// ---- states, brushes and fonts ----

int CQfFile::SetGraphicsState(const QfGraphicsState& change) {
  QfGraphicsState& s = graphics_state_;
  // The flags add up over the page, so they tell which members have been set since the last
  // clearing, while change.flags tells what this one record sets. Members without a flag in the
  // record keep their value.
  s.flags |= change.flags;
  if (change.flags & kQfStateLineCap) s.line_cap = change.line_cap;
  if (change.flags & kQfStateLineJoin) s.line_join = change.line_join;
  if (change.flags & kQfStateMiterLimit) s.miter_limit = change.miter_limit;
  // As a font, a pen is at most as wide as the longest side of the job's largest paper: a damaged
  // width of 61,184 units on a page of a few hundred cost the reader's drawing of a few dozen short
  // paths two minutes, the system widening and filling each line in full.
  if (change.flags & kQfStatePenWidth)
    s.pen_width = static_cast<WORD>(std::min<LONG>(change.pen_width, LargestPaperSide()));
  if (change.flags & kQfStatePenColor) {
    s.pen_color = change.pen_color;
    // The colour may name a brush record that playback has not met yet, which is loaded now. A
    // failed load ends the change half way, with the members above already set.
    if (!EnsureBrush(s.pen_color)) return 0;
  }
  if (change.flags & kQfStatePenMix) s.pen_mix = change.pen_mix;
  // Comes after the wide form on purpose of order: a record with a width of 300 and a byte width
  // of 5 ends with a pen of 5 units.
  if (change.flags & kQfStatePenWidthByte) {
    s.pen_width_byte = change.pen_width_byte;
    s.pen_width = change.pen_width_byte;
  }
  if (change.flags & kQfStateLineStyle) s.line_style = change.line_style;
  if (change.flags & kQfStateBrushColor) {
    s.brush_color = change.brush_color;
    if (!EnsureBrush(s.brush_color)) return 0;
  }
  if (change.flags & kQfStateBrushMix) s.brush_mix = change.brush_mix;
  if (change.flags & kQfStateFillMode) s.fill_mode = change.fill_mode;
  return 1;
}

int CQfFile::OnBrush(QfOpcode* record) {
  const DWORD length = record->codec ? record->decompressed_length : QfStoredLength(*record);
  QfBrushHead head;
  QfDibRecord pattern;
  if (!ParseBrush(record->data, length, &head, &pattern)) return 1;  // a damaged brush paints nothing
  // The first brush with an id stays and a repeated one is ignored, so a record that was loaded
  // ahead through EnsureBrush can be met again in the stream without harm.
  if (FindBrush(head.id, nullptr)) return 1;
  // The page table counts the brushes; one beyond its count is not kept.
  if (brushes_.size() >= brush_capacity_) return 1;
  QfBrushEntry entry;
  entry.head = head;
  // The pattern is copied, as the entry outlives the record it came from. A body that is no longer
  // than the head leaves the pattern empty.
  if (length > sizeof(QfBrushHead)) entry.pattern.assign(record->data + sizeof(QfBrushHead), record->data + length);
  brushes_.push_back(std::move(entry));
  return 1;
}

// Searches by id in the order of entry. The pointer leads into the vector and must not be held
// across a call that can add a brush, such as EnsureBrush or OnBrush. The index is written only
// when the brush is found.
const QfBrushEntry* CQfFile::FindBrush(QfResourceId id, DWORD* index) const {
  for (DWORD i = 0; i < brushes_.size(); ++i) {
    if (brushes_[i].head.id == id) {
      if (index) *index = i;
      return &brushes_[i];
    }
  }
  return nullptr;
}

// Gives the plain colour behind any of the three kinds of colour value. On a return of 0 the
// caller's variable is untouched, so it must look at the result first.
int CQfFile::ResolveColor(QfColor color, COLORREF* rgb) const {
  switch (GetQfColorKind(color)) {
    case QfColorStock: {
      int has = 0;
      const COLORREF c = QfStockColorRgb(color & kQfIdMask, &has);
      if (!has) return 0;
      *rgb = c;
      return 1;
    }
    case QfColorRgb:
      *rgb = color & 0xFFFFFF;
      return 1;
    default: {
      const QfBrushEntry* b = FindBrush(color, nullptr);
      // A brush of another style has no single colour to give, and neither has an id that is not
      // in the table.
      if (!b || b->head.style != 0) return 0;
      *rgb = b->head.color & 0xFFFFFF;
      return 1;
    }
  }
}

// Loads the brush that a colour refers to unless it is there already. A return of 1 does not
// promise that the brush exists: colours of other kinds, ids that hold no offset and an enumerated
// file all give 1 at once. Users still have to look it up.
int CQfFile::EnsureBrush(QfColor value) {
  if (resources_enumerated_ || GetQfColorKind(value) != QfColorBrush || !IsQfOffsetId(value)) return 1;
  if (FindBrush(value, nullptr)) return 1;
  // Such an id carries the file offset of its record in the bits of the mask.
  return LoadResourceAt(value & kQfIdMask);
}

int CQfFile::OnFont(QfOpcode* record) {
  const DWORD length = record->codec ? record->decompressed_length : QfStoredLength(*record);
  QfFontRecord font;
  // A damaged record and a repeated id both count as success: the font is not entered, and
  // playback goes on.
  if (!ParseFontRecord(record->data, length, header_.unicode, header_.version, &font)) return 1;
  if (FindFont(font.id, nullptr)) return 1;
  // While it is entered, the font is on the list that LoadResourceAt looks at.
  class Entering {
   public:
    // The list works as a stack. Loading an embedded font can lead into another font record, so
    // while this font is entered deeper ones may be pushed and popped, and afterwards the last
    // element is this font again.
    Entering(std::vector<EnteringFont>* list, DWORD offset) : list_(list) { list_->push_back({offset, false}); }
    // The destructor takes the entry off on every way out, exceptions included, so the list cannot
    // keep a font that is no longer being entered.
    ~Entering() { list_->pop_back(); }
    Entering(const Entering&) = delete;
    Entering& operator=(const Entering&) = delete;

   private:
    std::vector<EnteringFont>* list_;
  } entering(&entering_fonts_, record->head_offset);
  // An 8-bit record can be stored as it is. It takes at most 96 bytes: 4 for the id, 60 for the
  // LOGFONTA and 32 for the transform; anything behind that is cut off.
  if (!header_.unicode) return SelectFont(record->data, length < 96 ? length : 96);
  // The 8-bit form: the face name converted, the 12 bytes of an embedded-font reference kept.
  BYTE ansi[96] = {};
  const DWORD id = font.id;
  std::memcpy(ansi, &id, 4);
  LOGFONTA a = {};
  // The two LOGFONT forms have the same layout up to the face name, so the first 28 bytes can be
  // copied unchanged and only the name needs converting.
  std::memcpy(&a, &font.wide, offsetof(LOGFONTW, lfFaceName));
  if (font.embedded) {
    std::memcpy(a.lfFaceName, font.wide.lfFaceName, 12);
  } else {
    WideCharToMultiByte(CP_ACP, 0, font.wide.lfFaceName, -1, a.lfFaceName, LF_FACESIZE, nullptr, nullptr);
    // The conversion writes no terminator when the name does not fit, which happens when
    // double-byte characters need more than 32 bytes.
    a.lfFaceName[LF_FACESIZE - 1] = 0;
  }
  std::memcpy(ansi + 4, &a, sizeof a);
  DWORD ansi_length = 4 + sizeof a;
  if (font.has_transform) {
    std::memcpy(ansi + ansi_length, &font.transform, sizeof font.transform);
    ansi_length += sizeof font.transform;
  }
  return SelectFont(ansi, ansi_length);
}

int CQfFile::SelectFont(const BYTE* record, DWORD length) {
  // A record too short for a LOGFONTA or too long for the entry is dropped without failing
  // playback.
  if (length < 4 + sizeof(LOGFONTA) || length > sizeof(QfFontEntry::record)) return 1;
  QfFontEntry entry;
  std::memcpy(entry.record, record, length);
  entry.length = length;
  entry.id = LoadU32LE(record);
  std::memcpy(&entry.font, record + 4, sizeof entry.font);
  LOGFONTA& f = entry.font;
  // The transform is used only when the description has no size of its own; otherwise height,
  // width and angle stay as recorded.
  if (length == 96 && f.lfHeight == 0 && f.lfWidth == 0) {
    QfFontTransform t;
    std::memcpy(&t, record + 4 + sizeof(LOGFONTA), sizeof t);
    int escapement;
    // The angle comes out in tenths of a degree from 0 to 3599. Quarter turns are answered
    // directly. Otherwise m11 = 1 with m12 = -1 gives 450, and m11 = 1 with m12 = 1 gives -450,
    // which becomes 3150.
    if (std::fabs(t.m12) < 1e-6f) {
      escapement = t.m11 > 0 ? 0 : 1800;
    } else if (std::fabs(t.m11) < 1e-6f) {
      escapement = t.m12 >= 0 ? 2700 : 900;
    } else {
      escapement = static_cast<int>(std::atan2(-t.m12, t.m11) * 3600.0 / (2 * 3.14159265358979323846));
      if (escapement < 0) escapement += 3600;
    }
    // The height is the length of the vector (x1, y1): 30 and 40 give 50. It is stored as -50,
    // because the system takes a negative height as the character height without internal leading.
    f.lfHeight = -static_cast<LONG>(std::lround(std::hypot(double(t.x1), double(t.y1))));
    if (std::fabs(t.m11 - t.m22) >= 1e-6f || std::fabs(t.m12 - t.m21) >= 1e-6f) {
      f.lfWidth = static_cast<LONG>(std::lround(std::hypot(double(t.x2), double(t.y2))));
    }
    f.lfEscapement = f.lfOrientation = escapement;
  }
  // Must follow the transform step, which may just have produced the height, and come before the
  // copy back into the record.
  BoundFontDescription(&f, LargestPaperSide());
  QfFontRecord parsed;
  if (ParseFontRecord(record, length, 0, header_.version, &parsed) && parsed.embedded) {
    // The face becomes the family name of the installed copy of the job's font file; when that
    // file is missing or was refused, the system chooses a font by the other attributes.
    EnsureEmbeddedFont(parsed.font_file_id);
    // A font whose font file leads back to it is damage: it is not entered, as a damaged font
    // record is not, and text that names it is drawn without it.
    if (!entering_fonts_.empty() && entering_fonts_.back().in_cycle) return 1;
    // The index counts the members of a font collection. Without the flag the first member is
    // meant.
    const DWORD index = (parsed.reference_flags & kQfFontRefIndex) ? parsed.collection_index : 0;
    std::memset(f.lfFaceName, 0, sizeof f.lfFaceName);
    // The face field still held the bytes of the reference, hence the clearing before. Mode 2 asks
    // for the name under which the file was installed; mode 1 would give the font's original one.
    // If nothing is found the name stays empty.
    FindEmbeddedFont(parsed.font_file_id, index, nullptr, 2, f.lfFaceName, LF_FACESIZE);
    // An empty name must not get the vertical mark, or it would turn into a face called "@".
    if ((parsed.reference_flags & kQfFontRefVertical) && f.lfFaceName[0]) MakeVerticalFaceName(f.lfFaceName, LF_FACESIZE);
  }
  f.lfFaceName[LF_FACESIZE - 1] = 0;
  // Keeps the raw record and entry.font alike after the changes to size, angle and face.
  std::memcpy(entry.record + 4, &f, sizeof f);
  // The page table counts the fonts; one beyond its count is not kept.
  if (fonts_.size() >= font_capacity_) return 1;
  fonts_.push_back(entry);
  return 1;
}

// Walks the page table until Entry finds no further page. A table without a usable size gives
// 32767, the largest signed 16-bit coordinate, so the result is positive and fits as a limit for
// fonts and pens.
LONG CQfFile::LargestPaperSide() const {
  LONG largest = 0;
  for (DWORD n = 0; const QfPageEntry* e = Entry(n); ++n)
    largest = std::max<LONG>({largest, e->paper_width, e->paper_length});
  return largest > 0 ? largest : 32767;
}

const QfFontEntry* CQfFile::FindFont(QfResourceId id, DWORD* index) const {
  for (DWORD i = 0; i < fonts_.size(); ++i) {
    if (fonts_[i].id == id) {
      if (index) *index = i;
      return &fonts_[i];
    }
  }
  return nullptr;
}

// Works as EnsureBrush does: 1 means that no load failed, not that the font is in the table.
// OnTextAttr therefore searches again afterwards.
int CQfFile::EnsureFont(QfResourceId id) {
  if (resources_enumerated_ || !IsQfOffsetId(id) || FindFont(id, nullptr)) return 1;
  return LoadResourceAt(id & kQfIdMask);
}

// Gives sine and cosine as 16.16 fixed-point numbers for an angle in tenths of a degree. An angle
// of 900 gives 0, 0x10000, -0x10000, 0, and 450 gives 46340, 46340, -46340, 46340.
void CQfFile::EscapementMatrix(int escapement, int out[4]) {
  if (escapement == 0) {
    out[0] = out[3] = 0x10000;
    out[1] = out[2] = 0;
    return;
  }
  const double a = escapement * 3.14159265358979323846 / 1800.0;
  const double s = std::sin(a), c = std::cos(a);
  // Quarter turns are set to exact values, so they do not depend on how sine and cosine happen to
  // round before the cast cuts off the fraction.
  if (std::fabs(s) < 1e-6) {
    out[0] = out[3] = c < 0 ? -0x10000 : 0x10000;
    out[1] = out[2] = 0;
  } else if (std::fabs(c) < 1e-6) {
    out[0] = out[3] = 0;
    out[1] = s < 0 ? -0x10000 : 0x10000;
    out[2] = -out[1];
  } else {
    out[0] = out[3] = static_cast<int>(c * 65536.0);
    out[1] = static_cast<int>(s * 65536.0);
    out[2] = -out[1];
  }
}

int CQfFile::SelectLogFont(const LOGFONTA& font) {
  // A player without a device context needs no system font, so this counts as success.
  if (!GetDeviceContext()) return 1;
  ReleaseFont();
  created_font_.reset(CreateFontIndirectA(&font));
  if (!created_font_) return 0;
  font_selection_.emplace(GetDeviceContext(), created_font_.get());
  return 1;
}

void CQfFile::ReleaseFont() {
  // The order matters: the selection goes first, because a GDI font should not be deleted while it
  // is selected into a device context.
  font_selection_.reset();
  created_font_.reset();
}

int CQfFile::OnTextAttr(const BYTE* body, DWORD length) {
  QfTextAttr change;
  if (!ParseTextAttr(body, length, &change)) return 0;
  text_state_.flags |= change.flags;
  // The font comes before the other attributes because it brings its own code page. A code page in
  // the same record is applied further down and wins.
  if (change.flags & kQfTextFont) {
    text_state_.font_id = change.font_id;
    if (!EnsureFont(change.font_id)) return 0;
    DWORD index = 0;
    // An index is kept instead of a pointer, since fonts_ can grow and move. A font that is not in
    // the table gives -1; text then goes on without a font and with the earlier code page.
    current_font_ = FindFont(change.font_id, &index) ? static_cast<int>(index) : -1;
    if (current_font_ >= 0) {
      QfFontEntry& f = fonts_[current_font_];
      // The font must be selected before GetFontInfo runs, which reads metrics and language flags
      // from the device context.
      if (GetDeviceContext() && !SelectLogFont(f.font)) return 0;
      if (!GetFontInfo(&f)) return 0;
      text_state_.code_page = f.code_page;
    }
  }
  if (change.flags & kQfTextColor) text_state_.text_color = change.text_color;
  if (change.flags & kQfTextBackColor) text_state_.back_color = change.back_color;
  if (change.flags & kQfTextCodePage) text_state_.code_page = change.code_page;
  if (change.flags & kQfTextBackMode) text_state_.back_mode = change.back_mode;
  return 1;
}

// ---- names ----

int CQfFile::SetTitle(const char* title) {
  CopyCut(job_name_, sizeof job_name_, title);
  CleanupJobName(job_name_);
  return 1;
}

int CQfFile::SetAppName(const char* name) {
  CopyCut(app_name_, sizeof app_name_, name);
  return 1;
}

int CQfFile::SetOutputName(const char* name) {
  CopyCut(output_name_, sizeof output_name_, name);
  return 1;
}

int CQfFile::SetDocString22(const char* text) {
  CopyCut(doc_string22_, sizeof doc_string22_, text);
  return 1;
}

// ---- shapes and bitmaps ----

int CQfFile::OnShape(const BYTE* body, DWORD length) {
  if (length < 1) return 0;
  const Point16* points = reinterpret_cast<const Point16*>(body + 1);
  // The first byte is the kind of shape and the rest are points of 4 bytes: a body of 17 bytes
  // holds 4 points. Whether that number suits the shape is left to the operation.
  const DWORD count = (length - 1) / sizeof(Point16);
  switch (body[0]) {
    case 1: return OnShapeArc(points, count);
    case 2: return OnShapeChord(points, count);
    case 3: return OnShapeEllipse(points, count);
    case 4: return OnShapeEllipse2(points, count);
    case 5: return OnShapePie(points, count);
    case 6: return OnShapeRect(points, count);
    case 7: return OnShapeRoundRect(points, count);
    default: return 0;
  }
}

// Checks the bitmap and completes it in place, which is why the body is not const here. The
// address written into it points into the same buffer and holds only as long as that buffer does.
int CQfFile::Ddb(BYTE* body, DWORD length) {
  QfBlitHead blit;
  BITMAP bitmap;
  DWORD bits = 0;
  if (!ParseDdb(body, length, &blit, &bitmap, &bits)) return 0;
  // The stored pointer field (offset 20 of the BITMAP) gets the bits' address in memory.
  BYTE* address = body + bits;
  std::memcpy(body + sizeof(QfBlitHead) + 20, &address, sizeof address);
  return 1;
}

// ---- text ----

// Converts characters to 8-bit text with one 32-bit advance per byte: a double-byte character's
// advance goes to its lead byte, 0 to its trail byte. Returns the byte count.
int CQfFile::ConvertText(const BYTE* chars, DWORD count, int wide, char* out, DWORD size, int* advances,
                         const std::int16_t* advances16) {
  const QfFontEntry* font = GetCurrentFont();
  const int dbcs = font && (font->language_flags & GCP_DBCS);
  const UINT cp = text_state_.code_page ? text_state_.code_page : CP_ACP;
  DWORD n = 0;
  for (DWORD i = 0; i < count; ++i) {
    std::int16_t adv;
    // The advances can start at an odd address inside a record, so they are copied out and not
    // read through the pointer.
    std::memcpy(&adv, advances16 + i, 2);
    if (wide) {
      wchar_t c;
      std::memcpy(&c, chars + 2 * i, 2);
      char bytes[8];
      int got = WideCharToMultiByte(cp, 0, &c, 1, bytes, sizeof bytes, nullptr, nullptr);
      if (got <= 0) {
        // A character the code page cannot convert still takes one place, so the advances behind
        // it stay with their characters.
        bytes[0] = '?';
        got = 1;
      }
      // Stops before a character that does not fit whole, so no double-byte character is split and
      // one byte is left for the terminator.
      if (n + got >= size) break;
      for (int k = 0; k < got; ++k) {
        advances[n] = k == 0 ? adv : 0;
        out[n++] = bytes[k];
      }
    } else {
      if (n + 1 >= size) break;
      advances[n] = adv;
      out[n++] = static_cast<char>(chars[i]);
    }
  }
  out[n] = 0;
  // Stored 8-bit text has an advance for each byte. The pair's sum moves to the lead byte, so 6
  // and 6 become 12 and 0 and the total width stays the same. The extra step past the trail byte
  // keeps it from being taken for a lead byte.
  if (!wide && dbcs) {
    for (DWORD i = 0; i + 1 < n; ++i) {
      if (IsDBCSLeadByteEx(cp, static_cast<BYTE>(out[i]))) {
        advances[i] += advances[i + 1];
        advances[i + 1] = 0;
        ++i;
      }
    }
  }
  return static_cast<int>(n);
}

int CQfFile::OnText(const BYTE* body, DWORD length) {
  const DWORD n = body[0];
  if (n == 0) return 1;
  const DWORD unit = header_.unicode ? 2 : 1;
  const BYTE* chars = body + 1;
  const BYTE* tail = chars + (n + 1) * unit;
  // The body holds the count, the characters with a terminator, the position and an advance for
  // each character. Three 8-bit characters put the tail at 5 and need 5 + 4 + 6 = 15 bytes; in
  // UTF-16 the tail is at 9 and 19 bytes are needed.
  if (static_cast<DWORD>(tail - body) + 4 + 2 * n > length) return 0;
  const Point16 position = {I16(tail), I16(tail + 2)};
  // The count is one byte, so at most 255 characters come in, and as double-byte text they take
  // 510 bytes and the terminator.
  char text[512];
  int advances[sizeof text];
  const int count = ConvertText(chars, n, header_.unicode, text, sizeof text, advances,
                                reinterpret_cast<const std::int16_t*>(tail + 4));
  return DrawText(text, static_cast<DWORD>(count), position, count ? advances : nullptr);
}

int CQfFile::CanMergeTextRuns(const BYTE* body, DWORD length) {
  const QfFontEntry* font = GetCurrentFont();
  // Merging compares positions along x on one baseline, which holds for text that is not turned. A
  // run with its own rectangle stays alone, because a merged run would have room for one rectangle
  // only.
  return merge_runs_ && font && font->font.lfEscapement == 0 && length >= 1 && !(body[0] & kQfRunRect);
}

namespace {

// Copies the parts of a run into containers of their own, so that characters can be replaced and
// runs appended without touching the record's body.
QfTextRunData ToRunData(const QfTextRun& run) {
  QfTextRunData d;
  d.flags = run.flags;
  d.position = run.position;
  if (run.ansi) d.ansi.assign(run.ansi, run.n);
  // Missing 8-bit advances are left as zeros, so the array has as many elements as the text.
  d.ansi_advances.resize(run.ansi ? run.n : 0);
  if (run.ansi_advances && run.n) std::memcpy(d.ansi_advances.data(), run.ansi_advances, 2 * run.n);
  if (run.wide) {
    d.wide.resize(run.m);
    if (run.m) std::memcpy(&d.wide[0], run.wide, 2 * run.m);
  }
  if (run.glyphs) {
    d.glyphs.resize(run.m);
    if (run.m) std::memcpy(d.glyphs.data(), run.glyphs, 2 * run.m);
  }
  if (run.wide_advances) {
    d.wide_advances.resize(run.m);
    if (run.m) std::memcpy(d.wide_advances.data(), run.wide_advances, 2 * run.m);
  }
  d.rect = run.rect;
  return d;
}

}  // namespace

// A run may store 0 as the advance of its last character. That width is measured here with the
// font selected in the device context, because the end of the run decides whether the next one can
// be joined to it.
void CQfFile::CompleteAdvances(QfTextRunData* run) {
  const HDC dc = GetDeviceContext();
  if (!dc) return;
  if ((run->flags & kQfRunAnsi) && !run->ansi.empty() && run->ansi_advances.back() == 0) {
    // The last character, a double-byte pair counting as one.
    size_t last = run->ansi.size() - 1;
    const UINT cp = text_state_.code_page ? text_state_.code_page : CP_ACP;
    // The text is walked from its start, since a trail byte cannot be told from other bytes when
    // looked at alone. With one single byte and then a pair, last moves from 2 to 1, two bytes are
    // measured, and the width goes to the lead byte.
    for (size_t i = 0; i < run->ansi.size(); ++i) {
      if (IsDBCSLeadByteEx(cp, static_cast<BYTE>(run->ansi[i])) && i + 1 < run->ansi.size()) {
        if (i + 1 == run->ansi.size() - 1) last = i;
        ++i;
      }
    }
    SIZE size = {};
    const int bytes = static_cast<int>(run->ansi.size() - last);
    if (GetTextExtentPoint32A(dc, run->ansi.data() + last, bytes, &size)) {
      run->ansi_advances[last] = static_cast<std::int16_t>(size.cx);
    }
  }
  if ((run->flags & kQfRunWide) && !run->wide.empty() && run->wide_advances.back() == 0) {
    INT width = 0;
    const UINT c = run->wide.back();
    if (GetCharWidth32W(dc, c, c, &width)) run->wide_advances.back() = static_cast<std::int16_t>(width);
  }
  const QfFontEntry* font = GetCurrentFont();
  // For glyph indices the width comes from the font program, scaled to the font's height. If the
  // UTF-16 step above has already filled the entry it is not 0 any more and is kept.
  if ((run->flags & kQfRunGlyphs) && !run->glyphs.empty() && run->wide_advances.size() == run->glyphs.size() &&
      run->wide_advances.back() == 0 && current_ttf_ && font) {
    const int size = font->font.lfHeight < 0 ? -font->font.lfHeight : font->font.lfHeight;
    run->wide_advances.back() = static_cast<std::int16_t>(current_ttf_->GetScaledAdvance(run->glyphs.back(), size));
  }
}

// A symbol font whose glyphs the platform's placement does not find: characters the printing
// application sent in another form than the font's character map uses are moved to its form.
void CQfFile::FixSymbolChars(QfTextRunData* run) {
  const HDC dc = GetDeviceContext();
  if (!header_.unicode || !(run->flags & kQfRunWide) || run->wide.empty() || !current_ttf_ || !dc) return;
  // Where the platform can place the glyphs itself, or the font is not a symbol font, the
  // characters stay as they were recorded.
  if (!current_ttf_->GetSymbolKind() || current_ttf_->CanUseGdiPlacement(dc)) return;
  for (wchar_t& c : run->wide) {
    // A character replaced by its code-page form is examined again; every step changes the
    // character, and after two steps it is a single byte that maps to itself.
    for (int step = 0; step < 3 && !current_ttf_->LookupGlyph(c); ++step) {
      // A single-byte character is tried in the private-use range: 0x41 becomes 0xF041 if the font
      // has a glyph there.
      if ((c >> 8) == 0 && current_ttf_->LookupGlyph(static_cast<WORD>(0xF000 + c))) {
        c = static_cast<wchar_t>(0xF000 + c);
        break;
      }
      const int code = WideCharToCode(c, CP_ACP);
      if (code == 0 || code == c) break;
      c = static_cast<wchar_t>(code);
    }
  }
}

// In a symbol font a character without a glyph is tried in the font's private-use form, or a
// private-use character as its low byte.
void CQfFile::RetrySymbolChars(wchar_t* text, DWORD m) {
  if (!current_ttf_ || !current_ttf_->GetSymbolKind()) return;
  for (DWORD i = 0; i < m; ++i) {
    const wchar_t c = text[i];
    if (current_ttf_->LookupGlyph(c)) continue;
    // 0x41 is tried as 0xF041, and 0xF041 as 0x41. A character such as 0x2022 has no other form
    // and gives 0. The text is changed only when the other form has a glyph.
    const wchar_t other = (c >> 8) == 0 ? static_cast<wchar_t>(0xF000 + c) : (c >> 8) == 0xF0 ? (c & 0xFF) : 0;
    if (other && current_ttf_->LookupGlyph(other)) text[i] = other;
  }
}

// A run as it is drawn: symbol characters in the font's form, the missing last advance filled.
QfTextRunData CQfFile::CompletedRun(const QfTextRun& run) {
  QfTextRunData data = ToRunData(run);
  // The characters are settled before the widths, so that the last advance is measured for the
  // character that will be drawn.
  FixSymbolChars(&data);
  CompleteAdvances(&data);
  return data;
}

int CQfFile::OnTextRun(const BYTE* body, DWORD length) {
  QfTextRun run;
  if (!ParseTextRun(body, length, &run)) return 0;
  // Without a device context nothing can be measured, and without characters there is nothing to
  // complete; the stored body is then played unchanged. Otherwise the completed run is built into
  // a body again, so PlayTextRun has a single form of input.
  const int complete = GetDeviceContext() && ((run.ansi && run.n) || run.m);
  if (!CanMergeTextRuns(body, length)) {
    if (!complete) return PlayTextRun(body, length);
    QfTextRunData data = CompletedRun(run);
    QfBytes built;
    if (!BuildTextRun(data, &built)) return 0;
    return PlayTextRun(built.data(), static_cast<DWORD>(built.size()));
  }
  return MergeTextRuns(run);
}

int CQfFile::MergeTextRuns(const QfTextRun& first) {
  QfTextRunData copy = CompletedRun(first);
  const BYTE parts = copy.flags & (kQfRunAnsi | kQfRunWide | kQfRunGlyphs);
  // Runs with both UTF-16 text and glyphs are not merged: only one part could grow.
  const int mergeable = parts && (parts & (kQfRunWide | kQfRunGlyphs)) != (kQfRunWide | kQfRunGlyphs);
  const int ansi_part = (parts & kQfRunAnsi) != 0;
  auto part_advances = [&](QfTextRunData& d) -> std::vector<std::int16_t>& {
    return ansi_part ? d.ansi_advances : d.wide_advances;
  };
  // Finds where the last character starts and where it ends. A run at 100 with advances 10, 12 and
  // 8 gives 122 and 130.
  auto advance_bounds = [&](QfTextRunData& d, int* x_last, int* x_end) {
    const std::vector<std::int16_t>& a = part_advances(d);
    int x = d.position.x;
    for (size_t i = 0; i + 1 < a.size(); ++i) x += a[i];
    *x_last = x;
    *x_end = x + (a.empty() ? 0 : a.back());
  };
  int x_last = 0, x_end = 0;
  advance_bounds(copy, &x_last, &x_end);
  const QfFontEntry* font = GetCurrentFont();
  // Up to three spaces may lie between two runs that are joined. With a space 5 units wide, the
  // run that ends at 130 takes a next one that starts between 123 and 145.
  const int gap = 3 * (font ? font->space_width : 0);
  // The place to return to if nothing is merged; it moves forward with each run that is taken.
  DWORD here = reader_.Tell();
  int merged = 0;
  while (mergeable) {
    QfOpcode next;
    reading_ahead_ = 1;
    const int read = ReadOpcodeHeader(&next, ReadForPlayback);
    reading_ahead_ = 0;
    // Neither a failed read nor another type of record is an error here. Playback reads that
    // record again in the normal way and reports it then if it is damaged.
    if (!read || next.type != OpTextRun) break;
    const DWORD length = next.codec ? next.decompressed_length : next.bytes_read;
    QfTextRun run;
    if (!ParseTextRun(next.data, length, &run)) break;
    const BYTE next_parts = run.flags & (kQfRunAnsi | kQfRunWide | kQfRunGlyphs);
    const int x = run.position.x;
    const DWORD grow = ansi_part ? run.n : run.m;
    const DWORD have = ansi_part ? static_cast<DWORD>(copy.ansi.size())
                                 : static_cast<DWORD>(parts & kQfRunWide ? copy.wide.size() : copy.glyphs.size());
    // The next run must have the same parts, no rectangle and the same baseline, and begin behind
    // the start of the last character but not too far past its end. Together the runs stay within
    // 255 characters, because a run stores its counts in single bytes.
    if (next_parts != parts || (run.flags & kQfRunRect) || run.position.y != copy.position.y || x <= x_last ||
        x > x_end + gap || have + grow > 255 || grow == 0) {
      break;
    }
    QfTextRunData add = CompletedRun(run);
    std::vector<std::int16_t>& advances = part_advances(copy);
    // The last advance is replaced by the distance to the new run, so its characters land where
    // they were recorded. If the last character starts at 122 and the next run at 135, the advance
    // becomes 13.
    if (!advances.empty()) advances.back() = static_cast<std::int16_t>(x - x_last);
    if (ansi_part) {
      copy.ansi += add.ansi;
    } else if (parts & kQfRunWide) {
      copy.wide += add.wide;
    } else {
      copy.glyphs.insert(copy.glyphs.end(), add.glyphs.begin(), add.glyphs.end());
    }
    std::vector<std::int16_t>& added = part_advances(add);
    advances.insert(advances.end(), added.begin(), added.end());
    // Measured from the position of the added run, so the distances of earlier joins do not add up
    // to an error.
    advance_bounds(add, &x_last, &x_end);
    here = next.body_offset + QfStoredLength(next);
    merged = 1;
  }
  // Playback goes on behind the last run merged.
  if (!reader_.Seek(here)) return 0;
  // Tells Play to go on behind the last merged run. With nothing merged it stays 0, and Play steps
  // over the first record as usual.
  if (merged) skip_to_ = here;
  QfBytes built;
  if (!BuildTextRun(copy, &built)) return 0;
  return PlayTextRun(built.data(), static_cast<DWORD>(built.size()));
}

int CQfFile::PlayTextRun(const BYTE* body, DWORD length) {
  QfTextRun run;
  if (!ParseTextRun(body, length, &run)) return 0;
  // At most 255 characters of each kind (the counts are bytes): no allocation per run.
  char ansi[512];
  int ansi_advances[sizeof ansi];
  int n = 0;
  if (run.ansi) {
    n = ConvertText(reinterpret_cast<const BYTE*>(run.ansi), run.n, 0, ansi, sizeof ansi, ansi_advances,
                    run.ansi_advances);
  }
  // One more than the 255 characters a run can hold, for the terminator.
  wchar_t wide[256];
  WORD glyphs[256];
  int wide_advances[256];
  for (DWORD i = 0; i < run.m; ++i) {
    std::int16_t a;
    std::memcpy(&a, run.wide_advances + i, 2);
    wide_advances[i] = a;
  }
  if (run.wide) {
    if (run.m) std::memcpy(wide, run.wide, 2 * run.m);
    wide[run.m] = 0;
    RetrySymbolChars(wide, run.m);
  }
  if (run.glyphs && run.m) std::memcpy(glyphs, run.glyphs, 2 * run.m);
  const Rect16* rect = (run.flags & kQfRunRect) ? &run.rect : nullptr;
  const wchar_t* w = run.wide ? wide : nullptr;
  const WORD* g = run.glyphs && run.m ? glyphs : nullptr;
  // A player that can draw a whole run gets it in one call; otherwise the run is taken apart below
  // and the position is moved on character by character.
  if (whole_run_) {
    return DrawTextRun(run.position, run.ansi ? ansi : nullptr, n, n ? ansi_advances : nullptr, w, run.m,
                       run.m ? wide_advances : nullptr, g, rect);
  }
  // One call per character: UTF-16 or glyphs when present (both together in step), else the
  // 8-bit text with a double-byte pair as one character.
  Point16 at = run.position;
  if (run.m) {
    for (DWORD i = 0; i < run.m; ++i) {
      // The rectangle belongs to the run and not to a character, so it goes along with the first
      // call only.
      if (!DrawTextRun(at, nullptr, 0, nullptr, w ? w + i : nullptr, 1, &wide_advances[i], g ? g + i : nullptr,
                       i == 0 ? rect : nullptr)) {
        return 0;
      }
      at.x = static_cast<std::int16_t>(at.x + wide_advances[i]);
    }
    return 1;
  }
  const UINT cp = text_state_.code_page ? text_state_.code_page : CP_ACP;
  const QfFontEntry* font = GetCurrentFont();
  const int dbcs = font && (font->language_flags & GCP_DBCS);
  for (int i = 0; i < n;) {
    // A lead byte at the very end, with no byte behind it, is drawn as a single character.
    const int len = dbcs && i + 1 < n && IsDBCSLeadByteEx(cp, static_cast<BYTE>(ansi[i])) ? 2 : 1;
    if (!DrawTextRun(at, ansi + i, len, &ansi_advances[i], nullptr, 0, nullptr, nullptr, i == 0 ? rect : nullptr)) {
      return 0;
    }
    // ConvertText has put the advance of a pair on its lead byte and 0 on its trail byte, so the
    // sum moves the position by the pair's width once.
    for (int k = 0; k < len; ++k) at.x = static_cast<std::int16_t>(at.x + ansi_advances[i + k]);
    i += len;
  }
  return 1;
}

// The base draws nothing; it describes the text to the callback, if there is one, and reports
// success whatever the callback returns. The rectangle is not handed on.
int CQfFile::DrawTextRun(Point16 position, const char* ansi, DWORD n, const int* ansi_advances, const wchar_t* wide,
                         DWORD m, const int* wide_advances, const WORD* glyphs, const Rect16*) {
  if (!callbacks_[1]) return 1;
  const QfFontEntry* font = GetCurrentFont();
  QfTextCallbackRecord r = {position, ansi, static_cast<WORD>(n), ansi_advances, wide, static_cast<WORD>(m),
                            wide_advances, glyphs, &text_state_, font ? &font->font : nullptr,
                            font ? font->language_flags : 0};
  // The callback gets a QfTextCallbackRecord behind the QfOpcode pointer type and must cast it
  // back. The record lies on the stack, so it must not be kept after the call.
  callbacks_[1](this, reinterpret_cast<const QfOpcode*>(&r), callback_users_[1]);
  return 1;
}

// ---- bounds ----

void CQfFile::GetOpcodeBounds(QfOpcode* record) {
  // Types without a case below, and bodies too short for their rectangle, keep these empty bounds.
  SetRectEmpty(&record->bounds);
  const BYTE* b = record->data;
  const DWORD length = record->codec ? record->decompressed_length : record->bytes_read;
  RECT& r = record->bounds;
  switch (record->type) {
    case OpPatBlt:
      if (length >= 9) Rect16ToRect(ReadRect16(b + 1), &r);
      break;
    case OpStrokePath: case OpFillPath: case OpStrokeFillPath:
      if (length >= 8) Rect16ToRect(ReadRect16(b), &r);
      break;
    case OpDib: case OpDdb: case OpJpeg:
      if (record->bytes_read >= kQfBlitHeadSize || (record->codec && length >= kQfBlitHeadSize)) {
        Rect16ToRect(ReadRect16(b + 9), &r);
      }
      break;
    case OpShape:
      ScanShape(b, length, &r);
      break;
    case OpStrokePathEx: case OpFillPathEx: case OpStrokeFillPathEx:
      ScanPathEx(b, length, &r);
      break;
    case OpTextRun: {
      QfTextRun run;
      if (!ParseTextRun(b, length, &run)) break;
      // The sum is formed in 64 bits. UTF-16 or glyph advances are preferred, and the 8-bit ones
      // are used when the run has neither.
      long long width = 0;
      const std::int16_t* a = run.m ? run.wide_advances : run.ansi_advances;
      const DWORD count = run.m ? run.m : run.n;
      for (DWORD i = 0; a && i < count; ++i) {
        std::int16_t v;
        std::memcpy(&v, a + i, 2);
        width += v;
      }
      const QfFontEntry* font = GetCurrentFont();
      r.left = run.position.x;
      r.right = static_cast<LONG>(run.position.x + width);
      // The position lies on the baseline. At y = 200 with an ascent of 30 and a descent of 8, the
      // bounds reach from 170 to 208; without a font they are one unit high.
      r.top = font ? run.position.y - font->metrics.tmAscent : run.position.y;
      r.bottom = font ? run.position.y + font->metrics.tmDescent : run.position.y + 1;
      if (run.flags & kQfRunRect) {
        RECT box;
        Rect16ToRect(run.rect, &box);
        UnionRect(&r, &r, &box);
      }
      break;
    }
    default:
      break;
  }
}

// ---- the page transform ----

void CQfFile::SetTransform(const RECT& source, const RECT& target) {
  QfTransform& t = transform_;
  t.target = target;
  t.source_origin = {source.left, source.top};
  t.source_extent = {source.right - source.left, source.bottom - source.top};
  t.target_origin = {target.left, target.top};
  t.target_extent = {target.right - target.left, target.bottom - target.top};
  const long long dw = static_cast<long long>(t.source_extent.cx) - t.target_extent.cx;
  const long long dh = static_cast<long long>(t.source_extent.cy) - t.target_extent.cy;
  // Sizes that differ by at most 5 units in both directions count as equal: 2480 against 2477 is
  // played unscaled. A larger difference in one direction turns scaling on for both.
  t.scaling = dw > 5 || dw < -5 || dh > 5 || dh < -5;
  if (!t.scaling) t.source_extent = t.target_extent;
  const long long dx = static_cast<long long>(source.left) - target.left;
  const long long dy = static_cast<long long>(source.top) - target.top;
  // Small differences between the origins are dropped in the same way, so that nearly equal
  // rectangles map each coordinate to itself.
  if (dx <= 5 && dx >= -5 && dy <= 5 && dy >= -5) t.source_origin = t.target_origin;
}

int CQfFile::ScaleX(int x, int keep) const {
  if (!transform_.scaling) return x;
  const int r = MulDivRound(x, transform_.target_extent.cx, transform_.source_extent.cx);
  // With keep set, a size must not vanish: 3 units scaled from 1000 to 100 round to 0 and become
  // 1.
  return keep && x != 0 && r == 0 ? 1 : r;
}

int CQfFile::ScaleY(int y, int keep) const {
  if (!transform_.scaling) return y;
  const int r = MulDivRound(y, transform_.target_extent.cy, transform_.source_extent.cy);
  return keep && y != 0 && r == 0 ? 1 : r;
}

// Moves to the source origin, scales, and moves to the target origin. With origins 100 and 20 and
// half the size, 300 becomes 100 + 20 = 120.
int CQfFile::MapX(int x) const { return ScaleX(x - transform_.source_origin.x) + transform_.target_origin.x; }
int CQfFile::MapY(int y) const { return ScaleY(y - transform_.source_origin.y) + transform_.target_origin.y; }

void CQfFile::MapPoint(POINT* point) const {
  point->x = MapX(point->x);
  point->y = MapY(point->y);
}

void CQfFile::MapRect(RECT* rect, int keep) const {
  // Taken before mapping, because afterwards a rectangle that was empty cannot be told from one
  // that shrank to nothing. Only the second kind is widened to one unit.
  const int had_width = rect->left < rect->right, had_height = rect->top < rect->bottom;
  rect->left = MapX(rect->left);
  rect->right = MapX(rect->right);
  rect->top = MapY(rect->top);
  rect->bottom = MapY(rect->bottom);
  if (keep && had_width && rect->left >= rect->right) rect->right = rect->left + 1;
  if (keep && had_height && rect->top >= rect->bottom) rect->bottom = rect->top + 1;
}

void CQfFile::ScaleSize(SIZE* size) const {
  size->cx = ScaleX(size->cx);
  size->cy = ScaleY(size->cy);
}

// Scaling back uses the extents the other way round. Both directions round, so the way there and
// back is not exact: from 1000 to 100 units, 1234 becomes 123 and returns as 1230.
int CQfFile::UnscaleX(int x) const {
  return transform_.scaling ? MulDivRound(x, transform_.source_extent.cx, transform_.target_extent.cx) : x;
}

int CQfFile::UnscaleY(int y) const {
  return transform_.scaling ? MulDivRound(y, transform_.source_extent.cy, transform_.target_extent.cy) : y;
}

int CQfFile::UnmapX(int x) const { return UnscaleX(x - transform_.target_origin.x) + transform_.source_origin.x; }
int CQfFile::UnmapY(int y) const { return UnscaleY(y - transform_.target_origin.y) + transform_.source_origin.y; }

void CQfFile::UnmapRect(RECT* rect) const {
  rect->left = UnmapX(rect->left);
  rect->right = UnmapX(rect->right);
  rect->top = UnmapY(rect->top);
  rect->bottom = UnmapY(rect->bottom);
}

int CQfFile::ScalePage(DWORD page, const RECT& target, int mode, RECT* source, RECT* fitted) {
  // SetTransform serves as a work step in the loop below, so the player's own transform is kept
  // and put back. The early returns come before that step and need no restoring.
  const QfTransform kept = transform_;
  SetRectEmpty(source);
  SetRectEmpty(fitted);
  if (IsBlankPage(page)) return 0;
  RECT paper, page_rect, content, doc;
  GetPaperRect(page, &paper);
  GetPageRect(page, &page_rect);
  GetPageContent(page, &content);
  GetDocContent(paper.bottom < paper.right ? 2 : 1, &doc);
  RECT s;
  switch (mode) {
    case 1:
      s = paper;
      // Coordinates count from the corner of the page rectangle, so the paper's own edge can
      // become negative: a page rectangle that starts at 50 puts the paper's left edge at -50.
      OffsetRect(&s, -page_rect.left, -page_rect.top);
      break;
    case 2:
      s = page_rect;
      OffsetRect(&s, -page_rect.left, -page_rect.top);
      break;
    case 3:
      s = content;
      break;
    case 4: {
      // The document's content is widened until each edge is at most this far from the page's
      // edge. At a resolution of 600 the distance is 1800, so on a page 4800 wide the source
      // reaches at least from 1800 to 3000.
      const int m = 3 * GetResolution();
      const int w = page_rect.right - page_rect.left, h = page_rect.bottom - page_rect.top;
      s = doc;
      if (s.left > m) s.left = m;
      if (s.top > m) s.top = m;
      if (s.right < w - m) s.right = w - m;
      if (s.bottom < h - m) s.bottom = h - m;
      break;
    }
    default:
      return 0;
  }
  RECT f;
  FitRect(s, target, mode != 1, &f);
  // The source's last unit must land inside the fitted rectangle. It is mapped without rounding:
  // rounded, the last unit of a page shrunk to a screen lands on the rectangle's edge however far
  // the source is widened, and the page would shrink by up to the resolution in units.
  auto floor_map = [this](int v, LONG origin, LONG source_extent, LONG target_extent, LONG target_origin) {
    if (!transform_.scaling || source_extent == 0) return v - origin + target_origin;
    const long long d = static_cast<long long>(v - origin) * target_extent;
    long long q = d / source_extent;
    // Division cuts towards zero, so an inexact negative quotient is lowered by one to get the
    // floor: -7 / 2 gives -3 and then -4.
    if ((d % source_extent != 0) && ((d < 0) != (source_extent < 0))) --q;
    return static_cast<int>(q) + target_origin;
  };
  // Each turn widens the source by one unit while the target stays. With a source 103 wide and a
  // target of 100, the difference counts as unscaled until the width is 106; then the last unit
  // maps to 105 * 100 / 106 = 99 and lies inside. The number of turns is limited by the
  // resolution.
  for (int i = 0; i < GetResolution(); ++i) {
    SetTransform(s, f);
    const QfTransform& t = transform_;
    const int x = floor_map(s.right - 1, t.source_origin.x, t.source_extent.cx, t.target_extent.cx, t.target_origin.x);
    const int y = floor_map(s.bottom - 1, t.source_origin.y, t.source_extent.cy, t.target_extent.cy, t.target_origin.y);
    if (x < f.right && y < f.bottom) break;
    ++s.right;
    ++s.bottom;
  }
  *source = s;
  *fitted = f;
  // The caller receives the two rectangles only and has to pass them to SetTransform itself for
  // them to take effect.
  transform_ = kept;
  return 1;
}
