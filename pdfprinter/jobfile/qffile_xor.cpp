// XOR mask reduction: applications that want a transparent picture on a printer draw it as an
// XOR group (the picture with a source-XOR operation), a mask group (black where the picture is to
// show, ANDed in) and the very same XOR group again. On a raster device the two XORs cancel outside
// the mask; PDF has no XOR, so playback recognises the sequence and rewrites it on the fly: the
// first group is dropped, the mask group becomes a clip (or, for pattern fills, a real mask), and
// the second group is drawn with a plain copy or OR inside that clip.
//
// A sequence is looked for by forward scans that read record heads in the reader's window and
// only the first bytes of a body where a decision needs them; the record being played stays in the
// record buffer untouched, and the file position is put back before it is played. The two groups
// are compared chunk by chunk, so a large picture never lies in memory twice.
#include <algorithm>
#include <cstring>

#include "common/dibs.h"
#include "jobfile/qffile.h"

namespace {

constexpr BYTE kRopSourceXor = 0x66, kRopSourceAnd = 0x88, kRopSourceOr = 0xEE;
constexpr BYTE kRopPatternXor = 0x5A, kRopPatternAnd = 0xA0, kRopPatternCopy = 0xF0;
constexpr BYTE kMixXor = R2_XORPEN, kMixMask = R2_MASKPEN, kMixCopy = R2_COPYPEN;

int IsBitmapRecord(BYTE t) { return t == OpDib || t == OpDdb || t == OpJpeg; }
int IsClipRecord(BYTE t) { return t == OpClipNone || t == OpClipPath || t == OpClipRects || t == OpClipPathEx; }
int IsGraphicsStateRecord(BYTE t) { return t == OpGraphicsStateOld || t == OpGraphicsState; }
int IsPathRecord(BYTE t) {
  return t == OpStrokePath || t == OpFillPath || t == OpStrokeFillPath || t == OpShape || t == OpStrokePathEx ||
         t == OpFillPathEx || t == OpStrokeFillPathEx;
}
int IsPatBltRecord(BYTE t) { return t == OpPatBlt; }
// Records that end a search for a sequence of paths: pictures and text.
int IsPictureOrText(BYTE t) { return t == OpDib || t == OpText || t == OpDdb || t == OpTextRun || t == OpJpeg; }
// A sequence never reaches over the end of its page (nor, in a damaged file, into the next page or
// the document's end).
int EndsSearch(BYTE t) {
  return t == OpPageEnd || t == OpPageStart || t == OpPageStartEx || t == OpDocEnd || t == OpEndOfData;
}

DWORD BodyLength(const QfOpcode& r) { return r.codec ? r.decompressed_length : r.bytes_read; }
int FirstByte(const QfOpcode& r) { return BodyLength(r) >= 1 ? r.data[0] : -1; }
int IsXorBitmap(const QfOpcode& r) { return IsBitmapRecord(r.type) && FirstByte(r) == kRopSourceXor; }
int IsXorPatBlt(const QfOpcode& r) { return IsPatBltRecord(r.type) && FirstByte(r) == kRopPatternXor; }
int IsWhiteEntry(const BYTE* e) { return e[0] == 0xFF && e[1] == 0xFF && e[2] == 0xFF; }

// For an uncompressed 1-bit bitmap at `at` in the body: when its first colour entry is white, its
// bits are inverted and its two entries swapped, so that entry 0 is never white. 0 for any other
// bitmap (left alone).
int InvertMonoPalette(BYTE* body, DWORD length, DWORD at) {
  QfDibRecord dib;
  if (!ParseDib(body, length, at, &dib) || dib.header.biBitCount != 1 || dib.header.biCompression != BI_RGB ||
      dib.colors_size < 8) {
    return 0;
  }
  BYTE* entries = body + dib.colors_offset;
  if (IsWhiteEntry(entries)) {
    InvertBytes(body + dib.bits_offset, static_cast<int>(dib.bits_size));
    std::swap_ranges(entries, entries + 4, entries + 4);
  }
  return 1;
}

}  // namespace

int CQfFile::GetXorFillColor(COLORREF* color) const {
  if ((xor_.kind != 4 && xor_.kind != 8) || current_head_ < xor_.first_start || current_head_ >= xor_.second_end) {
    return 0;
  }
  *color = xor_.color;
  return 1;
}

