/*
 * Converts the bodies of print-job records to structs and back, and judges whether a body really
 * holds what its own counts and flags claim. The Build functions write fields in the order in
 * which their Parse counterparts read them, so a layout change has to be made on both sides, and
 * for paths in the Scan variants as well. Parsers return 0 on failure and may leave their output
 * partly filled, so the result must be looked at first. One constant table, indexed by record
 * type, ties each type to a check made from these parsers and to two flags; the three lookup
 * functions at the end read it. No mutable state is shared between calls.
 */
#include "jobfile/records.h"

#include <cstring>

#include "base/byte_cursor.h"

namespace {

// Copies the value's memory as it stands, so T must be a plain type without padding: padding bytes
// would end up in the record and shift what the parser reads next.
template <class T>
void Put(QfBytes* out, const T& v) {
  const BYTE* b = reinterpret_cast<const BYTE*>(&v);
  out->insert(out->end(), b, b + sizeof(T));
}
void PutU8(QfBytes* out, BYTE v) { out->push_back(v); }
void PutU16(QfBytes* out, WORD v) { Put(out, v); }
void PutU32(QfBytes* out, DWORD v) { Put(out, v); }

// A count below 254 in one byte, else 254 and a u16.
void PutShortCount(QfBytes* out, DWORD c) {
  if (c <= 253) {
    PutU8(out, static_cast<BYTE>(c));
  } else {
    PutU8(out, 254);
    PutU16(out, static_cast<WORD>(c));
  }
}
DWORD GetShortCount(ByteCursor* r) {
  const BYTE c = r->U8();
  if (c <= 253) return c;
  if (c == 254) return r->U16();
  r->Take(0xFFFFFFFF);  // 255 is no count: fail the body
  return 0;
}

// Walks the figures of a path body; each figure's flags and points (in the body, 4 bytes each)
// go to visit. Playback checks and measures every drawn path this way, so nothing is allocated.
template <typename Visit>
int WalkFigures(ByteCursor* r, DWORD figures, bool short_counts, Visit visit) {
  // Each figure takes at least 2 bytes: a forged count cannot make a large allocation.
  if (figures > r->left() / 2) return 0;
  // Figures are visited as they are met, so visit may already have run for several of them when a
  // later one turns out damaged. Callers must discard what they gathered when the result is 0.
  for (DWORD i = 0; i < figures; ++i) {
    const BYTE flags = r->U8();
    const DWORD count = short_counts ? GetShortCount(r) : r->U16();
    // Testing the count against the bytes left comes before the Take, so visit only gets points
    // that lie wholly in the body. With 10 bytes left a count of 2 passes and a count of 3 fails.
    if (!r->ok() || count > r->left() / 4) return 0;
    // An empty figure is still visited, with a null pointer and count 0; a visitor must not touch
    // the points in that case.
    visit(flags, count ? r->Take(4 * count) : nullptr, count);
  }
  return r->ok();
}

// Fills out->figures in body order. On failure the figures read so far stay in place and the rest
// are empty.
int ReadFigures(ByteCursor* r, DWORD figures, bool short_counts, QfPathData* out) {
  // WalkFigures makes the same test, but the resize below comes before that call, so the count has
  // to be bounded here too.
  if (figures > r->left() / 2) return 0;
  out->figures.resize(figures);
  // The vector is sized once and not touched again during the walk, so this pointer stays valid.
  // WalkFigures calls back at most once per figure, which keeps the increment within the elements.
  QfFigure* f = out->figures.data();
  return WalkFigures(r, figures, short_counts, [&](BYTE flags, const BYTE* points, DWORD count) {
    f->flags = flags;
    f->points.resize(count);
    if (count) std::memcpy(f->points.data(), points, 4 * count);
    ++f;
  });
}

// The smallest rectangle holding the points, right and bottom one beyond the last pixel; left
// empty while no point was added.
struct PointExtent {
  // Not owned. Add writes through it without a test, so a caller with no rectangle must not call
  // Add with points.
  RECT* rect;
  // Marks whether the rectangle holds a real point yet. Without it the empty rectangle's zeros
  // would count as a point and pull the origin into every extent.
  bool any = false;
  void Add(const BYTE* points, DWORD count) {
    for (DWORD i = 0; i < count; ++i) {
      Point16 p;
      // Points start at odd offsets in a body, so each is copied out instead of being read through
      // a Point16 pointer.
      std::memcpy(&p, points + 4 * i, 4);
      if (!any) {
        *rect = {p.x, p.y, p.x + 1, p.y + 1};
        any = true;
        continue;
      }
      if (p.x < rect->left) rect->left = p.x;
      if (p.y < rect->top) rect->top = p.y;
      // Right and bottom are exclusive, hence >= here where left and top use <. Points (3,5) and
      // (10,2) give {3,5,4,6} after the first and {3,2,11,6} after the second.
      if (p.x >= rect->right) rect->right = p.x + 1;
      if (p.y >= rect->bottom) rect->bottom = p.y + 1;
    }
  }
};

// With a null extent this only validates the figures; the PointExtent then holds a null rectangle,
// which the lambda's test keeps from being used.
int ScanFiguresInto(ByteCursor* r, DWORD figures, bool short_counts, RECT* extent) {
  if (extent) SetRectEmpty(extent);
  PointExtent e{extent};
  return WalkFigures(r, figures, short_counts, [&](BYTE, const BYTE* points, DWORD count) {
    if (extent) e.Add(points, count);
  });
}

}  // namespace

