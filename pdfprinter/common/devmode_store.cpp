/*
 * Keeps a printer's settings block in the registry and layers several sources into one block for a
 * print job. Loading starts from a block full of defaults and overwrites what the registry holds.
 * A layer that must not bring those defaults along is loaded with its valid bits cleared, because
 * merging goes by the bits. MergeDevMode takes each layer into its target, so BuildJobDevMode is a
 * series of loads and merges in which the later one wins. Saving goes by the same bits, and
 * WriteSpoolerDevMode puts a block into the spooler's registry keys in UTF-16 form.
 */
#include "common/devmode_store.h"

#include <tchar.h>

#include <cstring>
#include <vector>

#include "base/handle.h"
#include "common/cursor.h"
#include "common/devmode_convert.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/papers.h"
#include "common/printer.h"
#include "common/registry.h"
#include "common/reports.h"
#include "common/strconv.h"
#include "common/titles.h"
#include "qfx_ids.h"

namespace {

// A number is the first four bytes of the value whatever its type; a longer value is not one.
bool ReadNumber(HKEY key, const TCHAR* name, DWORD* value) {
  // Zeroed so that a shorter value reads as if padded: the two bytes 2C 01 give 300.
  BYTE data[4] = {};
  DWORD size = sizeof(data);
  // A value of more than four bytes makes the query fail with ERROR_MORE_DATA, and *value keeps
  // what it had.
  if (RegQueryValueEx(key, name, nullptr, nullptr, data, &size) != ERROR_SUCCESS) return false;
  std::memcpy(value, data, sizeof(*value));
  return true;
}

// A text is taken only when it fits its field of `chars` characters with its NUL.
bool ReadText(HKEY key, const TCHAR* name, TCHAR* out, DWORD chars) {
  // A scratch buffer, so a missing or overlong value leaves the caller's field as it was.
  std::vector<TCHAR> data(chars, 0);
  DWORD size = chars * sizeof(TCHAR);
  if (RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
    return false;
  const DWORD count = size / sizeof(TCHAR);
  // The registry can hold a text without its NUL, so the text ends at the first NUL or at the
  // stored length. With chars = 32, 31 characters fit; 32 without a NUL give end == 32 and are
  // refused.
  DWORD end = 0;
  while (end < count && data[end] != 0) ++end;
  if (end == chars) return false;
  data[end] = 0;
  std::memcpy(out, data.data(), (end + 1) * sizeof(TCHAR));
  return true;
}

// The private texts are 8-bit in both builds.
bool ReadPrivateText(HKEY key, const TCHAR* name, char* field, int field_size) {
  // Sized for the largest field_size that is passed in, 260.
  TCHAR text[260];
  if (!ReadText(key, name, text, static_cast<DWORD>(field_size))) return false;
#ifdef UNICODE
  WideToAnsi(field, field_size, text, CP_ACP);
#else
  StrCopyBounded(field, field_size, text);
#endif
  return true;
}

void WriteNumber(CRegistryKey& key, const TCHAR* name, DWORD value) { key.SetDword(name, value); }
// Sign-extends, so -10 is stored as 0xFFFFFFF6. Loading keeps the low 16 bits, which gives -10
// back.
DWORD Signed(SHORT value) { return static_cast<DWORD>(static_cast<LONG>(value)); }

void WritePrivateText(CRegistryKey& key, const TCHAR* name, const char* field, int field_size) {
  // One more than the largest field, so a field filled to its last byte without a NUL still ends.
  char text[261];
  std::memcpy(text, field, static_cast<std::size_t>(field_size));
  text[field_size] = 0;
#ifdef UNICODE
  wchar_t wide[261];
  AnsiToWide(wide, 261, text, CP_ACP);
  key.SetString(name, wide);
#else
  key.SetString(name, text);
#endif
}

// `path` must hold MAX_PATH characters; the sub-key is appended within what the printer's key path
// leaves free.
void PrinterDataPath(const TCHAR* printer, bool overrides, TCHAR* path) {
  GetPrinterKeyPath(printer, path);
  if (!overrides) {
    const int used = static_cast<int>(_tcslen(path));
    TStrCopyBounded(path + used, MAX_PATH - used, TEXT("\\PrinterDriverData"));
  }
}

// ".DEFAULT" or S-<digits>(-<digits>)*: a name that can only be one key directly under HKEY_USERS.
bool IsUserKeyName(const TCHAR* name) {
  if (lstrcmpi(name, TEXT(".DEFAULT")) == 0) return true;
  if ((name[0] != 'S' && name[0] != 's') || name[1] != '-') return false;
  // True right after a digit and false at the start of each group, so empty groups are refused:
  // S-1-5-18 passes, while S-, S-1- and S-1--5 do not. A backslash is neither digit nor dash, so
  // the name cannot reach into a sub-key.
  bool digit = false;
  for (const TCHAR* p = name + 2; *p; ++p) {
    if (*p >= '0' && *p <= '9') {
      digit = true;
    } else if (*p == '-' && digit) {
      digit = false;
    } else {
      return false;
    }
  }
  return digit;
}

// The block is its own DEVMODE with the private part behind it, so its full size is the number of
// bytes held.
void MergeBlock(const DriverDevMode& source, DriverDevMode* target, bool trusted = true) {
  MergeDevMode(&source.dm, sizeof(source), target, trusted);
}

void MergeCopy(const std::vector<BYTE>& copy, DriverDevMode* target) {
  if (!copy.empty()) MergeDevMode(reinterpret_cast<const DEVMODE*>(copy.data()), DWORD(copy.size()), target);
}

// Opens the key but does not create it, and a failure is not reported to the caller.
void WriteBinaryIfKey(HKEY root, const TCHAR* path, const TCHAR* name, const std::vector<BYTE>& bytes) {
  CRegistryKey key;
  if (key.Open(KEY_SET_VALUE, root, path)) key.SetBinary(name, bytes.data(), DWORD(bytes.size()));
}

}  // namespace

// Leaves a complete block in every case: with no printer name or no key, `out` holds the defaults.
void LoadDriverDevModeFromRegistry(HKEY root, const TCHAR* printer, int flags, DriverDevMode* out) {
  InitDriverDevMode(printer, out);
  // Clears the bits but not the values. A field that is not stored still shows its default, for
  // example a left margin of 250, and the clear bit is what keeps a later merge from taking it.
  if (flags & kLoadOnlyFound) {
    out->dm.dmFields = 0;
    out->priv.ValidFlags = 0;
  }
  if (printer == nullptr || *printer == 0) return;
  TCHAR path[MAX_PATH];
  PrinterDataPath(printer, (flags & kLoadOverrides) != 0, path);
  CRegistryKey key;
  if (!key.Open(KEY_QUERY_VALUE | KEY_SET_VALUE, root, path)) return;
  const HKEY k = key.GetKey();
  DEVMODE& dm = out->dm;
  DriverDevModePrivate& p = out->priv;
  DWORD v;
  // Stores the low 16 bits (0x10019 becomes 0x19) and sets the field's bit in the public or the
  // private mask. A missing value changes neither.
  auto field16 = [&](const TCHAR* name, DWORD bit, auto* field, bool public_field) {
    if (!ReadNumber(k, name, &v)) return;
    *field = static_cast<std::remove_reference_t<decltype(*field)>>(v & 0xFFFF);
    (public_field ? dm.dmFields : p.ValidFlags) |= bit;
  };
  field16(TEXT("PaperSize"), DM_PAPERSIZE, &dm.dmPaperSize, true);
  field16(TEXT("Orientation"), DM_ORIENTATION, &dm.dmOrientation, true);
  // The one stored "Resolution" feeds three fields: both public ones here and the private one
  // below. They must agree, as the private one is the scale for custom paper sizes.
  field16(TEXT("Resolution"), DM_YRESOLUTION, &dm.dmYResolution, true);
  field16(TEXT("Resolution"), DM_PRINTQUALITY, &dm.dmPrintQuality, true);
  if (ReadText(k, TEXT("PaperName"), reinterpret_cast<TCHAR*>(dm.dmFormName), CCHFORMNAME)) dm.dmFields |= DM_FORMNAME;
  field16(TEXT("PaperWidth"), DM_PAPERWIDTH, &dm.dmPaperWidth, true);
  field16(TEXT("PaperHeight"), DM_PAPERLENGTH, &dm.dmPaperLength, true);
  // Read apart from the others because this field takes all 32 bits.
  if (ReadNumber(k, TEXT("BitDepth"), &v)) {
    dm.dmBitsPerPel = v;
    dm.dmFields |= DM_BITSPERPEL;
  }
  field16(TEXT("Resolution"), kValidResolution, &p.Resolution, false);
  field16(TEXT("MarginLeft"), kValidMarginLeft, &p.MarginLeft, false);
  field16(TEXT("MarginTop"), kValidMarginTop, &p.MarginTop, false);
  field16(TEXT("MarginRight"), kValidMarginRight, &p.MarginRight, false);
  field16(TEXT("MarginBottom"), kValidMarginBottom, &p.MarginBottom, false);
  field16(TEXT("ShowDlg"), kValidShowDlg, &p.ShowDlg, false);
  field16(TEXT("Compression"), kValidCompression, &p.Compression, false);
  if (ReadPrivateText(k, TEXT("DefaultFont"), p.DefaultFont, 32)) p.ValidFlags |= kValidDefaultFont;
  field16(TEXT("PathEscapes"), kValidPathEscapes, &p.PathEscapes, false);
  field16(TEXT("AutoEm"), kValidAutoEm, &p.AutoEm, false);
  field16(TEXT("ResDownSamp"), kValidResDownSamp, &p.ResDownSamp, false);
  field16(TEXT("JpegQuality"), kValidJpegQuality, &p.JpegQuality, false);
  field16(TEXT("Units"), kValidUnits, &p.Units, false);
  // This text has no valid bit: a stored value is taken whenever it fits.
  ReadPrivateText(k, TEXT("PrinterEm"), p.PrinterEm, 260);
  field16(TEXT("PdfAction"), kValidPdfAction, &p.PdfAction, false);
  if (ReadPrivateText(k, TEXT("Exec"), p.Exec, 260)) p.ValidFlags |= kValidExec;
}

// Writes to the user's level, not to the override values. Apart from the paper values, a field
// whose bit is clear leaves its stored value alone.
void SaveDriverDevModeToRegistry(HKEY root, const TCHAR* printer, const DriverDevMode* block) {
  if (printer == nullptr || *printer == 0) return;
  CWaitCursor wait;
  TCHAR path[MAX_PATH];
  PrinterDataPath(printer, false, path);
  CRegistryKey key;
  if (!key.Create(root, path)) return;
  const DEVMODE& dm = block->dm;
  const DriverDevModePrivate& p = block->priv;
  // The four paper values go together. When a paper is saved without a name, width or length, the
  // old value is deleted, or the next load would pair the new paper number with the previous
  // paper's size.
  if (dm.dmFields & DM_PAPERSIZE) {
    WriteNumber(key, TEXT("PaperSize"), Signed(dm.dmPaperSize));
    if (dm.dmFields & DM_FORMNAME) {
      // One character longer than the field, which may be full and have no NUL.
      TCHAR form[CCHFORMNAME + 1] = {};
      std::memcpy(form, dm.dmFormName, sizeof(dm.dmFormName));
      key.SetString(TEXT("PaperName"), form);
    } else {
      key.DeleteValue(TEXT("PaperName"));
    }
    if (dm.dmFields & DM_PAPERWIDTH)
      WriteNumber(key, TEXT("PaperWidth"), Signed(dm.dmPaperWidth));
    else
      key.DeleteValue(TEXT("PaperWidth"));
    if (dm.dmFields & DM_PAPERLENGTH)
      WriteNumber(key, TEXT("PaperHeight"), Signed(dm.dmPaperLength));
    else
      key.DeleteValue(TEXT("PaperHeight"));
  }
  if (dm.dmFields & DM_ORIENTATION) WriteNumber(key, TEXT("Orientation"), Signed(dm.dmOrientation));
  if (dm.dmFields & DM_BITSPERPEL) WriteNumber(key, TEXT("BitDepth"), dm.dmBitsPerPel);
  const DWORD valid = p.ValidFlags;
  if (valid & kValidResolution) WriteNumber(key, TEXT("Resolution"), p.Resolution);
  if (valid & kValidMarginLeft) WriteNumber(key, TEXT("MarginLeft"), Signed(p.MarginLeft));
  if (valid & kValidMarginTop) WriteNumber(key, TEXT("MarginTop"), Signed(p.MarginTop));
  if (valid & kValidMarginRight) WriteNumber(key, TEXT("MarginRight"), Signed(p.MarginRight));
  if (valid & kValidMarginBottom) WriteNumber(key, TEXT("MarginBottom"), Signed(p.MarginBottom));
  if (valid & kValidShowDlg) WriteNumber(key, TEXT("ShowDlg"), p.ShowDlg);
  if (valid & kValidCompression) WriteNumber(key, TEXT("Compression"), p.Compression);
  if (valid & kValidDefaultFont) WritePrivateText(key, TEXT("DefaultFont"), p.DefaultFont, 32);
  if (valid & kValidPathEscapes) WriteNumber(key, TEXT("PathEscapes"), p.PathEscapes);
  if (valid & kValidAutoEm) WriteNumber(key, TEXT("AutoEm"), p.AutoEm);
  if (valid & kValidUnits) WriteNumber(key, TEXT("Units"), p.Units);
  // With no valid bit to go by, a non-empty text counts as set; an empty one leaves the stored
  // value in place.
  if (p.PrinterEm[0] != 0) WritePrivateText(key, TEXT("PrinterEm"), p.PrinterEm, 260);
  if (valid & kValidResDownSamp) WriteNumber(key, TEXT("ResDownSamp"), p.ResDownSamp);
  if (valid & kValidJpegQuality) WriteNumber(key, TEXT("JpegQuality"), p.JpegQuality);
  if (valid & kValidPdfAction) WriteNumber(key, TEXT("PdfAction"), p.PdfAction);
  if (valid & kValidExec) WritePrivateText(key, TEXT("Exec"), p.Exec, 260);
}

void SaveUserDriverDevMode(const TCHAR* printer, const DriverDevMode* block) {
  SaveDriverDevModeToRegistry(HKEY_CURRENT_USER, printer, block);
}

void SetDefaultPaper(const TCHAR* printer, short paper) {
  DriverDevMode block;
  InitDriverDevMode(printer, &block);
  // Narrowing the masks to the paper bit keeps the defaults just filled in from overwriting the
  // user's other stored values.
  block.dm.dmFields = DM_PAPERSIZE;
  block.dm.dmPaperSize = paper;
  block.priv.ValidFlags = 0;
  SaveUserDriverDevMode(printer, &block);
}

void LoadUserDriverDevMode(const TCHAR* user, const TCHAR* printer, int flags, DriverDevMode* out) {
  HKEY root = HKEY_CURRENT_USER;
  base::Key user_key;
  if (user != nullptr && *user != 0) {
    // The name comes from the spooler or a request: it may only name a user's key itself.
    HKEY opened = nullptr;
    if (IsUserKeyName(user) && RegOpenKeyEx(HKEY_USERS, user, 0, KEY_READ, &opened) == ERROR_SUCCESS) {
      // user_key owns the opened handle and must outlive the loads below; root only borrows it.
      user_key.reset(opened);
      root = opened;
    } else {
      // After the report the load goes on with HKEY_CURRENT_USER.
      ReportNumbered(QfErrorCode::kInfo, IDS_PLAIN_MESSAGE,
                     {TEXT("HKCU is not valid, but cannot find a subkey in HKEY_USERS.")});
    }
  }
  if (flags & kLoadOverrides) {
    // Only the override level is wanted, so defaults are kept out of it whatever the caller's
    // flags.
    LoadDriverDevModeFromRegistry(root, printer, flags | kLoadOnlyFound, out);
  } else {
    LoadDriverDevModeFromRegistry(root, printer, flags, out);
    // The overrides go on top of the user's level. They are loaded as found values only; otherwise
    // their defaults would hide what the user has stored.
    DriverDevMode overrides;
    LoadDriverDevModeFromRegistry(root, printer, kLoadOnlyFound | kLoadOverrides, &overrides);
    MergeBlock(overrides, out);
  }
}

void MergeDevMode(const DEVMODE* source, DWORD available, DriverDevMode* target, bool trusted) {
  DWORD size = 0;
  // Stays below zero when no known private part is found; the public fields are still merged then.
  int version = -1;
  if (!GetDevModePrivateVersion(source, available, &size, &version)) return;
  const ByteCursor part(reinterpret_cast<const BYTE*>(source) + source->dmSize, size);
  // The resolution goes first because the public merge turns custom paper sizes into dots with it.
  // A source without one leaves the target's resolution to be used.
  WORD resolution = 0;
  if (version >= 0 && ReadPrivateResolution(version, part, &resolution)) {
    target->priv.Resolution = resolution;
    target->priv.ValidFlags |= kValidResolution;
  }
  MergeDevModePublicFields(source, target, target->priv.Resolution);
  if (version >= 0) MergeDevModePrivate(version, part, target, trusted);
}

void MergeDevModePublicFields(const DEVMODE* s, DriverDevMode* target, int resolution) {
  DEVMODE& t = target->dm;
  // Paper 0 means no paper. Below 256 the number alone decides and the form name is derived from
  // it; from 256 on it stands for a custom paper.
  if ((s->dmFields & DM_PAPERSIZE) && s->dmPaperSize != 0) {
    if (s->dmPaperSize < 256) {
      t.dmPaperSize = s->dmPaperSize;
      t.dmFields |= DM_PAPERSIZE;
      SetFormNameFromPaper(target);
    } else {
      const PaperEntry* custom = nullptr;
      // The name is tried before the number and wins over it: paper 400 named "store label" takes
      // the id of the listed label.
      if (s->dmFields & DM_FORMNAME) {
        TCHAR form[CCHFORMNAME + 1] = {};
        std::memcpy(form, s->dmFormName, sizeof(s->dmFormName));
        custom = CustomPapers().FindByName(form);
      }
      if (custom == nullptr) custom = CustomPapers().FindById(static_cast<WORD>(s->dmPaperSize));
      if (custom != nullptr) {
        t.dmPaperSize = static_cast<short>(custom->id);
        // The list's size replaces any size in the source. At a resolution of 300, 100000 x 50000
        // becomes 1181 x 591, rounded by MulDiv.
        t.dmPaperWidth = static_cast<short>(MulDiv(static_cast<int>(custom->width), resolution, 25400));
        t.dmPaperLength = static_cast<short>(MulDiv(static_cast<int>(custom->height), resolution, 25400));
        TStrCopyBounded(reinterpret_cast<TCHAR*>(t.dmFormName), CCHFORMNAME, custom->name);
        t.dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_FORMNAME;
      } else if ((s->dmFields & DM_PAPERWIDTH) && (s->dmFields & DM_PAPERLENGTH)) {
        // An unlisted paper is taken as given if it brings both width and length. With one of them
        // missing, the target keeps its paper.
        t.dmPaperSize = s->dmPaperSize;
        t.dmPaperWidth = s->dmPaperWidth;
        t.dmPaperLength = s->dmPaperLength;
        t.dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
        if (s->dmFields & DM_FORMNAME) {
          std::memcpy(t.dmFormName, s->dmFormName, sizeof(t.dmFormName));
          t.dmFields |= DM_FORMNAME;
        }
      }
    }
  }
  if ((s->dmFields & DM_ORIENTATION) && (s->dmOrientation == 1 || s->dmOrientation == 2)) {
    t.dmOrientation = s->dmOrientation;
    t.dmFields |= DM_ORIENTATION;
  }
  // Copies one field and its bit. Public fields not named in this function stay as the target has
  // them.
  auto take = [&](DWORD bit, auto DEVMODE::*field) {
    if (!(s->dmFields & bit)) return;
    t.*field = s->*field;
    t.dmFields |= bit;
  };
  take(DM_DEFAULTSOURCE, &DEVMODE::dmDefaultSource);
  take(DM_PRINTQUALITY, &DEVMODE::dmPrintQuality);
  take(DM_YRESOLUTION, &DEVMODE::dmYResolution);
  take(DM_COPIES, &DEVMODE::dmCopies);
  take(DM_COLOR, &DEVMODE::dmColor);
  take(DM_BITSPERPEL, &DEVMODE::dmBitsPerPel);
  // The scale's value travels but its bit does not, so DM_SCALE stays as it was in the target.
  if (s->dmFields & DM_SCALE) t.dmScale = s->dmScale;
}

// Each layer that cannot be read is skipped, so `out` is at least the defaults.
void BuildJobDevMode(HANDLE printer, const TCHAR* user, const TCHAR* printer_name, const DEVMODE* application,
                     DWORD application_size, DriverDevMode* out) {
  InitDriverDevMode(printer_name, out);
  const int nt = CommonGlobals.OsVersionGlobals.KindNt;
  std::vector<BYTE> copy;
  // 0 has no spooler layer, 1 has a single default DEVMODE, and higher values have a global one
  // with the user's on top.
  if (nt == 1) {
    if (CPrinter::GetDfltDevMode(printer, &copy, 1)) MergeCopy(copy, out);
  } else if (nt > 1) {
    if (CPrinter::GetGlobalDevMode(printer, &copy, 1)) MergeCopy(copy, out);
    if (CPrinter::GetUserDevMode(printer, &copy, 1)) MergeCopy(copy, out);
  }
  DriverDevMode level;
  // `level` can be reused below because each load fills it anew from the defaults.
  LoadUserDriverDevMode(user, printer_name, kLoadOnlyFound, &level);
  MergeBlock(level, out);
  // Untrusted, so an application's DEVMODE can set fields but not the command to run.
  if (application != nullptr) MergeDevMode(application, application_size, out, false);
  // The overrides were already part of the level above, but the application may have replaced them
  // since. Merging them again gives them the last word.
  LoadUserDriverDevMode(user, printer_name, kLoadOnlyFound | kLoadOverrides, &level);
  MergeBlock(level, out);
}

void WriteSpoolerDevMode(const TCHAR* printer, const DriverDevMode* block, int as_default, int per_user) {
  if (CommonGlobals.OsVersionGlobals.KindNt == 0 || printer == nullptr || *printer == 0) return;
#ifdef UNICODE
  // In the wide build the block already has the UTF-16 form, so its bytes are copied as they are.
  const BYTE* begin = reinterpret_cast<const BYTE*>(block);
  const std::vector<BYTE> wide(begin, begin + sizeof(*block));
#else
  const std::vector<BYTE> wide = DevModeAToW(&block->dm, sizeof(*block));
#endif
  if (wide.empty()) return;
  if (per_user) {
    // In both per-user keys the printer's name is the value name, not a sub-key.
    WriteBinaryIfKey(HKEY_CURRENT_USER, TEXT("Printers\\DevModePerUser"), printer, wide);
    WriteBinaryIfKey(HKEY_CURRENT_USER, TEXT("Printers\\DevModes2"), printer, wide);
  }
  if (!as_default) return;
  TCHAR path[MAX_PATH + 80];
  // A local printer's default lies in two places under HKEY_LOCAL_MACHINE; a network printer's
  // lies under its server in the print servers key.
  if (!IsUncName(printer)) {
    for (const TCHAR* base : {TEXT("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Printers\\"),
                              TEXT("SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\")}) {
      TStrCopyBounded(path, MAX_PATH + 80, base);
      const int used = static_cast<int>(_tcslen(path));
      TStrCopyBounded(path + used, MAX_PATH + 80 - used, printer);
      WriteBinaryIfKey(HKEY_LOCAL_MACHINE, path, TEXT("Default DevMode"), wide);
    }
    return;
  }
  TCHAR server[MAX_PATH];
  const TCHAR* rest = nullptr;
  if (!SplitUncName(printer, server, MAX_PATH, &rest)) return;
  CPrintServersKey servers(0);
  if (servers.GetKey() == nullptr) return;
  _sntprintf(path, MAX_PATH + 80, TEXT("%s\\Printers\\%s"), server, rest);
  // _sntprintf writes no NUL when the text fills the buffer.
  path[MAX_PATH + 79] = 0;
  WriteBinaryIfKey(servers.GetKey(), path, TEXT("Default DevMode"), wide);
}

TCHAR* DevModeModeText(DWORD mode, TCHAR* buffer) {
  if (mode == 0) {
    _tcscpy(buffer, TEXT("get DEVMODE size"));
    return buffer;
  }
  buffer[0] = 0;
  // The table's order is the order in the text: mode 14 gives DM_IN_BUFFER, DM_IN_PROMPT,
  // DM_OUT_BUFFER.
  const struct {
    DWORD bit;
    const TCHAR* name;
  } names[] = {{8, TEXT("DM_IN_BUFFER")},     {4, TEXT("DM_IN_PROMPT")}, {2, TEXT("DM_OUT_BUFFER")},
               {64, TEXT("DM_USER_DEFAULT")}, {1, TEXT("DM_OUT_DEFAULT")}, {16, TEXT("DM_ADVANCED")},
               {32, TEXT("DM_NOPERMISSION")}};
  DWORD rest = mode;
  for (const auto& n : names) {
    if (!(mode & n.bit)) continue;
    if (buffer[0]) _tcscat(buffer, TEXT(", "));
    _tcscat(buffer, n.name);
    rest &= ~n.bit;
  }
  // Bits without a name are shown together in hex. All seven names plus this part take 122
  // characters, so 256 are enough.
  if (rest) {
    if (buffer[0]) _tcscat(buffer, TEXT(", "));
    _stprintf(buffer + _tcslen(buffer), TEXT("unknown %08X"), static_cast<unsigned>(rest));
  }
  return buffer;
}
