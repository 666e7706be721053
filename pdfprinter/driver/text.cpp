// Text and fonts: the engine hands the driver every text as DrvTextOut with a realised font. The
// text becomes text runs with their positions, after the text attributes that changed and, once
// per job and font, the font's description; a TrueType font that must travel with the document
// (embeddable, embedded in the application's document, temporary or not installed here) carries
// its file into the job once per job.
#include "driver/text.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/gdi.h"
#include "driver/driver.h"
#include "driver/guard.h"
#include "driver/paths.h"
#include "driver/writer.h"
#include "driver/kernel.h"
#include "jobfile/records.h"
#include "jobfile/rect16.h"
#include "jobfile/ttcface.h"

namespace {

// The count of a run travels in one byte, and EmitText sizes its arrays by this limit.
constexpr DWORD kMaxTextCodes = 255;
// Two id ranges that cannot meet: an id made from a stream offset lies in 0x20000000 to
// 0x2FFFFFFF, because offsets from kOffsetIdLimit on are not used, and a counter id lies in 1 to
// 0x0FFFFFFF.
constexpr DWORD kOffsetId = 0x20000000, kOffsetIdLimit = 0x10000000, kCounterLimit = 0x0FFFFFFF;
constexpr BYTE kBackTransparent = 1, kBackOpaque = 2;
constexpr USHORT kReadOnlyEmbed = 4, kEditableEmbed = 8;

// The description of one realised font, kept as the font's consumer data.
#pragma pack(push, 1)
struct FontDescription {
  DWORD job_stamp;
  // From this member on the layout is the record's body: GetOrCreateFontInfo writes 128 bytes
  // starting here, so a moved or added member changes the job format.
  DWORD id;
  LOGFONTW font;
  QfFontTransform transform;
};
#pragma pack(pop)
static_assert(sizeof(FontDescription) == 4 + 128, "the font record's body");

DWORD g_font_counter = 0, g_font_file_counter = 0;

// Steps before it returns, so 0 is never handed out; for font files 0 means not written yet. After
// 0x0FFFFFFF the count starts again at 1 and so stays out of the offset range.
DWORD NextCounter(DWORD* counter) {
  if (++*counter > kCounterLimit) *counter = 1;
  return *counter;
}

const WCHAR* FamilyName(const IFIMETRICS* ifi) {
  return reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
}

// The family name within the metrics block, or empty when it does not lie within it.
std::wstring FamilyOf(const IFIMETRICS* ifi) {
  std::wstring name;
  if (!ifi || ifi->dpwszFamilyName < 0 || static_cast<ULONG>(ifi->dpwszFamilyName) >= ifi->cjThis) return name;
  const WCHAR* p = FamilyName(ifi);
  // Bounds the read when the name has no terminator: with cjThis 200 and an offset of 180, at most
  // 10 characters are taken.
  const size_t room = (ifi->cjThis - static_cast<ULONG>(ifi->dpwszFamilyName)) / sizeof(WCHAR);
  for (size_t i = 0; i < room && p[i]; ++i) name.push_back(p[i]);
  return name;
}

// ---- the installed-font list (the user-mode build's; the kernel has none) ----

#ifndef QF_KERNEL_BUILD

struct FaceNames {
  std::vector<std::wstring> names;
  bool built = false;
};
FaceNames g_installed;

int CALLBACK CollectFaceNames(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM list) {
  auto* names = reinterpret_cast<std::vector<std::wstring>*>(list);
  const std::wstring face = font->lfFaceName;
  if (std::find(names->begin(), names->end(), face) == names->end()) names->push_back(face);
  return 1;
}

// Every face name the system enumerates for any character set, each once; built once per process.
const std::vector<std::wstring>* InstalledFaces() {
  if (g_installed.built) return &g_installed.names;
  gdi::WindowDC dc_owner(nullptr);
  HDC dc = dc_owner.get();
  // Without a device context the list stays unbuilt, so a later call tries again; IsFontToEmbed
  // takes the null as no reason to embed.
  if (!dc) return nullptr;
  for (int set = 0; set < 256; ++set) {
    LOGFONTW query{};
    query.lfCharSet = static_cast<BYTE>(set);
    EnumFontFamiliesExW(dc, &query, CollectFaceNames, reinterpret_cast<LPARAM>(&g_installed.names), 0);
  }
  g_installed.built = true;
  return &g_installed.names;
}

#endif

// ---- the font table ----

QfFontTableEntry* FindFontTableEntry(FONTOBJ* font, QfPdev* pdev) {
  // Entries are matched by the engine's iTTUniq. EmitText clears the file pointer when it is done,
  // so a known entry may need its file fetched again. If that yields null, the entry is still
  // returned, with size 0.
  for (QfFontTableNode* node = pdev->font_table; node; node = node->next) {
    for (DWORD i = 0; i < node->count; ++i) {
      QfFontTableEntry& e = node->entries[i];
      if (e.uniqueness != font->iTTUniq) continue;
      if (!e.file) {
        ULONG size = 0;
        e.file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(font, &size));
        e.file_size = e.file ? size : 0;
      }
      return &e;
    }
  }
  return nullptr;
}