void CQfFile::ClearXorPattern() {
  xor_ = QfXorPattern();
  xor_clip_.Reset();
  xor_clip_applied_ = 0;
  xor_second_started_ = 0;
}

int CQfFile::WantsXorReduce(const QfOpcode& record) const {
  if (!xor_kinds_ || play_mode_ == PlayResources) return 0;
  const BYTE t = record.type;
  if (IsBitmapRecord(t) || IsClipRecord(t) || IsGraphicsStateRecord(t) || IsPathRecord(t) || IsPatBltRecord(t)) {
    return 1;
  }
  if (!xor_.kind) return 0;
  // Pattern brushes of a fill sequence's mask; and every record from the mask group's end on,
  // where the clip is applied, the second group starts and the sequence ends.
  return (t == OpBrush && (xor_.kind & 12)) || record.head_offset >= xor_.mask_end;
}

int CQfFile::XorReduce(QfOpcode* record) {
  const DWORD v = record->head_offset;
  if (xor_.kind) {
    if (v < xor_.first_start) {
      ClearXorPattern();  // not reached in forward playback; the sequence no longer applies
    } else if (v < xor_.first_end) {
      return IsClipRecord(record->type) ? 1 : 0;
    } else if (v < xor_.mask_start) {
      return 1;
    } else if (v < xor_.mask_end) {
      return XorMaskRecord(record);
    } else {
      if (!xor_clip_applied_) {
        // The state before the clip is kept, then the clip, and the clipped state once more for
        // the second group's own saves.
        xor_clip_applied_ = 1;
        if (!SaveState() || !ApplyClip(xor_clip_) || !SaveState()) return -1;
      }
      if (v < xor_.second_start) return 1;
      if (v < xor_.second_end) return XorSecondRecord(record);
      const int ended = XorEndPattern(record);
      if (ended != 1) return ended;
    }
  }
  if (v >= xor_none_start_ && v < xor_none_end_) return 1;
  const BYTE t = record->type;
  int kind = 0;
  if ((xor_kinds_ & 1) && IsXorBitmap(*record)) {
    kind = 1;
  } else if ((xor_kinds_ & 2) && IsPathRecord(t) && graphics_state_.brush_mix == kMixXor) {
    kind = 2;
  } else if ((xor_kinds_ & 4) && IsXorPatBlt(*record)) {
    kind = 4;
  }
  if (!kind) return 1;
  const DWORD keep = reader_.Tell();
  const int found = FindXorPattern(*record, kind);
  if (!reader_.Seek(keep)) return -1;
  // A record that starts a sequence belongs to its first group.
  return found < 0 ? -1 : found ? 0 : 1;
}

// ---- the scans ----

int CQfFile::ScanNext(DWORD at, DWORD none_from, QfOpcode* op, DWORD* end) {
  DWORD head_size = 0;
  if (!reader_.Seek(at) || !reader_.ReadHead(op, &head_size)) return -1;
  *end = op->body_offset + QfStoredLength(*op);
  if (!EndsSearch(op->type)) return 1;
  SetNoXorPattern(none_from, *end);
  return 0;
}

void CQfFile::SetNoXorPattern(DWORD from, DWORD to) {
  xor_none_start_ = from;
  xor_none_end_ = to;
}

int CQfFile::ScanBody(const QfOpcode& op, DWORD n, const BYTE** bytes, DWORD* got) {
  *bytes = scan_peek_;
  *got = 0;
  if (op.codec == 0) {
    DWORD count = std::min<DWORD>(QfStoredLength(op), std::min<DWORD>(n, sizeof scan_peek_));
    if (count && (!reader_.Seek(op.body_offset) || !reader_.Read(scan_peek_, count))) return 0;
    *got = count;
    return 1;
  }
  // A packed body is unpacked whole into a buffer of the scans' own.
  const DWORD room = reader_.UnpackedLength(op) + 1;
  if (scan_unpacked_.size() < room) scan_unpacked_.resize(room);
  DWORD length = 0;
  if (!reader_.UnpackBody(op, scan_unpacked_.data(), static_cast<DWORD>(scan_unpacked_.size()), &length)) return 0;
  *bytes = scan_unpacked_.data();
  *got = std::min(n, length);
  return 1;
}

int CQfFile::ScanRop(const QfOpcode& op, int* rop) {
  const BYTE* bytes;
  DWORD got;
  if (!ScanBody(op, 1, &bytes, &got)) return 0;
  *rop = got ? bytes[0] : -1;
  return 1;
}