// ---- text runs ----

DWORD GetTextRunLength(BYTE flags, DWORD n, DWORD m) {
  // The flags byte and the 4-byte position are in every run. An 8-bit run of 3 characters adds 3
  // for the text, 2 for count and terminator and 6 for the advances, 16 in all. A wide run of 2
  // characters also comes to 16: 5, then 1 + 4, then 4 + 2.
  DWORD length = 1 + 4;
  if (flags & kQfRunAnsi) length += n + 2 + 2 * n;
  if (flags & (kQfRunWide | kQfRunGlyphs)) length += 1 + 2 * m;
  if (flags & kQfRunWide) length += 2 * m + 2;
  if (flags & kQfRunGlyphs) length += 2 * m;
  if (flags & kQfRunRect) length += 8;
  return length;
}

// Reads the optional parts strictly in the order BuildTextRun writes them; the position sits
// between the texts and their advances. Nothing is copied, so the body must outlive the pointers
// in out. Bytes behind the last part are ignored.
int ParseTextRun(const BYTE* body, DWORD length, QfTextRun* out) {
  *out = QfTextRun();
  ByteCursor r(body, length);
  out->flags = r.U8();
  if (out->flags & kQfRunAnsi) {
    out->n = r.U8();
    out->ansi = reinterpret_cast<const char*>(r.Take(out->n));
    r.Take(1);  // terminator
  }
  // Wide characters and glyphs share this one count, as well as the one set of wide advances, so
  // it is present once when either flag is set.
  if (out->flags & (kQfRunWide | kQfRunGlyphs)) out->m = r.U8();
  if (out->flags & kQfRunWide) {
    out->wide = reinterpret_cast<const wchar_t*>(r.Take(2 * out->m));
    r.Take(2);
  }
  if (out->flags & kQfRunGlyphs) out->glyphs = reinterpret_cast<const std::uint16_t*>(r.Take(2 * out->m));
  out->position = r.Get<Point16>();
  if (out->flags & kQfRunAnsi) out->ansi_advances = reinterpret_cast<const std::int16_t*>(r.Take(2 * out->n));
  if (out->flags & (kQfRunWide | kQfRunGlyphs)) {
    out->wide_advances = reinterpret_cast<const std::int16_t*>(r.Take(2 * out->m));
  }
  if (out->flags & kQfRunRect) out->rect = r.Get<Rect16>();
  // The cursor is tested once for all the reads above. A short body resets out as a whole, so no
  // pointer or count from a half-read run is left behind.
  if (!r.ok()) {
    *out = QfTextRun();
    return 0;
  }
  return 1;
}

// Refuses runs whose flags and vectors disagree, before body is touched, so body keeps its old
// content on failure. On success its size equals GetTextRunLength for the same flags and counts.
int BuildTextRun(const QfTextRunData& run, QfBytes* body) {
  const DWORD n = static_cast<DWORD>(run.ansi.size());
  // With both flags set the count comes from the wide text, and the test below makes sure the
  // glyphs have the same number.
  const DWORD m = static_cast<DWORD>((run.flags & kQfRunWide) ? run.wide.size() : run.glyphs.size());
  // Counts are stored in one byte each. The 8-bit text is measured even when its flag is not set,
  // so an overlong unused text also fails the build.
  if (n > 255 || m > 255) return 0;
  if ((run.flags & kQfRunWide) && (run.flags & kQfRunGlyphs) && run.wide.size() != run.glyphs.size()) return 0;
  if ((run.flags & kQfRunAnsi) && run.ansi_advances.size() != n) return 0;
  if ((run.flags & (kQfRunWide | kQfRunGlyphs)) && run.wide_advances.size() != m) return 0;
  body->clear();
  PutU8(body, run.flags);
  if (run.flags & kQfRunAnsi) {
    PutU8(body, static_cast<BYTE>(n));
    body->insert(body->end(), run.ansi.begin(), run.ansi.end());
    PutU8(body, 0);
  }
  if (run.flags & (kQfRunWide | kQfRunGlyphs)) PutU8(body, static_cast<BYTE>(m));
  if (run.flags & kQfRunWide) {
    for (wchar_t c : run.wide) PutU16(body, static_cast<WORD>(c));
    PutU16(body, 0);
  }
  if (run.flags & kQfRunGlyphs) {
    for (std::uint16_t g : run.glyphs) PutU16(body, g);
  }
  Put(body, run.position);
  if (run.flags & kQfRunAnsi) {
    for (std::int16_t a : run.ansi_advances) Put(body, a);
  }
  if (run.flags & (kQfRunWide | kQfRunGlyphs)) {
    for (std::int16_t a : run.wide_advances) Put(body, a);
  }
  if (run.flags & kQfRunRect) Put(body, run.rect);
  return 1;
}

