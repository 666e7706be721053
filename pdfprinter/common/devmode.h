// The PDF printer's settings block: the platform's DEVMODE (8-bit: 156 bytes, wide: 220) followed
// by a private part of 620 bytes that is the same in both builds, its texts 8-bit in the ANSI code
// page. The block travels between applications, the spooler, the driver, the dispatcher and the
// registry, so its layout is fixed byte for byte (checked below), and every block that comes from
// outside is read through the checked byte cursor: blocks written by earlier releases carry one of
// the older private layouts, and a short or mislabelled block is refused, never read past its end.
//
// A public field counts only when its dmFields bit is set, a private field only when its
// ValidFlags bit is set (AppName and PrinterEm have none: a non-empty text counts).
#pragma once

#include <windows.h>

#include <cstddef>

#include "base/byte_cursor.h"

inline constexpr WORD kDevModeSignature = 0x4651;  // "QF" read as a little-endian word
inline constexpr WORD kDevModeVersion = 5;
inline constexpr WORD kDevModePrivateSize = 620;
inline constexpr WORD kDevModeDriverVersion = 558;  // 2.46, the package's driver version word
inline constexpr DWORD kDevModeDefaultFields = 0x66E03;

// ValidFlags: one bit per private field, the same in every layout version.
enum : DWORD {
  kValidResolution = 0x0001,
  kValidMarginLeft = 0x0002,
  kValidMarginTop = 0x0004,
  kValidMarginRight = 0x0008,
  kValidMarginBottom = 0x0010,
  kValidShowDlg = 0x0020,
  kValidUnits = 0x0040,
  kValidAutoEm = 0x0080,
  kValidCompression = 0x0200,
  kValidResDownSamp = 0x0400,
  kValidDefaultFont = 0x0800,
  kValidPathEscapes = 0x1000,
  kValidJpegQuality = 0x2000,
  kValidPdfAction = 0x4000,
  kValidExec = 0x8000,
  kValidDefault = 0x7EFF,
};

// Compression: image and record options.
enum : WORD {
  kCompressJpeg = 0x01,
  kCompressRunLength = 0x08,
  kCompressDeflate = 0x10,
  kCompressPalette = 0x20,
  kCompressDownsample = 0x40,
  kCompressDefault = 0x71,
};

// PdfAction: what the conversion window does with the finished file.
enum : WORD { kPdfActionOpen = 1, kPdfActionMail = 2, kPdfActionExec = 3 };

struct DriverDevModePrivate {
  WORD Signature;
  WORD PrivateVersion;
  char AppName[32];
  DWORD ValidFlags;
  WORD Resolution;
  SHORT MarginLeft;  // unprintable margins in 1/1000 inch
  SHORT MarginTop;
  SHORT MarginRight;
  SHORT MarginBottom;
  WORD ShowDlg;
  WORD Reserved;
  WORD Compression;
  char DefaultFont[32];
  WORD PathEscapes;
  WORD AutoEm;
  WORD Units;  // 1 inches, 2 millimetres
  char PrinterEm[260];
  WORD ResDownSamp;
  WORD JpegQuality;
  WORD PdfAction;
  char Exec[260];
};

struct DriverDevMode {
  DEVMODE dm;
  DriverDevModePrivate priv;
};