int CQfFile::ScanBrushMix(const QfOpcode& op, int* mix) {
  const BYTE* bytes;
  DWORD got;
  if (!ScanBody(op, sizeof scan_peek_, &bytes, &got)) return 0;
  QfGraphicsState s;
  // A damaged state change sets nothing here; its playback reports it.
  *mix = ParseGraphicsState(bytes, got, op.type == OpGraphicsStateOld, &s) && (s.flags & kQfStateBrushMix)
             ? s.brush_mix
             : -1;
  return 1;
}

int CQfFile::SameBytes(DWORD a, DWORD b, DWORD n, int* same) {
  constexpr DWORD kChunk = 65536;
  *same = 0;
  const DWORD chunk = std::min(n, kChunk);
  if (compare_.size() < 2 * chunk) compare_.resize(2 * chunk);
  while (n) {
    const DWORD c = std::min(n, kChunk);
    if (!reader_.Seek(a) || !reader_.Read(compare_.data(), c) || !reader_.Seek(b) ||
        !reader_.Read(compare_.data() + chunk, c)) {
      return 0;
    }
    if (std::memcmp(compare_.data(), compare_.data() + chunk, c) != 0) return 1;
    a += c;
    b += c;
    n -= c;
  }
  *same = 1;
  return 1;
}

int CQfFile::FindXorPattern(const QfOpcode& record, int kind) {
  ++xor_scans_;
  QfXorPattern p;
  p.kind = kind;
  p.first_start = record.head_offset;
  p.first_end = record.body_offset + QfStoredLength(record);
  DWORD next = 0;
  int found = FindXorGroupEnd(kind, &p, &next);
  if (found > 0) found = FindMaskGroupEnd(kind, &p, next);
  if (found <= 0) return found;
  // The second group is as long as the first and holds the same bytes.
  const DWORD n = p.first_end - p.first_start;
  const DWORD size = reader_.GetFileSize();
  if (p.second_start > size || size - p.second_start < n) return 0;
  int same = 0;
  if (!SameBytes(p.first_start, p.second_start, n, &same)) return -1;
  if (!same) return 0;
  p.second_end = p.second_start + n;
  p.color_known = ResolveColor(graphics_state_.brush_color, &p.color);
  if (!p.color_known) p.color = 0;
  ClearXorPattern();
  xor_ = p;
  return 1;
}

int CQfFile::FindXorGroupEnd(int kind, QfXorPattern* p, DWORD* next) {
  DWORD pos = p->first_end;
  for (;;) {
    QfOpcode op;
    DWORD end = 0;
    const int next_record = ScanNext(pos, p->first_start, &op, &end);
    if (next_record <= 0) return next_record;
    const BYTE t = op.type;
    int member = 0, mask = 0;
    if (kind == 1) {
      if (IsBitmapRecord(t)) {
        int rop;
        if (!ScanRop(op, &rop)) return -1;
        member = rop == kRopSourceXor;
        mask = !member;
      } else {
        mask = IsPathRecord(t);
      }
    } else if (kind == 2) {
      if (IsPathRecord(t)) {
        member = 1;
      } else if (IsGraphicsStateRecord(t)) {
        int mix;
        if (!ScanBrushMix(op, &mix)) return -1;
        mask = mix >= 0 && mix != kMixXor;
      } else if (IsPictureOrText(t)) {
        SetNoXorPattern(p->first_start, end);
        return 0;
      }
    } else if (IsPatBltRecord(t)) {
      int rop;
      if (!ScanRop(op, &rop)) return -1;
      member = rop == kRopPatternXor;
      mask = !member;
    } else {
      mask = !IsGraphicsStateRecord(t);
    }
    if (member) p->first_end = end;
    if (mask) {
      p->mask_start = op.head_offset;
      p->mask_end = end;
      *next = end;
      return 1;
    }
    pos = end;
  }
}