// ---- paths ----

int ParsePath(const BYTE* body, DWORD length, QfPathData* out) {
  *out = QfPathData();
  ByteCursor r(body, length);
  // The stored rectangle is taken over as it is; it is not compared with the points that follow.
  out->bounds = r.Get<Rect16>();
  out->flags = r.U8();
  const DWORD figures = r.U16();
  return r.ok() && ReadFigures(&r, figures, false, out);
}

int ParsePathEx(const BYTE* body, DWORD length, QfPathData* out) {
  *out = QfPathData();
  ByteCursor r(body, length);
  out->flags = r.U8();
  const DWORD figures = GetShortCount(&r);
  return r.ok() && ReadFigures(&r, figures, true, out);
}

// Walks the same head as ParsePath, so the two must change together, but it keeps nothing and
// allocates nothing.
int ScanPath(const BYTE* body, DWORD length) {
  ByteCursor r(body, length);
  r.Get<Rect16>();
  r.U8();
  const DWORD figures = r.U16();
  return r.ok() && ScanFiguresInto(&r, figures, false, nullptr);
}

// The extent is emptied on entry, so it is defined even when the head fails. It is emptied again
// on failure because the walk may have added the points of sound figures before reaching the
// damaged one.
int ScanPathEx(const BYTE* body, DWORD length, RECT* extent) {
  if (extent) SetRectEmpty(extent);
  ByteCursor r(body, length);
  r.U8();
  const DWORD figures = GetShortCount(&r);
  if (r.ok() && ScanFiguresInto(&r, figures, true, extent)) return 1;
  if (extent) SetRectEmpty(extent);  // a damaged path has no extent
  return 0;
}

QfBytes BuildPath(const QfPathData& path) {
  // The bounds precede the figures in the body, so a first pass over all points is needed before
  // anything is written. The bounds member of path is not used.
  Rect16 bounds = kEmptyBoundsRect16;
  for (const QfFigure& f : path.figures) {
    for (const Point16& p : f.points) ExtendRect16(p, &bounds);
  }
  QfBytes out;
  Put(&out, bounds);
  PutU8(&out, path.flags);
  PutU16(&out, static_cast<WORD>(path.figures.size()));
  for (const QfFigure& f : path.figures) {
    PutU8(&out, f.flags);
    PutU16(&out, static_cast<WORD>(f.points.size()));
    for (const Point16& p : f.points) Put(&out, p);
  }
  return out;
}

// This form stores no bounds; a reader that needs them gets them from the points through
// ScanPathEx.
QfBytes BuildPathEx(const QfPathData& path) {
  QfBytes out;
  PutU8(&out, path.flags);
  PutShortCount(&out, static_cast<DWORD>(path.figures.size()));
  for (const QfFigure& f : path.figures) {
    PutU8(&out, f.flags);
    PutShortCount(&out, static_cast<DWORD>(f.points.size()));
    for (const Point16& p : f.points) Put(&out, p);
  }
  return out;
}

// ---- graphics and text state ----

int ParseGraphicsState(const BYTE* body, DWORD length, int old_form, QfGraphicsState* out) {
  std::memset(out, 0, sizeof *out);
  ByteCursor r(body, length);
  // The old form has only one byte of flags. The cap, join, miter and 16-bit pen width flags lie
  // above 0x00FF, so those members cannot occur in it.
  const WORD flags = old_form ? r.U8() : r.U16();
  out->flags = flags;
  if (flags & kQfStateLineCap) out->line_cap = r.U8();
  if (flags & kQfStateLineJoin) out->line_join = r.U8();
  if (flags & kQfStateMiterLimit) out->miter_limit = r.Get<float>();
  if (flags & kQfStatePenWidth) out->pen_width = r.U16();
  if (flags & kQfStatePenColor) out->pen_color = r.U32();
  if (flags & kQfStatePenMix) out->pen_mix = r.U8();
  // The one-byte width is mirrored into pen_width, so readers find the width there whichever flag
  // carried it. If both flags are set, the byte is read later and wins.
  if (flags & kQfStatePenWidthByte) {
    out->pen_width_byte = r.U8();
    out->pen_width = out->pen_width_byte;
  }
  if (flags & kQfStateLineStyle) out->line_style = r.U8();
  if (flags & kQfStateBrushColor) out->brush_color = r.U32();
  if (flags & kQfStateBrushMix) out->brush_mix = r.U8();
  if (flags & kQfStateFillMode) out->fill_mode = r.U8();
  return r.ok();
}

