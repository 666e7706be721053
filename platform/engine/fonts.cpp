// Font and string objects of our engine: a realised font made from a font GDI selects (its
// metrics as the font's IFIMETRICS, its notional-to-device transform, its font file as GDI gives
// it), and the strings the engine hands to DrvTextOut with their glyph positions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/engine.h"

namespace {

constexpr ULONG kFontTag = 0x544E4F46;    // "FONT"
constexpr ULONG kStringTag = 0x47525453;  // "STRG"

struct EngineFont : FONTOBJ {
  ULONG tag = kFontTag;
  std::vector<ULONGLONG> ifi;  // IFIMETRICS and the family name behind it, 8-byte aligned
  std::vector<BYTE> file;
  XFORMOBJ* xform = nullptr;
};

struct EngineString : STROBJ {
  ULONG tag = kStringTag;
  std::wstring codes;
  std::vector<GLYPHPOS> positions;
  ULONG code_page = 0;
  ULONG batch = 0;  // 0: the whole string in one enumeration
  ULONG next = 0;
};

EngineFont* FontOf(FONTOBJ* fo) {
  auto* f = static_cast<EngineFont*>(fo);
  return f && f->tag == kFontTag ? f : nullptr;
}
EngineString* StringOf(STROBJ* so) {
  auto* s = static_cast<EngineString*>(so);
  return s && s->tag == kStringTag ? s : nullptr;
}

}  // namespace

FONTOBJ* EngineCreateFont(const EngineFontDesc& desc) {
  auto* f = new (std::nothrow) EngineFont;
  if (!f) return nullptr;
  try {
    const size_t name_bytes = (desc.family.size() + 1) * sizeof(WCHAR);
    f->ifi.assign((sizeof(IFIMETRICS) + name_bytes + 7) / 8, 0);
    f->file = desc.file;
  } catch (const std::bad_alloc&) {
    delete f;
    return nullptr;
  }
  auto* ifi = reinterpret_cast<IFIMETRICS*>(f->ifi.data());
  ifi->cjThis = static_cast<ULONG>(f->ifi.size() * 8);
  ifi->dpwszFamilyName = sizeof(IFIMETRICS);
  std::memcpy(reinterpret_cast<BYTE*>(ifi) + sizeof(IFIMETRICS), desc.family.c_str(),
              (desc.family.size() + 1) * sizeof(WCHAR));
  ifi->lEmbedId = desc.embed_id;
  ifi->jWinCharSet = desc.char_set;
  ifi->jWinPitchAndFamily = desc.pitch_and_family;
  ifi->usWinWeight = desc.weight;
  ifi->flInfo = desc.truetype ? FM_INFO_TECH_TRUETYPE : 0;
  ifi->fsSelection = desc.selection;
  ifi->fsType = desc.fs_type;
  ifi->fwdUnitsPerEm = desc.units_per_em;
  ifi->fwdAveCharWidth = desc.average_width;
  f->iUniq = desc.unique;
  f->iFace = 0;
  f->cxMax = 0;
  f->flFontType = (desc.truetype ? TRUETYPE_FONTTYPE : 0) | desc.simulations;
  f->iTTUniq = desc.file_unique;
  f->iFile = desc.file_unique;
  f->sizLogResPpi = SIZE{96, 96};
  f->ulStyleSize = 0;
  f->pvConsumer = nullptr;
  f->pvProducer = nullptr;
  f->xform = EngineCreateXform(desc.transform);
  if (!f->xform) {
    delete f;
    return nullptr;
  }
  return f;
}

void EngineDeleteFont(FONTOBJ* font) {
  EngineFont* f = FontOf(font);
  if (!f) return;
  EngineDeleteXform(f->xform);
  f->tag = 0;
  delete f;
}

PIFIMETRICS APIENTRY FONTOBJ_pifi(FONTOBJ* pfo) {
  EngineFont* f = FontOf(pfo);
  return f ? reinterpret_cast<IFIMETRICS*>(f->ifi.data()) : nullptr;
}

XFORMOBJ* APIENTRY FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  EngineFont* f = FontOf(pfo);
  return f ? f->xform : nullptr;
}

// The whole file (for a member of a collection the collection), or null when the font has none.
PVOID APIENTRY FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile) {
  EngineFont* f = FontOf(pfo);
  if (pcjFile) *pcjFile = 0;
  if (!f || f->file.empty()) return nullptr;
  if (pcjFile) *pcjFile = static_cast<ULONG>(f->file.size());
  return f->file.data();
}

STROBJ* EngineCreateString(const WCHAR* codes, const GLYPHPOS* positions, ULONG count, const RECTL& background,
                           FLONG accel, ULONG code_page, ULONG batch) {
  auto* s = new (std::nothrow) EngineString;
  if (!s) return nullptr;
  try {
    s->codes.assign(codes, codes + count);
    s->positions.assign(positions, positions + count);
  } catch (const std::bad_alloc&) {
    delete s;
    return nullptr;
  }
  s->cGlyphs = count;
  s->flAccel = accel;
  s->ulCharInc = 0;
  s->rclBkGround = background;
  s->code_page = code_page;
  s->batch = batch;
  // A string delivered in batches has no array of its own positions: the driver enumerates.
  s->pgp = batch || !count ? nullptr : s->positions.data();
  s->pwszOrg = count ? s->codes.data() : nullptr;
  return s;
}

void EngineDeleteString(STROBJ* string) {
  EngineString* s = StringOf(string);
  if (!s) return;
  s->tag = 0;
  delete s;
}

VOID APIENTRY STROBJ_vEnumStart(STROBJ* pstro) {
  if (EngineString* s = StringOf(pstro)) s->next = 0;
}

// The next batch of positions; TRUE while more follow.
BOOL APIENTRY STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
  EngineString* s = StringOf(pstro);
  if (pc) *pc = 0;
  if (ppgpos) *ppgpos = nullptr;
  if (!s || !pc || !ppgpos) return DDI_ERROR;
  const ULONG total = static_cast<ULONG>(s->positions.size());
  const ULONG n = std::min(total - s->next, s->batch ? s->batch : total);
  *pc = n;
  *ppgpos = n ? s->positions.data() + s->next : nullptr;
  s->next += n;
  return s->next < total;
}

DWORD APIENTRY STROBJ_dwGetCodePage(STROBJ* pstro) {
  EngineString* s = StringOf(pstro);
  return s ? s->code_page : 0;
}