int CQfFile::FindMaskGroupEnd(int kind, QfXorPattern* p, DWORD from) {
  DWORD pos = from;
  for (;;) {
    QfOpcode op;
    DWORD end = 0;
    const int next_record = ScanNext(pos, p->first_start, &op, &end);
    if (next_record <= 0) return next_record;
    const BYTE t = op.type;
    int rop = -1;
    if ((IsPatBltRecord(t) || (kind == 1 && IsBitmapRecord(t))) && !ScanRop(op, &rop)) return -1;
    if (kind == 4) {
      if (IsPatBltRecord(t) && rop == kRopPatternXor) {
        p->second_start = op.head_offset;
        return 1;
      }
      p->mask_end = end;
    } else if (kind == 1 && IsBitmapRecord(t)) {
      if (rop == kRopSourceXor) {
        p->second_start = op.head_offset;
        return 1;
      }
      p->mask_end = end;
    } else if (IsPathRecord(t) || (IsPatBltRecord(t) && rop != kRopPatternXor)) {
      p->mask_end = end;
    } else if (kind == 2 && IsGraphicsStateRecord(t)) {
      int mix;
      if (!ScanBrushMix(op, &mix)) return -1;
      if (mix == kMixXor) return FindMaskGroupEndPath(p, end);
    }
    pos = end;
  }
}

int CQfFile::FindMaskGroupEndPath(QfXorPattern* p, DWORD from) {
  DWORD pos = from;
  for (;;) {
    QfOpcode op;
    DWORD end = 0;
    const int next_record = ScanNext(pos, p->first_start, &op, &end);
    if (next_record <= 0) return next_record;
    if (IsPictureOrText(op.type)) {
      SetNoXorPattern(p->first_start, end);
      return 0;
    }
    if (IsPathRecord(op.type)) {
      p->second_start = op.head_offset;
      return 1;
    }
    pos = end;
  }
}

// ---- playing a sequence ----

int CQfFile::PlayStateChange(QfOpcode* record, int strip_mix, int mix_from, int mix_to) {
  QfGraphicsState s;
  // A damaged body is left to the record's own playback, which reports it.
  if (!ParseGraphicsState(record->data, BodyLength(*record), record->type == OpGraphicsStateOld, &s)) return 1;
  if (strip_mix) {
    s.flags &= static_cast<std::uint16_t>(~kQfStateBrushMix);
  } else if ((s.flags & kQfStateBrushMix) && s.brush_mix == mix_from) {
    s.brush_mix = static_cast<BYTE>(mix_to);
  } else {
    return 1;
  }
  return SetGraphicsState(s) ? 0 : -1;
}

int CQfFile::XorMaskRecord(QfOpcode* record) {
  QfXorPattern& x = xor_;
  const BYTE t = record->type;
  BYTE* b = record->data;
  const DWORD length = BodyLength(*record);
  if (IsClipRecord(t)) return 1;
  if (IsGraphicsStateRecord(t)) {
    // Path sequences keep the XOR mix through the mask (its shapes only make the clip); other
    // state changes stay in force after the sequence and play.
    return x.kind == 2 ? PlayStateChange(record, 1, 0, 0) : 1;
  }
  if (IsBitmapRecord(t)) {
    if (x.kind == 1) {
      const int done = TryMaskedImage(record, x.first_start);
      if (done == 0) return 0;
      if (done != 1) return -1;
      // The subclass drew the picture through the mask: playback goes on behind the sequence.
      skip_to_ = x.second_end;
      ClearXorPattern();
      return 0;
    }
    if (t == OpDib && record->bytes_unread == 0 && InvertMonoPalette(b, length, sizeof(QfBlitHead))) {
      QfDibRecord dib;
      ParseDib(b, length, sizeof(QfBlitHead), &dib);
      if (b[0] == kRopSourceAnd) {
        if (x.color_known && (x.color & 0xFFFFFF) == 0xFFFFFF) {
          InvertBytes(b + dib.bits_offset, static_cast<int>(dib.bits_size));
          b[0] = kRopSourceOr;
        } else {
          BYTE* e = b + dib.colors_offset;
          e[0] = GetBValue(x.color);
          e[1] = GetGValue(x.color);
          e[2] = GetRValue(x.color);
          if (IsWhiteEntry(e) && IsWhiteEntry(e + 4)) e[4] = e[5] = e[6] = 0;
        }
      }
      x.kind = 8;
      return 1;
    }
    QfBlitHead blit;
    BITMAP bitmap;
    DWORD bits = 0;
    if (t == OpDdb && ParseDdb(b, length, &blit, &bitmap, &bits) && bitmap.bmBitsPixel == 1 &&
        blit.rop3 == kRopSourceAnd) {
      const COLORREF kept = text_state_.text_color;
      text_state_.text_color = x.color;
      const int drawn = Ddb(b, length);
      text_state_.text_color = kept;
      x.kind = 8;
      return drawn ? 0 : -1;
    }
    return 0;
  }
  if (t == OpBrush) {
    QfBrushHead head;
    QfDibRecord pattern;
    if (!ParseBrush(b, length, &head, &pattern) || head.style != 5 || !InvertMonoPalette(b, length, sizeof head)) {
      return 0;
    }
    DWORD index = 0;
    if (FindBrush(head.id, &index)) brushes_[index].pattern.assign(b + sizeof head, b + length);
    return 1;
  }
  const int not_black = graphics_state_.brush_color != kQfStockBlack;
  if (IsPatBltRecord(t)) {
    if (length < 1 + sizeof(Rect16)) return 0;
    if (x.kind == 4 && b[0] == kRopPatternAnd && not_black) x.kind = 8;
    if (x.kind == 8 && b[0] == kRopPatternAnd) return 1;
    Rect16 rect;
    std::memcpy(&rect, b + 1, sizeof rect);
    return xor_clip_.SetRects(&rect, 1) ? 0 : -1;
  }
  if (IsPathRecord(t)) {
    const int masking = graphics_state_.brush_mix == kMixMask && not_black;
    if (x.kind == 4 && masking) x.kind = 8;
    if (x.kind == 8 && masking) return 1;
    int added;
    if (t == OpShape) {
      Rect16 rect;
      added = ScanShape(b, length, nullptr) && length >= 1 + sizeof rect;
      if (added) {
        std::memcpy(&rect, b + 1, sizeof rect);
        added = xor_clip_.AddClip(b[0], rect);
      }
    } else if (t == OpStrokePath || t == OpFillPath || t == OpStrokeFillPath) {
      added = xor_clip_.SetPath(b, length);
    } else {
      added = xor_clip_.SetPathEx(b, length);
    }
    return added ? 0 : -1;
  }
  return 0;
}