QfBytes BuildGraphicsState(const QfGraphicsState& s, int old_form) {
  QfBytes out;
  if (old_form) {
    PutU8(&out, static_cast<BYTE>(s.flags));
  } else {
    PutU16(&out, s.flags);
  }
  if (s.flags & kQfStateLineCap) PutU8(&out, s.line_cap);
  if (s.flags & kQfStateLineJoin) PutU8(&out, s.line_join);
  if (s.flags & kQfStateMiterLimit) Put(&out, s.miter_limit);
  if (s.flags & kQfStatePenWidth) PutU16(&out, s.pen_width);
  if (s.flags & kQfStatePenColor) PutU32(&out, s.pen_color);
  if (s.flags & kQfStatePenMix) PutU8(&out, s.pen_mix);
  // Under this flag the width is taken from pen_width_byte alone; a writer that fills only
  // pen_width stores the wrong value.
  if (s.flags & kQfStatePenWidthByte) PutU8(&out, s.pen_width_byte);
  if (s.flags & kQfStateLineStyle) PutU8(&out, s.line_style);
  if (s.flags & kQfStateBrushColor) PutU32(&out, s.brush_color);
  if (s.flags & kQfStateBrushMix) PutU8(&out, s.brush_mix);
  if (s.flags & kQfStateFillMode) PutU8(&out, s.fill_mode);
  return out;
}

// Absent members keep their defaults. The result tells only whether all flagged members were in
// the body; extra bytes behind them are accepted.
int ParseTextAttr(const BYTE* body, DWORD length, QfTextAttr* out) {
  *out = QfTextAttr();
  ByteCursor r(body, length);
  out->flags = r.U8();
  if (out->flags & kQfTextFont) out->font_id = r.U32();
  if (out->flags & kQfTextColor) out->text_color = r.U32();
  if (out->flags & kQfTextBackColor) out->back_color = r.U32();
  if (out->flags & kQfTextCodePage) out->code_page = r.U32();
  if (out->flags & kQfTextBackMode) out->back_mode = r.U8();
  return r.ok();
}

QfBytes BuildTextAttr(const QfTextAttr& a) {
  QfBytes out;
  PutU8(&out, a.flags);
  if (a.flags & kQfTextFont) PutU32(&out, a.font_id);
  if (a.flags & kQfTextColor) PutU32(&out, a.text_color);
  if (a.flags & kQfTextBackColor) PutU32(&out, a.back_color);
  if (a.flags & kQfTextCodePage) PutU32(&out, a.code_page);
  if (a.flags & kQfTextBackMode) PutU8(&out, a.back_mode);
  return out;
}

// ---- fonts ----

int ParseFontRecord(const BYTE* body, DWORD length, int unicode, DWORD file_version, QfFontRecord* out) {
  *out = QfFontRecord();
  ByteCursor r(body, length);
  out->id = r.U32();
  out->unicode = unicode;
  // Points into the copy held by out, not into the body. The same field holds either a face name
  // or a reference to a font file, which the test on clip below tells apart.
  const BYTE* face = nullptr;
  BYTE clip = 0;
  if (unicode) {
    out->wide = r.Get<LOGFONTW>();
    face = reinterpret_cast<const BYTE*>(out->wide.lfFaceName);
    clip = out->wide.lfClipPrecision;
  } else {
    out->ansi = r.Get<LOGFONTA>();
    face = reinterpret_cast<const BYTE*>(out->ansi.lfFaceName);
    clip = out->ansi.lfClipPrecision;
  }
  // The id and the font description are required; what follows is optional. Stopping here keeps
  // the reference bytes from being read out of a description that was not filled.
  if (!r.ok()) return 0;
  // Only the record's length shows whether a transform is there. A Unicode record has 4 + 92 = 96
  // bytes without it and 128 with it; an 8-bit one has 64 or 96.
  if (r.Has(sizeof(QfFontTransform))) {
    out->transform = r.Get<QfFontTransform>();
    out->has_transform = 1;
  }
  if (clip == 0x80 && file_version >= 6) {
    DWORD id = 0, index = 0;
    std::memcpy(&id, face, 4);
    // In version 6 the first four bytes of the face field are the font file's id with no further
    // mark. Later versions must also have two zero bytes and the present bit. For example 12 00 00
    // 00 00 00 03 00 02 00 00 00 gives id 18, flags 3 and collection index 2.
    if (file_version == 6) {
      out->embedded = 1;
      out->font_file_id = id;
    } else if (face[4] == 0 && face[5] == 0 && (face[6] & kQfFontRefPresent)) {
      out->embedded = 1;
      out->font_file_id = id;
      out->reference_flags = face[6];
      if (face[6] & kQfFontRefIndex) {
        std::memcpy(&index, face + 8, 4);
        out->collection_index = index;
      }
    }
  }
  return 1;
}

// The embedded, font_file_id, reference_flags and collection_index members are not written. A font
// that refers to an embedded file must already carry the reference in the face-name field of its
// description.
QfBytes BuildFontRecord(const QfFontRecord& font) {
  QfBytes out;
  PutU32(&out, font.id);
  if (font.unicode) {
    Put(&out, font.wide);
  } else {
    Put(&out, font.ansi);
  }
  if (font.has_transform) Put(&out, font.transform);
  return out;
}

// ---- shapes ----

int ShapePointCount(BYTE kind) {
  switch (kind) {
    case 1: case 2: case 5: return 4;
    case 3: case 4: case 6: return 2;
    case 7: return 3;
    default: return 0;
  }
}

int ScanShape(const BYTE* body, DWORD length, RECT* extent) {
  if (extent) SetRectEmpty(extent);
  if (length < 1) return 0;
  const int count = ShapePointCount(body[0]);
  // The length must match exactly, with no bytes to spare: 9 for a kind with two points, 13 for
  // three, 17 for four.
  if (count == 0 || length != 1 + 4u * count) return 0;
  if (extent) PointExtent{extent}.Add(body + 1, static_cast<DWORD>(count));
  return 1;
}

