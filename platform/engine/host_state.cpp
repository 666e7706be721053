#include "engine/host_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine_host {

HostFonts::~HostFonts() {
  auto destroy = driver_.Get<DestroyFontFn>(INDEX_DrvDestroyFont);
  for (Realized& r : fonts_) {
    if (destroy) destroy(r.object);
    EngineDeleteFont(r.object);
    DeleteObject(r.font);
  }
  if (dc_) DeleteDC(dc_);
}

namespace {

// The faces of the documents of Windows programs that a platform without them has in faces made to
// their measures: a page set in one of them keeps its kind of face (serif, sans, fixed) and its
// widths, as the platform's font configuration gives the twin to the programs it runs.
const struct {
  const wchar_t* face;
  const wchar_t* twin;
} kMeasureTwins[] = {
    {L"Times New Roman", L"Liberation Serif"}, {L"Times", L"Liberation Serif"},
    {L"Arial", L"Liberation Sans"},            {L"Helvetica", L"Liberation Sans"},
    {L"Arial Narrow", L"Liberation Sans Narrow"},
    {L"Courier New", L"Liberation Mono"},      {L"Courier", L"Liberation Mono"},
};

// The face the font selected into the context has.
std::wstring FaceOf(HDC dc) {
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  return face;
}

}  // namespace

// The font for a logical font as GDI selects it; where the face is not on the platform and GDI
// would choose another kind of face, its twin of the same measures when that is there.
HFONT HostFonts::CreateSelected(const LOGFONTW& upright, HGDIOBJ* old) {
  HFONT font = CreateFontIndirectW(&upright);
  if (!font) return nullptr;
  *old = SelectObject(dc_, font);
  if (_wcsicmp(FaceOf(dc_).c_str(), upright.lfFaceName) == 0) return font;
  for (const auto& t : kMeasureTwins) {
    if (_wcsicmp(t.face, upright.lfFaceName) != 0) continue;
    LOGFONTW twin = upright;
    lstrcpynW(twin.lfFaceName, t.twin, LF_FACESIZE);
    HFONT twin_font = CreateFontIndirectW(&twin);
    if (!twin_font) break;
    SelectObject(dc_, twin_font);
    if (_wcsicmp(FaceOf(dc_).c_str(), t.twin) == 0) {
      DeleteObject(font);
      return twin_font;
    }
    SelectObject(dc_, font);
    DeleteObject(twin_font);
    break;
  }
  return font;
}

const HostFonts::Realized* HostFonts::Realize(const LOGFONTW& asked) {
  LOGFONTW logfont = asked;
  logfont.lfUnderline = logfont.lfStrikeOut = 0;
  for (const Realized& r : fonts_)
    if (std::memcmp(&r.logfont, &logfont, sizeof logfont) == 0) return &r;
  if (!dc_) return nullptr;
  LOGFONTW upright = logfont;
  upright.lfEscapement = upright.lfOrientation = 0;
  HGDIOBJ old = nullptr;
  HFONT font = CreateSelected(upright, &old);
  if (!font) return nullptr;
  const Realized* made = Make(logfont, font);
  SelectObject(dc_, old);
  if (!made) DeleteObject(font);
  return made;
}

LONG HostFonts::EmHeight(const LOGFONTW& logfont, UINT units_per_em, const TEXTMETRICW& tm) {
  if (logfont.lfHeight < 0) return -logfont.lfHeight;
  constexpr DWORD kOs2Tag = 0x322F534F;  // "OS/2"
  constexpr DWORD kWinAscentAt = 74;     // u16 usWinAscent, then u16 usWinDescent, big-endian
  BYTE cell[4];
  if (logfont.lfHeight > 0 && GetFontData(dc_, kOs2Tag, kWinAscentAt, cell, sizeof cell) == sizeof cell) {
    const int units = (cell[0] << 8 | cell[1]) + (cell[2] << 8 | cell[3]);
    if (units > 0) return MulDiv(static_cast<int>(units_per_em), logfont.lfHeight, units);
  }
  return tm.tmHeight - tm.tmInternalLeading;
}