// A font already listed adds nothing. New entries fill the last node, and when its 100 places are
// taken the next font opens another node at the end of the list.
int AddFontTableEntry(FONTOBJ* font, QfPdev* pdev) {
  if (FindFontTableEntry(font, pdev)) return 1;
  QfFontTableNode* last = pdev->font_table;
  while (last && last->next) last = last->next;
  if (!last || last->count == kFontTableNodeEntries) {
    auto* node = static_cast<QfFontTableNode*>(DriverAlloc(sizeof(QfFontTableNode), 1));
    if (!node) {
      DriverSetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    (last ? last->next : pdev->font_table) = node;
    last = node;
  }
  QfFontTableEntry& e = last->entries[last->count++];
  ULONG size = 0;
  e.uniqueness = font->iTTUniq;
  e.font_file_id = 0;
  e.file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(font, &size));
  e.file_size = e.file ? size : 0;
  e.collection = IsTtcFile(e.file, e.file_size);
  return 1;
}

// The font's file into the job unless it is there already; the entry, or null.
QfFontTableEntry* WriteFontDataRecord(FONTOBJ* font, QfPdev* pdev) {
  QfFontTableEntry* e = FindFontTableEntry(font, pdev);
  if (!e) return nullptr;
  if (e->font_file_id) return e;
  if (!e->file) return nullptr;
  QfJobState& j = pdev->job;
  // Taken before BeginRecord moves the offset, so the id tells where the record starts: at offset
  // 0x1500 it is 0x20001500. From 0x10000000 on the counter supplies it.
  e->font_file_id =
      j.stream_offset < kOffsetIdLimit ? kOffsetId + j.stream_offset : NextCounter(&g_font_file_counter);
  const DWORD head[2] = {e->font_file_id, e->file_size};
  if (!BeginRecord(pdev, OpFontFile, e->file_size + 8, 0) || !WriteJobData(pdev, head, sizeof head) ||
      !WriteJobData(pdev, e->file, e->file_size) || !EndRecord(pdev)) {
    // Taken back, so that a file that did not get through is not taken for one the job already
    // has.
    e->font_file_id = 0;
    return nullptr;
  }
  ++j.font_file_records;
  return e;
}

// ---- the font description ----