int ParseShape(const BYTE* body, DWORD length, BYTE* kind, std::vector<Point16>* points) {
  points->clear();
  // Validating first means kind is written only on success and the resize and copy below stay
  // within the body. The points are cleared in either case.
  if (!ScanShape(body, length, nullptr)) return 0;
  *kind = body[0];
  points->resize(ShapePointCount(*kind));
  std::memcpy(points->data(), body + 1, 4 * points->size());
  return 1;
}

QfBytes BuildShape(BYTE kind, const std::vector<Point16>& points) {
  QfBytes out;
  PutU8(&out, kind);
  for (const Point16& p : points) Put(&out, p);
  return out;
}

// ---- strings ----

int ParseString(const BYTE* body, DWORD length, int unicode, std::wstring* wide, std::string* ansi, DWORD* used) {
  if (unicode) {
    // Steps over whole 16-bit units, so a zero byte inside a character does not end the text, and
    // a lone last byte is not read. 41 00 42 00 00 00 stops at i = 4, giving two characters and
    // used = 6.
    for (DWORD i = 0; i + 1 < length; i += 2) {
      if (body[i] == 0 && body[i + 1] == 0) {
        if (wide) {
          wide->resize(i / 2);
          for (DWORD k = 0; k < i / 2; ++k) (*wide)[k] = static_cast<wchar_t>(body[2 * k] | body[2 * k + 1] << 8);
        }
        if (used) *used = i + 2;
        return 1;
      }
    }
    return 0;
  }
  // An empty body may come with a null pointer, so it must not reach memchr.
  const void* end = length ? std::memchr(body, 0, length) : nullptr;
  if (!end) return 0;
  const DWORD n = static_cast<DWORD>(static_cast<const BYTE*>(end) - body);
  if (ansi) ansi->assign(reinterpret_cast<const char*>(body), n);
  if (used) *used = n + 1;
  return 1;
}

// Only the text chosen by unicode is written. A zero character inside it would end the string
// early for ParseString.
QfBytes BuildString(const std::wstring& wide, const std::string& ansi, int unicode) {
  QfBytes out;
  if (unicode) {
    for (wchar_t c : wide) PutU16(&out, static_cast<WORD>(c));
    PutU16(&out, 0);
  } else {
    out.assign(ansi.begin(), ansi.end());
    out.push_back(0);
  }
  return out;
}

int ParseNameValues(const BYTE* body, DWORD length, int unicode,
                    std::vector<std::pair<std::wstring, std::wstring>>* wide,
                    std::vector<std::pair<std::string, std::string>>* ansi) {
  if (wide) wide->clear();
  if (ansi) ansi->clear();
  DWORD pos = 0;
  // The pairs may also end with the body itself, so an empty body is a valid empty list. Every
  // string read consumes at least its terminator, so the loop advances each time round.
  while (pos < length) {
    std::wstring wn, wv;
    std::string an, av;
    DWORD used = 0;
    if (!ParseString(body + pos, length - pos, unicode, &wn, &an, &used)) return 0;
    pos += used;
    if (wn.empty() && an.empty()) return 1;  // the empty name ends the pairs
    // An empty value is fine; only an empty name ends the list. A name without a terminated value
    // behind it fails the record.
    if (!ParseString(body + pos, length - pos, unicode, &wv, &av, &used)) return 0;
    pos += used;
    if (unicode && wide) wide->emplace_back(wn, wv);
    if (!unicode && ansi) ansi->emplace_back(an, av);
  }
  return 1;
}

// Names must not be empty: the reader would take such a name for the end and drop the pairs behind
// it.
QfBytes BuildNameValues(const std::vector<std::pair<std::wstring, std::wstring>>& wide,
                        const std::vector<std::pair<std::string, std::string>>& ansi, int unicode) {
  QfBytes out;
  auto append = [&out](const QfBytes& b) { out.insert(out.end(), b.begin(), b.end()); };
  if (unicode) {
    for (const auto& [n, v] : wide) {
      append(BuildString(n, "", 1));
      append(BuildString(v, "", 1));
    }
  } else {
    for (const auto& [n, v] : ansi) {
      append(BuildString(L"", n, 0));
      append(BuildString(L"", v, 0));
    }
  }
  // Writes a lone terminator, the empty name at which ParseNameValues stops.
  append(BuildString(L"", "", unicode));
  return out;
}

int ParseStringTable(const BYTE* body, DWORD length, int unicode, std::vector<std::pair<WORD, std::wstring>>* wide,
                     std::vector<std::pair<WORD, std::string>>* ansi) {
  if (wide) wide->clear();
  if (ansi) ansi->clear();
  DWORD pos = 0;
  while (pos < length) {
    // There is no end mark in this table, so the entries must fill the body exactly; a single byte
    // left over where a key should begin is a failure.
    if (length - pos < 2) return 0;
    // The key can sit at an odd offset, so it is put together from its bytes, low byte first.
    const WORD key = static_cast<WORD>(body[pos] | body[pos + 1] << 8);
    pos += 2;
    std::wstring w;
    std::string a;
    DWORD used = 0;
    if (!ParseString(body + pos, length - pos, unicode, &w, &a, &used)) return 0;
    pos += used;
    if (unicode && wide) wide->emplace_back(key, w);
    if (!unicode && ansi) ansi->emplace_back(key, a);
  }
  return 1;
}