const HostFonts::Realized* HostFonts::Make(const LOGFONTW& logfont, HFONT font) {
  const UINT size = GetOutlineTextMetricsW(dc_, 0, nullptr);
  if (!size) return nullptr;
  std::vector<BYTE> block(size);
  auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(block.data());
  if (!GetOutlineTextMetricsW(dc_, size, otm) || !otm->otmEMSquare) return nullptr;
  const TEXTMETRICW& tm = otm->otmTextMetrics;
  auto text_at = [&](PSTR offset) {
    const UINT_PTR at = reinterpret_cast<UINT_PTR>(offset);
    std::wstring text;
    for (UINT_PTR i = at; at && i + 1 < size && (block[i] | block[i + 1]); i += 2)
      text.push_back(static_cast<wchar_t>(block[i] | block[i + 1] << 8));
    return text;
  };
  EngineFontDesc desc;
  desc.family = text_at(otm->otmpFamilyName);
  desc.truetype = (tm.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
  desc.char_set = tm.tmCharSet;
  desc.pitch_and_family =
      static_cast<BYTE>((tm.tmPitchAndFamily & 0xF0) | (tm.tmPitchAndFamily & TMPF_FIXED_PITCH ? VARIABLE_PITCH : FIXED_PITCH));
  desc.weight = static_cast<USHORT>(tm.tmWeight);
  desc.selection = static_cast<USHORT>((tm.tmItalic ? FM_SEL_ITALIC : 0) | (tm.tmUnderlined ? FM_SEL_UNDERSCORE : 0) |
                                       (tm.tmStruckOut ? FM_SEL_STRIKEOUT : 0) | (tm.tmWeight >= FW_BOLD ? FM_SEL_BOLD : 0));
  desc.fs_type = static_cast<USHORT>(otm->otmfsType);
  const LONG em_pixels = EmHeight(logfont, otm->otmEMSquare, tm);
  desc.units_per_em = static_cast<FWORD>(otm->otmEMSquare);
  desc.average_width = static_cast<FWORD>(em_pixels ? tm.tmAveCharWidth * static_cast<LONG>(otm->otmEMSquare) / em_pixels : 0);
  // The font's units to the device: scaled to the em, then turned counterclockwise as seen on a page
  // whose y grows downwards.
  const double scale = static_cast<double>(em_pixels) / otm->otmEMSquare;
  const double turn = logfont.lfEscapement * 3.14159265358979323846 / 1800;
  const auto c = static_cast<FLOAT>(scale * std::cos(turn)), s = static_cast<FLOAT>(scale * std::sin(turn));
  desc.transform = logfont.lfEscapement ? XFORM{c, -s, s, c, 0, 0}
                                        : XFORM{static_cast<FLOAT>(scale), 0, 0, static_cast<FLOAT>(scale), 0, 0};
  desc.unique = static_cast<ULONG>(fonts_.size() + 1);
  // One number for each font file: faces of one family and style share it.
  const std::wstring file_key = desc.family + L"/" + text_at(otm->otmpStyleName);
  auto known = std::find(files_.begin(), files_.end(), file_key);
  if (known == files_.end()) known = files_.insert(files_.end(), file_key);
  desc.file_unique = static_cast<ULONG_PTR>(known - files_.begin() + 1);
  // The whole file: a collection's when the face belongs to one.
  constexpr DWORD kCollectionTag = 0x66637474;  // "ttcf"
  for (DWORD table : {kCollectionTag, DWORD{0}}) {
    const DWORD bytes = GetFontData(dc_, table, 0, nullptr, 0);
    if (bytes == GDI_ERROR || !bytes) continue;
    desc.file.resize(bytes);
    if (GetFontData(dc_, table, 0, desc.file.data(), bytes) != bytes ||
        (table == kCollectionTag && std::memcmp(desc.file.data(), "ttcf", 4) != 0)) {
      desc.file.clear();
      continue;
    }
    break;
  }
  CHARSETINFO charset{};
  const UINT code_page = TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(tm.tmCharSet)), &charset,
                                              TCI_SRCCHARSET)
                             ? charset.ciACP
                             : 0;
  FONTOBJ* object = EngineCreateFont(desc);
  if (!object) return nullptr;
  fonts_.push_back(Realized{logfont, font, object, tm.tmAscent, tm.tmDescent, code_page,
                            Line{otm->otmsUnderscorePosition, static_cast<LONG>(otm->otmsUnderscoreSize)},
                            Line{otm->otmsStrikeoutPosition, static_cast<LONG>(otm->otmsStrikeoutSize)}});
  return &fonts_.back();
}

bool DrawingState::Select(DWORD handle) {
  if (handle & ENHMETA_STOCK_OBJECT) {
    const DWORD stock = handle & ~ENHMETA_STOCK_OBJECT;
    // The stock brushes and pens as GDI makes them; the DC brush and pen start white and black.
    const struct {
      DWORD index;
      bool pen;
      DWORD style;
      COLORREF color;
    } kStock[] = {{WHITE_BRUSH, false, BS_SOLID, 0xFFFFFF}, {LTGRAY_BRUSH, false, BS_SOLID, 0xC0C0C0},
                  {GRAY_BRUSH, false, BS_SOLID, 0x808080},  {DKGRAY_BRUSH, false, BS_SOLID, 0x404040},
                  {BLACK_BRUSH, false, BS_SOLID, 0x000000}, {NULL_BRUSH, false, BS_NULL, 0},
                  {DC_BRUSH, false, BS_SOLID, 0xFFFFFF},    {WHITE_PEN, true, PS_SOLID, 0xFFFFFF},
                  {BLACK_PEN, true, PS_SOLID, 0x000000},    {NULL_PEN, true, PS_NULL, 0},
                  {DC_PEN, true, PS_SOLID, 0x000000}};
    for (const auto& k : kStock) {
      if (k.index != stock) continue;
      (k.pen ? state_.pen : state_.brush) = Object{k.pen, k.style, 0, k.color, 0};
      return true;
    }
    switch (stock) {
      case OEM_FIXED_FONT:
      case ANSI_FIXED_FONT:
      case ANSI_VAR_FONT:
      case SYSTEM_FONT:
      case DEVICE_DEFAULT_FONT:
      case SYSTEM_FIXED_FONT:
      case DEFAULT_GUI_FONT: {
        // The font GDI gives for it; text in one that is not an outline font is not translated.
        LOGFONTW logfont{};
        state_.has_font = GetObjectW(GetStockObject(static_cast<int>(stock)), sizeof logfont, &logfont) == sizeof logfont;
        if (state_.has_font) state_.font = logfont;
        return true;
      }
      case DEFAULT_PALETTE:  // the pages are drawn in true colour
        return true;
      default: return false;
    }
  }
  const auto it = objects_.find(handle);
  if (it == objects_.end()) return true;
  if (it->second.font) {
    state_.has_font = true;
    state_.font = it->second.logfont;
    return true;
  }
  (it->second.pen ? state_.pen : state_.brush) = it->second;
  return true;
}

bool DrawingState::Restore(LONG level) {
  const LONG depth = static_cast<LONG>(saved_.size());
  const LONG keep = level < 0 ? depth + level : level - 1;
  if (level == 0 || keep < 0 || keep >= depth) return false;
  state_ = saved_[keep];
  saved_.resize(keep);
  return true;
}

}  // namespace engine_host