void BuildFontDescription(FONTOBJ* font, FontDescription* d) {
  const IFIMETRICS* ifi = FONTOBJ_pifi(font);
  LOGFONTW& lf = d->font;
  lf = LOGFONTW{};
  std::memset(lf.lfFaceName, 0xFF, sizeof lf.lfFaceName);
  const std::wstring family = FamilyOf(ifi);
  const size_t chars = std::min<size_t>(family.size(), LF_FACESIZE - 1);
  std::memcpy(lf.lfFaceName, family.c_str(), chars * sizeof(WCHAR));
  lf.lfFaceName[chars] = 0;
  if (ifi) {
    lf.lfWeight = ifi->usWinWeight;
    // Bold that the engine simulates does not show in the metrics: a weight of 400 is raised to
    // 700, while 900 stays.
    if (lf.lfWeight < FW_BOLD && (font->flFontType & FO_SIM_BOLD)) lf.lfWeight = FW_BOLD;
    lf.lfItalic = (ifi->fsSelection & FM_SEL_ITALIC) || (font->flFontType & FO_SIM_ITALIC) ? 1 : 0;
    lf.lfUnderline = ifi->fsSelection & FM_SEL_UNDERSCORE ? 1 : 0;
    lf.lfStrikeOut = ifi->fsSelection & FM_SEL_STRIKEOUT ? 1 : 0;
    lf.lfCharSet = ifi->jWinCharSet ? ifi->jWinCharSet : 1;
    if (ifi->flInfo & FM_INFO_TECH_TRUETYPE) {
      lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
      lf.lfClipPrecision = CLIP_TT_ALWAYS;
    }
    lf.lfPitchAndFamily = ifi->jWinPitchAndFamily;
  }
  // Must follow the metrics block, which sets CLIP_TT_ALWAYS for TrueType fonts; in the other
  // order the embedding mark would be overwritten.
  if (IsFontToEmbed(font)) lf.lfClipPrecision = CLIP_EMBEDDED;
  lf.lfQuality = PROOF_QUALITY;
  QfFontTransform& t = d->transform;
  t = QfFontTransform{};
  XFORMOBJ* xform = FONTOBJ_pxoGetXform(font);
  XFORML m{};
  if (xform && XFORMOBJ_iGetXform(xform, &m) != DDI_ERROR) {
    t.m11 = FloatOf(m.eM11);
    t.m12 = FloatOf(m.eM12);
    t.m21 = FloatOf(m.eM21);
    t.m22 = FloatOf(m.eM22);
  }
  // Size and direction are measured by sending two vectors through the font's transform: one em on
  // the vertical axis and the average character width along the baseline. With 1000 units per em
  // and a plain scale of 0.1, (0, -1000) becomes (0, -100). If the transform fails, the four
  // results stay 0.
  POINTL vectors[2] = {{0, ifi ? -ifi->fwdUnitsPerEm : 0}, {ifi ? ifi->fwdAveCharWidth : 0, 0}};
  POINTL device[2] = {};
  if (xform && XFORMOBJ_bApplyXform(xform, XF_LTOL, 2, vectors, device)) {
    t.x1 = static_cast<std::int16_t>(device[0].x);
    t.y1 = static_cast<std::int16_t>(device[0].y);
    t.x2 = static_cast<std::int16_t>(device[1].x);
    t.y2 = static_cast<std::int16_t>(device[1].y);
  }
}

// The face-name field as a reference to the font's file in the job.
void ReferFontFile(FontDescription* d, const QfFontTableEntry& e, int index) {
  // Read first, because the next lines wipe the name. A leading @ marks a face for vertical
  // writing, and the flag is all that remains of it.
  const bool vertical = d->font.lfFaceName[0] == L'@';
  BYTE* face = reinterpret_cast<BYTE*>(d->font.lfFaceName);
  std::memset(face, 0, sizeof d->font.lfFaceName);
  std::memcpy(face, &e.font_file_id, 4);
  // The field now holds the file id in bytes 0 to 3, the flags in byte 6 and, for a collection,
  // the face index in bytes 8 and 9. The index flag tells face 0 from no index.
  face[6] = static_cast<BYTE>(kQfFontRefPresent | (index >= 0 ? kQfFontRefIndex : 0) | (vertical ? kQfFontRefVertical : 0));
  if (index >= 0) {
    const WORD at = static_cast<WORD>(index);
    std::memcpy(face + 8, &at, 2);
  }
}