QfBytes BuildStringTable(const std::vector<std::pair<WORD, std::wstring>>& wide,
                         const std::vector<std::pair<WORD, std::string>>& ansi, int unicode) {
  QfBytes out;
  if (unicode) {
    for (const auto& [k, v] : wide) {
      PutU16(&out, k);
      const QfBytes s = BuildString(v, "", 1);
      out.insert(out.end(), s.begin(), s.end());
    }
  } else {
    for (const auto& [k, v] : ansi) {
      PutU16(&out, k);
      const QfBytes s = BuildString(L"", v, 0);
      out.insert(out.end(), s.begin(), s.end());
    }
  }
  return out;
}

// ---- bitmaps ----

int ParseBlitHead(const BYTE* body, DWORD length, QfBlitHead* out) {
  if (length < sizeof(QfBlitHead)) return 0;
  std::memcpy(out, body, sizeof *out);
  return 1;
}

int ParseDib(const BYTE* body, DWORD length, DWORD at, QfDibRecord* out) {
  *out = QfDibRecord();
  // Testing at first keeps length - at from wrapping around to a huge unsigned value.
  if (at > length || length - at < sizeof(BITMAPINFOHEADER)) return 0;
  std::memcpy(&out->header, body + at, sizeof out->header);
  const BITMAPINFOHEADER& h = out->header;
  const int bpp = h.biBitCount;
  // A negative height means rows stored from the top. The lowest LONG is refused because it has no
  // positive counterpart.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == LONG(0x80000000) || h.biPlanes != 1) return 0;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
  // The full colour table is required for the depth: 4u << bpp gives 8 bytes at 1 bit, 64 at 4
  // bits and 1024 at 8 bits.
  DWORD colors = bpp < 16 ? (4u << bpp) : 0;
  if (h.biCompression == BI_BITFIELDS) {
    if (bpp != 16 && bpp != 32) return 0;
    // Three 32-bit channel masks stand where the colour table would be.
    colors = 12;
  } else if (h.biCompression == BI_RLE8) {
    if (bpp != 8) return 0;
  } else if (h.biCompression == BI_RLE4) {
    if (bpp != 4) return 0;
  } else if (h.biCompression != BI_RGB) {
    return 0;
  }
  const DWORD after = at + sizeof(BITMAPINFOHEADER);
  if (length - after < colors) return 0;
  out->colors_offset = after;
  out->colors_size = colors;
  out->bits_offset = after + colors;
  const DWORD available = length - out->bits_offset;
  if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
    // The run-length bytes are the body's last biSizeImage bytes.
    if (h.biSizeImage > available) return 0;
    // Counting back from the end allows for bytes between the colour table and the bits. The size
    // was tested against what lies behind the table, so the two cannot overlap.
    out->bits_offset = length - h.biSizeImage;
    out->bits_size = h.biSizeImage;
    return 1;
  }
  // Rows are padded to 32 bits: 5 pixels at 24 bits are 120 bits and take 16 bytes. The 64-bit
  // arithmetic matters, since a row can reach almost 2^33 bytes, and times fewer than 2^31 rows
  // the product still fits.
  const unsigned long long row = (static_cast<unsigned long long>(bpp) * h.biWidth + 31) / 32 * 4;
  const unsigned long long rows = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
  if (row * rows > available) return 0;
  out->bits_size = static_cast<DWORD>(row * rows);
  return 1;
}

// Only style 5 carries a bitmap, which begins right behind the 20-byte head; for other styles
// pattern stays at its defaults and bytes behind the head are ignored.
int ParseBrush(const BYTE* body, DWORD length, QfBrushHead* head, QfDibRecord* pattern) {
  *pattern = QfDibRecord();
  if (length < sizeof(QfBrushHead)) return 0;
  std::memcpy(head, body, sizeof *head);
  if (head->style == 5) return ParseDib(body, length, sizeof(QfBrushHead), pattern);
  return 1;
}

// Rounds up to 16 bits, unlike the 32 bits used for a device-independent bitmap: 17 pixels at 1
// bit take 4 bytes, 3 pixels at 24 bits take 10.
unsigned long long DdbRowBytes(long width, unsigned bits_per_pixel) {
  return (static_cast<unsigned long long>(width) * bits_per_pixel + 15) / 16 * 2;
}