static_assert(sizeof(DEVMODEA) == 156 && sizeof(DEVMODEW) == 220, "public parts of the block");
static_assert(offsetof(DriverDevModePrivate, PrivateVersion) == 2);
static_assert(offsetof(DriverDevModePrivate, AppName) == 4);
static_assert(offsetof(DriverDevModePrivate, ValidFlags) == 36);
static_assert(offsetof(DriverDevModePrivate, Resolution) == 40);
static_assert(offsetof(DriverDevModePrivate, MarginLeft) == 42);
static_assert(offsetof(DriverDevModePrivate, MarginBottom) == 48);
static_assert(offsetof(DriverDevModePrivate, ShowDlg) == 50);
static_assert(offsetof(DriverDevModePrivate, Compression) == 54);
static_assert(offsetof(DriverDevModePrivate, DefaultFont) == 56);
static_assert(offsetof(DriverDevModePrivate, PathEscapes) == 88);
static_assert(offsetof(DriverDevModePrivate, AutoEm) == 90);
static_assert(offsetof(DriverDevModePrivate, Units) == 92);
static_assert(offsetof(DriverDevModePrivate, PrinterEm) == 94);
static_assert(offsetof(DriverDevModePrivate, ResDownSamp) == 354);
static_assert(offsetof(DriverDevModePrivate, JpegQuality) == 356);
static_assert(offsetof(DriverDevModePrivate, PdfAction) == 358);
static_assert(offsetof(DriverDevModePrivate, Exec) == 360);
static_assert(sizeof(DriverDevModePrivate) == kDevModePrivateSize);
static_assert(offsetof(DriverDevMode, priv) == sizeof(DEVMODE));
static_assert(sizeof(DriverDevMode) == sizeof(DEVMODE) + kDevModePrivateSize, "776 or 840 bytes");

// Fills the whole block with the defaults; an empty or missing name leaves dmDeviceName empty.
void InitDriverDevMode(const TCHAR* printer, DriverDevMode* block);

// The layout version of a DEVMODE's private part. `available` is how many bytes the caller holds
// at `dm`. False (size 0, version -1) for no block, a dmSize other than this build's public size,
// or dmSize + dmDriverExtra beyond what is held. Otherwise true; version -1 and size 0 unless the
// private part is one this build recognises (then its version 0 to 5 and size dmDriverExtra).
bool GetDevModePrivateVersion(const DEVMODE* dm, DWORD available, DWORD* size, int* version);

// Take the set fields of one layout's private part into a current block. `source` spans the
// private part as received; one shorter than its layout gives nothing. An untrusted source (an
// application's DEVMODE, which may come from a document) never brings a command: its Exec is not
// taken, and its PdfAction 3 only when the target's Exec came from a trusted level.
void MergeDevModePrivateV0(ByteCursor source, DriverDevMode* target, bool trusted = true);
void MergeDevModePrivateV1(ByteCursor source, DriverDevMode* target, bool trusted = true);
void MergeDevModePrivateV2(ByteCursor source, DriverDevMode* target, bool trusted = true);
void MergeDevModePrivateV3(ByteCursor source, DriverDevMode* target, bool trusted = true);
void MergeDevModePrivateV3Long(ByteCursor source, DriverDevMode* target, bool trusted = true);
void MergeDevModePrivateV4(ByteCursor source, DriverDevMode* target, bool trusted = true);
void MergeDevModePrivateV5(ByteCursor source, DriverDevMode* target, bool trusted = true);
// The handler for a recognised (version, size) pair; does nothing for other pairs.
void MergeDevModePrivate(int version, ByteCursor source, DriverDevMode* target, bool trusted = true);

// The private part's Resolution when the layout of that version has its valid bit set.
bool ReadPrivateResolution(int version, ByteCursor source, WORD* resolution);

// Copies `source` into `dest` (room for dest_size bytes). The reference's version decides (5 when
// there is none): version 5 copies dmSize + dmDriverExtra bytes, any other only the public part,
// with dmDriverExtra 0 in the copy. False when the source is not a valid DEVMODE or does not fit.
bool CopyDevModeWithPrivate(DEVMODE* dest, DWORD dest_size, const DEVMODE* source, DWORD source_size,
                            const DEVMODE* reference, DWORD reference_size);

// "csrss", "explorer", "rundll32", "spoolss" without regard to case: never the printing program.
bool IsSystemProcessName(const char* name);
bool IsSystemProcessNameW(const wchar_t* name);

// dmFormName from the built-in paper of dmPaperSize (DM_FORMNAME set), or empty and clear.
void SetFormNameFromPaper(DriverDevMode* block);
// Drops a custom paper: width and length cleared, a paper of 256 or above becomes the default.
void ResetCustomPaper(DriverDevMode* block);
