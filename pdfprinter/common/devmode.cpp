#include "common/devmode.h"

#include <tchar.h>

#include <cstring>
#include <type_traits>

#include "common/globals.h"
#include "common/papers.h"
#include "common/strconv.h"
#include "common/titles.h"

namespace {

// Where a private layout keeps each field, as byte offsets from the start of the private part;
// -1 where the layout has no such field. Texts are 8-bit or UTF-16 per layout.
struct PrivateLayout {
  DWORD size;
  bool wide_texts;
  int app_name;
  int valid_flags;
  int resolution;
  int margins;  // left, top, right, bottom follow two bytes apart
  int show_dlg;
  int compression;
  int default_font;
  int path_escapes;
  int auto_em;
  int units;
  int printer_em;
  int res_down_samp;
  int jpeg_quality;
  int pdf_action;
  int exec;
};

// A version-0 block carries a name only when it is not recognised, so its handler takes none.
constexpr PrivateLayout kV0 = {94, false, -1, 34, 38, 40, 48, -1, 60, -1, -1, -1, -1, -1, -1, -1, -1};
constexpr PrivateLayout kV0Wide = {158, true, -1, 66, 70, 72, 80, -1, 92, -1, -1, -1, -1, -1, -1, -1, -1};
constexpr PrivateLayout kV1 = {92, false, 4, 36, 40, 42, 50, 54, 56, 88, -1, -1, -1, -1, -1, -1, -1};
constexpr PrivateLayout kV1Wide = {156, true, 4, 68, 72, 74, 82, 86, 88, 152, -1, -1, -1, -1, -1, -1, -1};
constexpr PrivateLayout kV2 = {356, false, 4, 36, 40, 42, 50, 54, 56, 88, 90, 92, 94, -1, -1, -1, -1};
constexpr PrivateLayout kV2Wide = {680, true, 4, 68, 72, 74, 82, 86, 88, 152, 154, 156, 158, -1, -1, -1, -1};
constexpr PrivateLayout kV3 = {356, false, 4, 36, 40, 42, 50, 54, 56, 88, 90, 92, 94, 354, -1, -1, -1};
constexpr PrivateLayout kV3Wide = {680, true, 4, 68, 72, 74, 82, 86, 88, 152, 154, 156, 158, 678, -1, -1, -1};
constexpr PrivateLayout kV5 = {620, false, 4, 36, 40, 42, 50, 54, 56, 88, 90, 92, 94, 354, 356, 358, 360};

#ifdef UNICODE
constexpr bool kWideBuild = true;
#else
constexpr bool kWideBuild = false;
#endif

// The (version, dmDriverExtra) pairs this build accepts.
bool IsAcceptedPair(int version, DWORD size) {
  switch (version) {
    case 0: return size == (kWideBuild ? kV0Wide.size : kV0.size);
    case 1: return size == (kWideBuild ? kV1Wide.size : kV1.size);
    case 2: return size == (kWideBuild ? kV2Wide.size : kV2.size);
    case 3: return size == kV3.size || size == kV3Wide.size;
    case 4: return size == kV3.size;
    case 5: return size == kV5.size;
    default: return false;
  }
}

// A text field of `chars` characters, read through the cursor and always terminated: at most the
// field is read, whether or not it holds its NUL.
void ReadText(const ByteCursor& source, int offset, int chars, bool wide, char* out, int out_size) {
  out[0] = 0;
  if (!wide) {
    ByteCursor c = source.At(static_cast<DWORD>(offset), static_cast<DWORD>(chars));
    const BYTE* p = c.Take(static_cast<DWORD>(chars));
    if (p == nullptr) return;
    char text[261];
    std::memcpy(text, p, static_cast<std::size_t>(chars));
    text[chars] = 0;
    StrCopyBounded(out, out_size, text);
    return;
  }
  ByteCursor c = source.At(static_cast<DWORD>(offset), static_cast<DWORD>(chars) * 2);
  wchar_t text[261];
  for (int i = 0; i < chars; ++i) text[i] = static_cast<wchar_t>(c.U16());
  if (!c.ok()) return;
  text[chars] = 0;
  WideToAnsi(out, out_size, text, CP_ACP);
}

void MergeLayout(const PrivateLayout& layout, ByteCursor source, DriverDevMode* target, bool trusted) {
  // A part shorter than its layout is not what it claims: nothing of it is taken.
  if (source.size() < layout.size) return;
  ByteCursor at = source;
  auto u16 = [&](int offset) {
    at.Seek(static_cast<DWORD>(offset));
    return at.U16();
  };
  DriverDevModePrivate& t = target->priv;
  at.Seek(static_cast<DWORD>(layout.valid_flags));
  const DWORD valid = at.U32();
  if (layout.app_name >= 0) {
    char name[32];
    ReadText(source, layout.app_name, 32, layout.wide_texts, name, 32);
    // Texts of the old UTF-16 layouts were compared as UTF-16; the four names are plain ASCII, so
    // the converted text answers the same.
    if (name[0] != 0 && !IsSystemProcessName(name)) StrCopyBounded(t.AppName, 32, name);
  }
  auto take = [&](DWORD bit, int offset, auto* field) {
    if (offset < 0 || !(valid & bit)) return;
    *field = static_cast<std::remove_reference_t<decltype(*field)>>(u16(offset));
    t.ValidFlags |= bit;
  };
  take(kValidResolution, layout.resolution, &t.Resolution);
  take(kValidMarginLeft, layout.margins, &t.MarginLeft);
  take(kValidMarginTop, layout.margins + 2, &t.MarginTop);
  take(kValidMarginRight, layout.margins + 4, &t.MarginRight);
  take(kValidMarginBottom, layout.margins + 6, &t.MarginBottom);
  take(kValidShowDlg, layout.show_dlg, &t.ShowDlg);
  if ((valid & kValidShowDlg) && t.ShowDlg == 0) t.ShowDlg = 1;
  take(kValidCompression, layout.compression, &t.Compression);
  if (valid & kValidDefaultFont) {
    char font[32];
    ReadText(source, layout.default_font, 32, layout.wide_texts, font, 32);
    if (font[0] != 0) {
      StrCopyBounded(t.DefaultFont, 32, font);
      t.ValidFlags |= kValidDefaultFont;
    }
  }
  take(kValidPathEscapes, layout.path_escapes, &t.PathEscapes);
  take(kValidAutoEm, layout.auto_em, &t.AutoEm);
  take(kValidUnits, layout.units, &t.Units);
  if (layout.printer_em >= 0) {
    char printer[260];
    ReadText(source, layout.printer_em, 260, layout.wide_texts, printer, 260);
    if (printer[0] != 0) StrCopyBounded(t.PrinterEm, 260, printer);
  }
  take(kValidResDownSamp, layout.res_down_samp, &t.ResDownSamp);
  take(kValidJpegQuality, layout.jpeg_quality, &t.JpegQuality);
  if (layout.pdf_action >= 0 && (valid & kValidPdfAction)) {
    const WORD action = u16(layout.pdf_action);
    // A command comes only from the stored settings: an untrusted block may ask to run the
    // command only when the target's command is one of them.
    if (trusted || action != kPdfActionExec || (t.ValidFlags & kValidExec)) {
      t.PdfAction = action;
      t.ValidFlags |= kValidPdfAction;
    }
  }
  if (layout.exec >= 0 && (valid & kValidExec) && trusted) {
    ReadText(source, layout.exec, 260, false, t.Exec, 260);
    t.ValidFlags |= kValidExec;
  }
}

void CopyDeviceName(const TCHAR* printer, DEVMODE* dm) {
  if (printer == nullptr || *printer == 0) return;
  const TCHAR* name = IsUncName(printer) ? GetUncRest(printer) : printer;
  TStrCopyBounded(reinterpret_cast<TCHAR*>(dm->dmDeviceName), CCHDEVICENAME, name);
}

// Base name of this process's program file, without folder and extension, 8-bit.
void CurrentProgramName(char* out, int size) {
  out[0] = 0;
  TCHAR path[MAX_PATH];
  const DWORD n = GetModuleFileName(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  TCHAR* base = path;
  for (TCHAR* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  if (TCHAR* dot = _tcsrchr(base, '.')) *dot = 0;
#ifdef UNICODE
  if (IsSystemProcessNameW(base)) return;
  WideToAnsi(out, size, base, CP_ACP);
#else
  if (IsSystemProcessName(base)) return;
  StrCopyBounded(out, size, base);
#endif
}

}  // namespace

bool IsSystemProcessName(const char* name) {
  if (name == nullptr) return false;
  for (const char* system : {"csrss", "explorer", "rundll32", "spoolss"})
    if (lstrcmpiA(name, system) == 0) return true;
  return false;
}

bool IsSystemProcessNameW(const wchar_t* name) {
  if (name == nullptr) return false;
  for (const wchar_t* system : {L"csrss", L"explorer", L"rundll32", L"spoolss"})
    if (lstrcmpiW(name, system) == 0) return true;
  return false;
}

void SetFormNameFromPaper(DriverDevMode* block) {
  DEVMODE& dm = block->dm;
  const PaperEntry* e = (dm.dmFields & DM_PAPERSIZE)
                            ? BuiltinPapers().FindById(static_cast<WORD>(dm.dmPaperSize))
                            : nullptr;
  if (e != nullptr) {
    TStrCopyBounded(reinterpret_cast<TCHAR*>(dm.dmFormName), CCHFORMNAME, e->name);
    dm.dmFields |= DM_FORMNAME;
  } else {
    dm.dmFields &= ~static_cast<DWORD>(DM_FORMNAME);
    std::memset(dm.dmFormName, 0, sizeof(dm.dmFormName));
  }
}

void ResetCustomPaper(DriverDevMode* block) {
  DEVMODE& dm = block->dm;
  dm.dmFields &= ~static_cast<DWORD>(DM_PAPERWIDTH | DM_PAPERLENGTH);
  dm.dmPaperWidth = 0;
  dm.dmPaperLength = 0;
  if ((dm.dmFields & DM_PAPERSIZE) && dm.dmPaperSize >= 256)
    dm.dmPaperSize = static_cast<short>(CommonGlobals.DefaultPaper);
  SetFormNameFromPaper(block);
}

void InitDriverDevMode(const TCHAR* printer, DriverDevMode* block) {
  std::memset(block, 0, sizeof(*block));
  DEVMODE& dm = block->dm;
  CopyDeviceName(printer, &dm);
  dm.dmSpecVersion = 0x0401;
  dm.dmDriverVersion = kDevModeDriverVersion;
  dm.dmSize = sizeof(DEVMODE);
  dm.dmDriverExtra = kDevModePrivateSize;
  dm.dmFields = kDevModeDefaultFields;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmPaperSize = static_cast<short>(CommonGlobals.DefaultPaper);
  SetFormNameFromPaper(block);
  dm.dmScale = 100;
  dm.dmCopies = 1;
  dm.dmDefaultSource = DMBIN_UPPER;
  dm.dmPrintQuality = 300;
  dm.dmYResolution = 300;
  dm.dmLogPixels = 300;
  dm.dmColor = DMCOLOR_COLOR;
  dm.dmTTOption = 3;  // the package's word for TrueType fonts sent as outlines
  dm.dmBitsPerPel = 24;

  DriverDevModePrivate& p = block->priv;
  p.Signature = kDevModeSignature;
  p.PrivateVersion = kDevModeVersion;
  CurrentProgramName(p.AppName, 32);
  p.ValidFlags = kValidDefault;
  p.Resolution = 300;
  p.MarginLeft = p.MarginTop = p.MarginRight = p.MarginBottom = 250;
  p.ShowDlg = 1;
  p.Compression = kCompressDefault;
  p.PathEscapes = 1;
  p.AutoEm = 0;
  p.Units = 1;
  p.ResDownSamp = 96;
  p.JpegQuality = 75;
  p.PdfAction = kPdfActionOpen;
#ifdef UNICODE
  WideToAnsi(p.DefaultFont, 32, CommonGlobals.DefaultFontFace, CP_ACP);
#else
  StrCopyBounded(p.DefaultFont, 32, CommonGlobals.DefaultFontFace);
#endif
}

bool GetDevModePrivateVersion(const DEVMODE* dm, DWORD available, DWORD* size, int* version) {
  *size = 0;
  *version = -1;
  if (dm == nullptr) return false;
  ByteCursor block(reinterpret_cast<const BYTE*>(dm), available);
  block.Seek(offsetof(DEVMODE, dmSize));
  const WORD public_size = block.U16();
  const WORD extra = block.U16();
  if (!block.ok() || public_size != sizeof(DEVMODE)) return false;
  ByteCursor part = block.At(public_size, extra);
  if (!part.ok()) return false;
  if (extra <= 3 || part.U16() != kDevModeSignature) return true;
  const int v = part.U16();
  if (!IsAcceptedPair(v, extra)) return true;
  *version = v;
  *size = extra;
  return true;
}

void MergeDevModePrivateV0(ByteCursor s, DriverDevMode* t, bool trusted) {
  MergeLayout(kWideBuild ? kV0Wide : kV0, s, t, trusted);
}
void MergeDevModePrivateV1(ByteCursor s, DriverDevMode* t, bool trusted) {
  MergeLayout(kWideBuild ? kV1Wide : kV1, s, t, trusted);
}
void MergeDevModePrivateV2(ByteCursor s, DriverDevMode* t, bool trusted) {
  MergeLayout(kWideBuild ? kV2Wide : kV2, s, t, trusted);
}
void MergeDevModePrivateV3(ByteCursor s, DriverDevMode* t, bool trusted) { MergeLayout(kV3, s, t, trusted); }
void MergeDevModePrivateV3Long(ByteCursor s, DriverDevMode* t, bool trusted) {
  MergeLayout(kV3Wide, s, t, trusted);
}
// Version 4 differs from version 3 only in that it was never written with UTF-16 texts.
void MergeDevModePrivateV4(ByteCursor s, DriverDevMode* t, bool trusted) { MergeLayout(kV3, s, t, trusted); }
void MergeDevModePrivateV5(ByteCursor s, DriverDevMode* t, bool trusted) { MergeLayout(kV5, s, t, trusted); }

// The layout of a recognised (version, size) pair, or none.
static const PrivateLayout* LayoutFor(int version, DWORD size) {
  if (!IsAcceptedPair(version, size)) return nullptr;
  switch (version) {
    case 0: return kWideBuild ? &kV0Wide : &kV0;
    case 1: return kWideBuild ? &kV1Wide : &kV1;
    case 2: return kWideBuild ? &kV2Wide : &kV2;
    case 3: return size == kV3.size ? &kV3 : &kV3Wide;
    case 4: return &kV3;
    default: return &kV5;
  }
}

bool ReadPrivateResolution(int version, ByteCursor source, WORD* resolution) {
  const PrivateLayout* layout = LayoutFor(version, source.size());
  if (layout == nullptr) return false;
  source.Seek(static_cast<DWORD>(layout->valid_flags));
  if (!(source.U32() & kValidResolution)) return false;
  source.Seek(static_cast<DWORD>(layout->resolution));
  const WORD value = source.U16();
  if (!source.ok()) return false;
  *resolution = value;
  return true;
}

void MergeDevModePrivate(int version, ByteCursor source, DriverDevMode* target, bool trusted) {
  if (!IsAcceptedPair(version, source.size())) return;
  switch (version) {
    case 0: MergeDevModePrivateV0(source, target, trusted); break;
    case 1: MergeDevModePrivateV1(source, target, trusted); break;
    case 2: MergeDevModePrivateV2(source, target, trusted); break;
    case 3:
      if (source.size() == kV3.size)
        MergeDevModePrivateV3(source, target, trusted);
      else
        MergeDevModePrivateV3Long(source, target, trusted);
      break;
    case 4: MergeDevModePrivateV4(source, target, trusted); break;
    case 5: MergeDevModePrivateV5(source, target, trusted); break;
  }
}

bool CopyDevModeWithPrivate(DEVMODE* dest, DWORD dest_size, const DEVMODE* source, DWORD source_size,
                            const DEVMODE* reference, DWORD reference_size) {
  DWORD extra = 0;
  int source_version = -1;
  if (dest == nullptr || !GetDevModePrivateVersion(source, source_size, &extra, &source_version)) return false;
  int version = kDevModeVersion;
  if (reference != nullptr) {
    DWORD reference_extra = 0;
    GetDevModePrivateVersion(reference, reference_size, &reference_extra, &version);
  }
  const DWORD whole = version == kDevModeVersion ? DWORD{source->dmSize} + source->dmDriverExtra : source->dmSize;
  if (whole > dest_size) return false;
  std::memcpy(dest, source, whole);
  if (version != kDevModeVersion) dest->dmDriverExtra = 0;
  return true;
}