// The font's description for this job, its records written when the job has not met it yet.
FontDescription* GetOrCreateFontInfo(FONTOBJ* font, QfPdev* pdev) {
  // The description hangs on the font object and outlives the job, so a later job finds it here;
  // DrvDestroyFont frees it.
  auto* d = static_cast<FontDescription*>(font->pvConsumer);
  if (!d) {
    d = static_cast<FontDescription*>(DriverAlloc(sizeof(FontDescription), 1));
    if (!d) {
      DriverSetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    BuildFontDescription(font, d);
    d->id = NextCounter(&g_font_counter);
    font->pvConsumer = d;
  }
  QfJobState& j = pdev->job;
  if (d->job_stamp == j.job_id) return d;
  if (!AddFontTableEntry(font, pdev)) return nullptr;
  if (IsFontToEmbed(font)) {
    // The family name again: a reference of an earlier job may stand in the field.
    BuildFontDescription(font, d);
    const QfFontTableEntry* e = WriteFontDataRecord(font, pdev);
    if (!e) return nullptr;
    int index = -1;
    bool use = true;
    if (e->collection) {
      index = FindTtcFaceIndexW(e->file, e->file_size, d->font.lfFaceName);
      // A face that is not found in the collection keeps its family name in the field instead of a
      // reference to the file.
      use = index >= 0;
    }
    if (use) ReferFontFile(d, *e, index);
  }
  d->job_stamp = j.job_id;
  ++j.font_records;
  // Comes after the font-file record, whose bytes move the offset, so that the id matches the
  // start of this font record.
  if (j.stream_offset < kOffsetIdLimit) d->id = kOffsetId + j.stream_offset;
  return WriteRecord(pdev, OpFont, 128, &d->id) ? d : nullptr;
}

// ---- text records ----

COLORREF SnapTextColor(COLORREF c) {
  const BYTE r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  // All three components must be near the end of the range: (9, 9, 9) becomes 0 and (246, 250,
  // 255) white, but (9, 9, 10) stays as it is.
  if (r < 10 && g < 10 && b < 10) return 0;
  if (r > 245 && g > 245 && b > 245) return 0xFFFFFF;
  return c & 0xFFFFFF;
}

RECT AsRect(const RECTL& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// What one text record is made from. EmitText sets either wide or glyphs, not both, and points the
// codes and positions at its local arrays, so a run must not outlive that call.
struct TextRun {
  DWORD font_id, code_page;
  COLORREF text_color, background_color;
  BYTE background_mode;
  RECTL background;
  const RECTL* opaque;
  DWORD count;
  const WCHAR* wide;
  const WCHAR* glyphs;
  const POINTL* positions;  // count + 1: the last is where the run ends
};

int WriteTextRecord(QfPdev* pdev, CLIPOBJ* clip, const TextRun& run) {
  if (!run.count || (!run.wide && !run.glyphs)) return 1;
  Rect16 bounds;
  RectToRect16(AsRect(run.background), &bounds, 1);
  if (!UpdateClipRecord(pdev, clip, bounds)) return 0;
  TextAttrRequest attr{kQfTextFont | kQfTextColor | kQfTextBackColor | kQfTextBackMode,
                       run.font_id, run.text_color, run.background_color, run.code_page, run.background_mode};
  if (run.code_page) attr.flags |= kQfTextCodePage;
  if (!WriteTextAttributesRecord(pdev, attr)) return 0;
  const RECTL* opaque = run.opaque;
  // The rectangle is left out when it equals the run's background, as the opaque background mode
  // already stands for it.
  if (opaque && run.background_mode == kBackOpaque && std::memcmp(opaque, &run.background, sizeof(RECTL)) == 0)
    opaque = nullptr;
  // flags, count, the codes (characters closed by a 0), the first position, the advances, the
  // opaque rectangle
  const BYTE flags = static_cast<BYTE>((run.wide ? kQfRunWide : kQfRunGlyphs) | (opaque ? kQfRunRect : 0));
  const WCHAR* codes = run.wide ? run.wide : run.glyphs;
  std::vector<BYTE> body;
  auto put = [&body](const void* p, size_t n) {
    body.insert(body.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n);
  };
  body.push_back(flags);
  body.push_back(static_cast<BYTE>(run.count));
  put(codes, run.count * sizeof(WCHAR));
  if (run.wide) body.insert(body.end(), 2, 0);
  const std::int16_t first[2] = {static_cast<std::int16_t>(run.positions[0].x),
                                 static_cast<std::int16_t>(run.positions[0].y)};
  put(first, sizeof first);
  for (DWORD i = 0; i < run.count; ++i) {
    // Each advance is the distance to the next position, the extra end position giving the last
    // one. Positions 100, 112 and 120 with an end at 130 are stored as 100, then 12, 8 and 10.
    const auto advance = static_cast<std::int16_t>(run.positions[i + 1].x - run.positions[i].x);
    put(&advance, 2);
  }
  if (opaque) {
    Rect16 r;
    RectToRect16(AsRect(*opaque), &r, 1);
    put(&r, sizeof r);
  }
  if (!WriteRecord(pdev, OpTextRun, static_cast<DWORD>(body.size()), body.data())) return 0;
  AddToPageBounds(pdev, bounds);
  return 1;
}

// The bottom edge alone has slack: with a clip bottom of 500, text reaching 502 still counts as
// inside, 503 does not.
bool InsideWithTolerance(const RECTL& r, const RECTL& clip) {
  return r.left >= clip.left && r.top >= clip.top && r.right <= clip.right && r.bottom <= clip.bottom + 2;
}

bool PrintingFromInternetExplorer(const QfPdev* pdev) {
  char app[sizeof pdev->settings.priv.AppName + 1] = {};
  std::memcpy(app, pdev->settings.priv.AppName, sizeof pdev->settings.priv.AppName);
  return lstrcmpiA(app, "iexplore") == 0;
}

BOOL EmitText(QfPdev* pdev, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* opaque, BRUSHOBJ* fore,
              BRUSHOBJ* back) {
  if (!string || !font) return FALSE;
  FontDescription* d = GetOrCreateFontInfo(font, pdev);
  if (!d) return FALSE;
  TextRun run{};
  run.font_id = d->id;
  // An iSolidColor of 0xFFFFFFFF means that the brush is no solid colour; text then falls back to
  // black and the background to white.
  run.text_color = fore && fore->iSolidColor != 0xFFFFFFFF ? fore->iSolidColor : 0;
  run.background_color = back && back->iSolidColor != 0xFFFFFFFF ? back->iSolidColor : 0xFFFFFF;
  run.background_mode = opaque ? kBackOpaque : kBackTransparent;
  run.code_page = STROBJ_dwGetCodePage(string);
  run.background = string->rclBkGround;
  run.opaque = opaque;
  if (!string->pwszOrg) return TRUE;
  QfFontTableEntry* entry = FindFontTableEntry(font, pdev);
  const DWORD count = std::min<DWORD>(string->cGlyphs, kMaxTextCodes);
  WCHAR codes[kMaxTextCodes];
  std::memcpy(codes, string->pwszOrg, count * sizeof(WCHAR));
  (string->flAccel & SO_GLYPHINDEX_TEXTOUT ? run.glyphs : run.wide) = codes;
  POINTL positions[kMaxTextCodes + 1] = {};
  DWORD taken = 0;
  // Positions the engine already holds in pgp are read directly; otherwise they come in batches
  // from an enumeration, which is restarted first and read up to count.
  if (string->pgp) {
    for (; taken < count; ++taken) positions[taken] = string->pgp[taken].ptl;
  } else {
    STROBJ_vEnumStart(string);
    BOOL more = TRUE;
    while (more && taken < count) {
      ULONG n = 0;
      GLYPHPOS* batch = nullptr;
      more = STROBJ_bEnum(string, &n, &batch);
      if (more == static_cast<BOOL>(DDI_ERROR) || (n && !batch)) return FALSE;
      for (ULONG i = 0; i < n && taken < count; ++i) positions[taken++] = batch[i].ptl;
    }
  }
  // With a fixed increment only the first position is used: a start of 50 and an increment of 8
  // give 50, 58, 66.
  if (string->ulCharInc)
    for (DWORD i = 1; i < taken; ++i) positions[i].x = positions[i - 1].x + static_cast<LONG>(string->ulCharInc);
  run.count = taken;
  if (!taken) return TRUE;
  // The run ends at the right edge of its background, which gives the last character its advance;
  // this is what the array's extra place is for.
  positions[taken] = POINTL{string->rclBkGround.right, positions[taken - 1].y};
  // A record stores one y and advances along x, so it suits only text whose y stays the same and
  // whose x does not go back.
  bool one_line = true;
  for (DWORD i = 1; i < taken && one_line; ++i)
    one_line = positions[i].y == positions[i - 1].y && positions[i].x >= positions[i - 1].x;
  BOOL ok = TRUE;
  if (!one_line) {
    // Other text, such as vertical or rotated text, becomes one record per character, each with
    // its own start. The opaque rectangle goes with the first only; repeated, it would cover
    // characters already drawn.
    for (DWORD i = 0; i < taken && ok; ++i) {
      TextRun one = run;
      one.count = 1;
      if (one.wide) one.wide += i;
      if (one.glyphs) one.glyphs += i;
      one.positions = positions + i;
      one.opaque = i == 0 ? opaque : nullptr;
      ok = WriteTextRecord(pdev, clip, one);
    }
  } else {
    run.positions = positions;
    CLIPOBJ* used = clip;
    if (clip && PrintingFromInternetExplorer(pdev) && InsideWithTolerance(run.background, clip->rclBounds))
      used = nullptr;
    ok = WriteTextRecord(pdev, used, run);
  }
  if (entry) {
    // The pointer is good only within this drawing call; once cleared, it makes FindFontTableEntry
    // fetch the file anew next time.
    entry->file = nullptr;
    entry->file_size = 0;
  }
  return ok;
}

}  // namespace

// The tests run from cheap to costly: the metrics, then the name, and the list of installed faces
// last. A font that is not TrueType is not embedded.
int IsFontToEmbed(FONTOBJ* font) {
  const IFIMETRICS* ifi = FONTOBJ_pifi(font);
  if (!ifi || !(ifi->flInfo & FM_INFO_TECH_TRUETYPE)) return 0;
  if (ifi->fsType & (kReadOnlyEmbed | kEditableEmbed)) return 1;
  if (ifi->lEmbedId) return 1;
  const std::wstring family = FamilyOf(ifi);
  if (family.size() >= 5 && lstrcmpiW(family.c_str() + family.size() - 4, L".tmp") == 0) return 1;
#ifdef QF_KERNEL_BUILD
  // The kernel has no list of installed fonts: a font that is simply not installed goes unnoticed.
  return 0;
#else
  const std::vector<std::wstring>* installed = InstalledFaces();
  if (!installed) return 0;
  return std::find(installed->begin(), installed->end(), family) == installed->end();
#endif
}

// Compares the request with a cache of what the job already holds and writes just the differences;
// when nothing differs, no record is made and the call still succeeds.
int WriteTextAttributesRecord(QfPdev* pdev, const TextAttrRequest& request) {
  QfTextAttrCache& cache = pdev->job.text;
  TextAttrRequest r = request;
  r.text_color = SnapTextColor(r.text_color);
  r.background_color &= 0xFFFFFF;
  // Checked after the snapping, so text of (5, 5, 5) on black counts too: both would be black, and
  // the background turns white.
  if (r.text_color == 0 && r.background_color == 0) r.background_color = 0xFFFFFF;
  QfTextAttr out;
  auto take = [&](BYTE flag, bool same) {
    // The valid bit matters for the first request, when a cached 0 is no proof that the value was
    // ever recorded.
    if (!(r.flags & flag) || ((cache.valid & flag) && same)) return false;
    cache.valid |= flag;
    out.flags |= flag;
    return true;
  };
  if (take(kQfTextFont, cache.font_id == r.font_id)) out.font_id = cache.font_id = r.font_id;
  if (take(kQfTextColor, cache.text_color == r.text_color)) out.text_color = cache.text_color = r.text_color;
  if (take(kQfTextBackColor, cache.background_color == r.background_color))
    out.back_color = cache.background_color = r.background_color;
  if (take(kQfTextCodePage, cache.code_page == r.code_page)) out.code_page = cache.code_page = r.code_page;
  if (take(kQfTextBackMode, cache.background_mode == r.background_mode))
    out.back_mode = cache.background_mode = r.background_mode;
  if (!out.flags) return 1;
  BYTE body[1 + 4 * 4 + 1];
  DWORD n = 0;
  body[n++] = out.flags;
  // The order of this list is the order in the record, and the flag byte tells which values are
  // present. A new text colour and mode take 1 + 4 + 1 = 6 bytes.
  for (const auto& [flag, value] : {std::pair<BYTE, DWORD>{kQfTextFont, out.font_id}, {kQfTextColor, out.text_color},
                                    {kQfTextBackColor, out.back_color}, {kQfTextCodePage, out.code_page}}) {
    if (!(out.flags & flag)) continue;
    std::memcpy(body + n, &value, 4);
    n += 4;
  }
  if (out.flags & kQfTextBackMode) body[n++] = out.back_mode;
  return WriteRecord(pdev, OpTextAttr, n, body);
}

void ResetFontFileIds(QfPdev* pdev) {
  for (QfFontTableNode* node = pdev->font_table; node; node = node->next)
    for (DWORD i = 0; i < node->count; ++i) node->entries[i].font_file_id = 0;
}

void FreeFontTable(QfPdev* pdev) {
  while (QfFontTableNode* node = pdev->font_table) {
    pdev->font_table = node->next;
    DriverFree(node);
  }
}

BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL*, RECTL* prclOpaque,
                         BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL*, MIX) {
  QfPdev* pdev = PdevFromSurface(pso, 0, 0);
  if (!pdev) return FALSE;
  return Guarded(pdev, FALSE, [&]() -> BOOL { return EmitText(pdev, pstro, pfo, pco, prclOpaque, pboFore, pboOpaque); });
}

VOID APIENTRY DrvDestroyFont(FONTOBJ* pfo) {
  Guarded<int>(nullptr, 0, [&]() -> int {
    if (pfo && pfo->pvConsumer) {
      DriverFree(pfo->pvConsumer);
      // Cleared along with the block, so that a font object used again gets a new description.
      pfo->pvConsumer = nullptr;
    }
    return 1;
  });
}