int ParseDdb(const BYTE* body, DWORD length, QfBlitHead* blit, BITMAP* bitmap, DWORD* bits_offset) {
  constexpr DWORD kBitmapSize = 24;  // the 32-bit BITMAP as stored
  if (!ParseBlitHead(body, length, blit) || length - sizeof(QfBlitHead) < kBitmapSize) return 0;
  const BYTE* b = body + sizeof(QfBlitHead);
  *bitmap = BITMAP();
  // The members are copied one at a time because the stored structure ends in a 4-byte pointer,
  // while BITMAP has an 8-byte one in a 64-bit build. The stored pointer is skipped and bmBits
  // stays null; the bits begin at offset 17 + 24 = 41.
  std::memcpy(&bitmap->bmType, b, 4);
  std::memcpy(&bitmap->bmWidth, b + 4, 4);
  std::memcpy(&bitmap->bmHeight, b + 8, 4);
  std::memcpy(&bitmap->bmWidthBytes, b + 12, 4);
  std::memcpy(&bitmap->bmPlanes, b + 16, 2);
  std::memcpy(&bitmap->bmBitsPixel, b + 18, 2);
  *bits_offset = sizeof(QfBlitHead) + kBitmapSize;
  if (bitmap->bmWidth < 0 || bitmap->bmHeight < 0 || bitmap->bmWidthBytes < 0) return 0;
  const unsigned long long bits = static_cast<unsigned long long>(bitmap->bmWidthBytes) * bitmap->bmHeight;
  const unsigned long long rows = DdbRowBytes(bitmap->bmWidth, bitmap->bmBitsPixel) * bitmap->bmHeight;
  return bits <= length - *bits_offset && rows <= length - *bits_offset;
}

// ---- any record ----