int CQfFile::XorSecondRecord(QfOpcode* record) {
  if (!xor_second_started_) {
    xor_second_started_ = 1;
    if (xor_.kind == 2) {
      QfGraphicsState s = {};
      s.flags = kQfStateBrushMix;
      s.brush_mix = kMixCopy;
      if (!SetGraphicsState(s)) return -1;
    }
  }
  BYTE* b = record->data;
  switch (xor_.kind) {
    case 1:
      if (IsXorBitmap(*record)) b[0] = kRopSourceOr;
      return 1;
    case 2:
      return IsGraphicsStateRecord(record->type) ? PlayStateChange(record, 0, kMixXor, kMixCopy) : 1;
    case 4:
      if (IsXorPatBlt(*record)) b[0] = kRopPatternCopy;
      return 1;
    default:  // 8: the mask drew the picture
      return IsXorPatBlt(*record) ? 0 : 1;
  }
}

int CQfFile::XorEndPattern(QfOpcode* record) {
  const int kind = xor_.kind;
  const DWORD mask_end = xor_.mask_end;
  ClearXorPattern();
  if (!RestoreState() || !RestoreState()) return -1;
  if (kind == 2) {
    QfGraphicsState s = {};
    s.flags = kQfStateBrushMix;
    s.brush_mix = kMixXor;
    if (!SetGraphicsState(s)) return -1;
  }
  // A clip record played before the mask group's end is in the restored state; one played later
  // is played again. Its record takes the record buffer, so the record here is read once more.
  if (last_clip_ < mask_end) return 1;
  if (!ReplayClip(last_clip_)) return -1;
  skip_to_ = record->head_offset;
  return 0;
}

int CQfFile::ReplayClip(DWORD offset) {
  QfOpcode clip;
  if (!reader_.Seek(offset) || !ReadOpcodeHeader(&clip, ReadWhole)) return 0;
  if (!IsClipRecord(clip.type) || !CheckBody(clip)) return 0;
  const DWORD length = BodyLength(clip);
  switch (clip.type) {
    case OpClipNone: return ClipNone();
    case OpClipPath: return ClipPath(clip.data, length);
    case OpClipRects: return ClipRects(reinterpret_cast<const Rect16*>(clip.data), length / sizeof(Rect16));
    default: return ClipPathEx(clip.data, length);
  }
}