namespace {

using BodyCheck = int (*)(const BYTE* body, DWORD length, int unicode, DWORD file_version);

int CheckBrush(const BYTE* body, DWORD length, int, DWORD) {
  QfBrushHead head;
  QfDibRecord pattern;
  return ParseBrush(body, length, &head, &pattern);
}
int CheckFont(const BYTE* body, DWORD length, int unicode, DWORD file_version) {
  QfFontRecord font;
  return ParseFontRecord(body, length, unicode, file_version, &font);
}
int CheckPath(const BYTE* body, DWORD length, int, DWORD) { return ScanPath(body, length); }
int CheckPathEx(const BYTE* body, DWORD length, int, DWORD) { return ScanPathEx(body, length, nullptr); }
int CheckGraphicsStateOld(const BYTE* body, DWORD length, int, DWORD) {
  QfGraphicsState state;
  return ParseGraphicsState(body, length, 1, &state);
}
int CheckGraphicsState(const BYTE* body, DWORD length, int, DWORD) {
  QfGraphicsState state;
  return ParseGraphicsState(body, length, 0, &state);
}
int CheckDib(const BYTE* body, DWORD length, int, DWORD) {
  QfDibRecord dib;
  return length >= sizeof(QfBlitHead) && ParseDib(body, length, sizeof(QfBlitHead), &dib);
}
int CheckTextAttr(const BYTE* body, DWORD length, int, DWORD) {
  QfTextAttr attr;
  return ParseTextAttr(body, length, &attr);
}
// Measures a count byte, the characters with their terminator, 4 more bytes and 2 per character.
// Three characters need 1 + 4 + 4 + 6 = 15 bytes in an 8-bit file and 1 + 8 + 4 + 6 = 19 in a
// Unicode one.
int CheckText(const BYTE* body, DWORD length, int unicode, DWORD) {
  ByteCursor r(body, length);
  const DWORD n = r.U8();
  const DWORD unit = unicode ? 2 : 1;
  return r.ok() && 1 + (n + 1) * unit + 4 + 2 * n <= length;
}
int CheckToc(const BYTE* body, DWORD length, int, DWORD file_version) {
  QfTocData toc;
  const char* description = nullptr;
  return ParseTocBody(body, length, file_version, &toc, &description);
}
int CheckString(const BYTE* body, DWORD length, int unicode, DWORD) {
  return ParseString(body, length, unicode, nullptr, nullptr, nullptr);
}
int CheckShape(const BYTE* body, DWORD length, int, DWORD) { return ScanShape(body, length, nullptr); }
int CheckDdb(const BYTE* body, DWORD length, int, DWORD) {
  QfBlitHead blit;
  BITMAP bitmap;
  DWORD bits = 0;
  return ParseDdb(body, length, &blit, &bitmap, &bits);
}
// Four bytes, then a 32-bit size that may not exceed the bytes behind it.
int CheckFontFile(const BYTE* body, DWORD length, int, DWORD) {
  ByteCursor r(body, length);
  r.Skip(4);
  const DWORD n = r.U32();
  return r.ok() && n <= r.left();
}
int CheckTextRun(const BYTE* body, DWORD length, int, DWORD) {
  QfTextRun run;
  return ParseTextRun(body, length, &run);
}
int CheckNameValues(const BYTE* body, DWORD length, int unicode, DWORD) {
  return ParseNameValues(body, length, unicode, nullptr, nullptr);
}
int CheckStringTable(const BYTE* body, DWORD length, int unicode, DWORD) {
  return ParseStringTable(body, length, unicode, nullptr, nullptr);
}
int CheckPageStartEx(const BYTE* body, DWORD length, int, DWORD) {
  ByteCursor r(body, length);
  // An empty body is accepted before anything is read. Otherwise the top bit of the first byte
  // demands at least 3 bytes: 00 alone passes, 80 alone fails.
  return length == 0 || !(r.U8() & 0x80) || length >= 3;
}
// The minimum is a template argument, so each limit yields a function of the BodyCheck type and
// the table needs no extra column for it.
template <DWORD kLeast>
int AtLeast(const BYTE*, DWORD length, int, DWORD) {
  return length >= kLeast;
}
int MoreThanThree(const BYTE*, DWORD length, int, DWORD) { return length > 3; }
int ExactlyFour(const BYTE*, DWORD length, int, DWORD) { return length == 4; }

// The members are independent. Types 10 and 12 are marked for checking before play but have no
// check, so any body passes; types 7 and 9 have a check that playback does not ask for.
struct RecordKind {
  BodyCheck check;   // null: any body is accepted
  bool play_checks;  // playback checks the body before its operation sees it
  bool on_page = false;  // it draws on a page or changes the page's state: it belongs inside a page
};

// The record kinds by type; types from 46 on are not used and accepted as they are.
constexpr RecordKind kRecordKinds[] = {
    /* 0 end of data */ {nullptr, false},
    /* 1 header */ {MoreThanThree, false},
    /* 2 document start */ {nullptr, false},
    /* 3 document end */ {nullptr, false},
    /* 4 */ {nullptr, false},
    /* 5 page start */ {nullptr, false},
    /* 6 page end */ {nullptr, false},
    /* 7 brush */ {CheckBrush, false},
    /* 8 embedded font */ {nullptr, false},
    /* 9 font */ {CheckFont, false},
    /* 10 clip none */ {nullptr, true, true},
    /* 11 clip path */ {CheckPath, true, true},
    /* 12 clip rectangles */ {nullptr, true, true},
    /* 13 graphics state, old */ {CheckGraphicsStateOld, true, true},
    /* 14 pattern blit */ {AtLeast<9>, true, true},
    /* 15 stroke path */ {CheckPath, true, true},
    /* 16 fill path */ {CheckPath, true, true},
    /* 17 stroke and fill path */ {CheckPath, true, true},
    /* 18 device-independent bitmap */ {CheckDib, true, true},
    /* 19 text attributes */ {CheckTextAttr, true, true},
    /* 20 text */ {CheckText, true, true},
    /* 21 page table */ {CheckToc, false},
    /* 22 document string */ {CheckString, false},
    /* 23 title */ {CheckString, false},
    /* 24 application name */ {CheckString, false},
    /* 25 application data, old */ {AtLeast<34>, false},
    /* 26 shape */ {CheckShape, true, true},
    /* 27 device-dependent bitmap */ {CheckDdb, true, true},
    /* 28 font file */ {CheckFontFile, false},
    /* 29 output name */ {CheckString, false},
    /* 30 text run */ {CheckTextRun, true, true},
    /* 31 JPEG */ {AtLeast<sizeof(QfBlitHead)>, true, true},
    /* 32 patch list */ {nullptr, false},
    /* 33 clip path, extended */ {CheckPathEx, true, true},
    /* 34 stroke path, extended */ {CheckPathEx, true, true},
    /* 35 fill path, extended */ {CheckPathEx, true, true},
    /* 36 stroke and fill path, extended */ {CheckPathEx, true, true},
    /* 37 */ {nullptr, false},
    /* 38 trailer end */ {ExactlyFour, true},
    /* 39 graphics state */ {CheckGraphicsState, true, true},
    /* 40 names and values */ {CheckNameValues, false},
    /* 41 save state */ {nullptr, false, true},
    /* 42 restore state */ {nullptr, false, true},
    /* 43 application data */ {AtLeast<4>, false},
    /* 44 page start, extended */ {CheckPageStartEx, false},
    /* 45 string table */ {CheckStringTable, false},
};
// Rows are found by position, so they must stand in type order. This catches a wrong number of
// rows but not two rows swapped; a new type needs its row at the end and this bound moved to it.
static_assert(sizeof kRecordKinds / sizeof kRecordKinds[0] == OpStringTable + 1, "one kind per record type");

// Returns null for a type beyond the table, which each caller has to handle.
const RecordKind* FindKind(BYTE type) {
  return type < sizeof kRecordKinds / sizeof kRecordKinds[0] ? &kRecordKinds[type] : nullptr;
}

}  // namespace

// Types without a check and types beyond the table both give 1, so a result of 1 for them says
// nothing about the body.
int CheckRecordBody(BYTE type, const BYTE* body, DWORD length, int unicode, DWORD file_version) {
  const RecordKind* kind = FindKind(type);
  return kind && kind->check ? kind->check(body, length, unicode, file_version) : 1;
}

// A type beyond the table gives 0, in step with CheckRecordBody, which would accept its body
// anyway.
int RecordCheckedBeforePlay(BYTE type) {
  const RecordKind* kind = FindKind(type);
  return kind && kind->play_checks;
}

// Page start and page end records themselves give 0, as do resources such as fonts and brushes,
// and types beyond the table.
int RecordBelongsInPage(BYTE type) {
  const RecordKind* kind = FindKind(type);
  return kind && kind->on_page;
}
