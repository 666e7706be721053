/*
 * Answers questions about the printer through three exported entry points: what it can do, a
 * DEVMODE converted to the driver's layout, and the settings for a document. Past their argument
 * checks, all three build a complete settings block from the printer and the caller's DEVMODE,
 * then read from it, copy it out or store it for the user. The block has one fixed size, which
 * callers can ask for before they allocate. C++ exceptions are caught in the entry points and do
 * not reach the caller.
 */
#include "companions/capabilities.h"

#include <winspool.h>

#include <cstring>
#include <new>
#include <vector>

#include "base/handle.h"
#include "common/devmode.h"
#include "common/devmode_store.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/packageprinters.h"
#include "common/papers.h"
#include "common/printer.h"
#include "common/reports.h"
#include "common/strings.h"
#include "qfx_ids.h"

static_assert(sizeof(DriverDevMode) == 840, "the library is built wide: a DEVMODEW and the private part");

namespace {

constexpr DWORD kBlockSize = sizeof(DriverDevMode);
constexpr DWORD kNotSupported = static_cast<DWORD>(-1);
constexpr int kStandardResolutions = 7;
constexpr int kPaperNameSlot = 64;
constexpr int kBinNameSlot = 24;
// kBins and kBinNames run in parallel, and their length is repeated as the 2 in the two bin cases
// of Capability; a new bin changes all of them.
constexpr WORD kBins[] = {DMBIN_UPPER, DMBIN_MANUAL};
constexpr UINT kBinNames[] = {IDS_BIN_UPPER, IDS_BIN_MANUAL};

// The settings a job on this printer would use with the caller's DEVMODE (none: the printer's own).
void EffectiveSettings(HANDLE printer, const wchar_t* name, const DEVMODEW* devmode, DriverDevMode* block) {
  BuildJobDevMode(printer, TEXT(""), name, devmode, ClaimedSize(devmode), block);
}

// Built-in papers in table order, then the user's; with an output the user's list is read afresh
// first, so a paper another process just added is offered.
template <typename Write>
DWORD AnswerPapers(void* output, Write write) {
  // The index runs on across both lists: with 10 built-in papers and 2 of the user's, the latter
  // get 10 and 11 and the answer is 12. Identifiers, sizes and names share this order, so callers
  // can match them by position.
  CBuiltinPaperList& builtin = BuiltinPapers();
  CCustomPaperList& custom = CustomPapers();
  if (output == nullptr) return DWORD{builtin.GetCount()} + custom.GetCount();
  int index = 0;
  for (int i = 0; i < builtin.GetCount(); ++i) write(index++, *builtin.GetAt(i));
  custom.Load(0);
  for (int i = 0; i < custom.GetCount(); ++i) write(index++, *custom.GetAt(i));
  return static_cast<DWORD>(index);
}

// The standard resolutions, with the block's own one in its ascending place when it is not one of them.
DWORD AnswerResolutions(int current, LONG* output) {
  int insert = -1;
  const bool standard = FindResolution(current, &insert) >= 0;
  // Counts pairs of horizontal and vertical values, so 8 resolutions need room for 16 LONGs.
  const DWORD count = standard ? kStandardResolutions : kStandardResolutions + 1;
  if (output == nullptr) return count;
  // An insert still negative is taken as above the whole table, so the value goes last. With
  // insert at 3 it fills output[6] and output[7], and the later standard values move up by one
  // pair.
  if (!standard && insert < 0) insert = kStandardResolutions;
  int out = 0;
  for (int i = 0; i < kStandardResolutions; ++i) {
    if (!standard && i == insert) {
      output[2 * out] = output[2 * out + 1] = current;
      ++out;
    }
    output[2 * out] = output[2 * out + 1] = GetResolutionAt(i);
    ++out;
  }
  if (!standard && insert == kStandardResolutions) output[2 * out] = output[2 * out + 1] = current;
  return count;
}

DWORD Capability(HANDLE printer, const wchar_t* name, WORD capability, void* output, const DEVMODEW* devmode) {
  DriverDevMode block;
  EffectiveSettings(printer, name, devmode, &block);
  switch (capability) {
    case DC_FIELDS:
      return block.dm.dmFields;
    case DC_PAPERS:
      return AnswerPapers(output, [output](int i, const PaperEntry& e) { static_cast<WORD*>(output)[i] = e.id; });
    case DC_PAPERSIZE:
      // Tenths of a millimetre, rounded down.
      return AnswerPapers(output, [output](int i, const PaperEntry& e) {
        // The entry's sizes are in thousandths of a millimetre: a width of 215950 is answered as
        // 2159.
        static_cast<POINT*>(output)[i] = POINT{static_cast<LONG>(e.width / 100), static_cast<LONG>(e.height / 100)};
      });
    case DC_PAPERNAMES:
      return AnswerPapers(output, [output](int i, const PaperEntry& e) {
        lstrcpynW(static_cast<wchar_t*>(output) + i * kPaperNameSlot, e.name, kPaperNameSlot);
      });
    case DC_MINEXTENT:
    case DC_MAXEXTENT:
      return kNotSupported;
    case DC_BINS:
      if (output != nullptr) std::memcpy(output, kBins, sizeof kBins);
      return 2;
    case DC_BINNAMES:
      if (output != nullptr) {
        for (int i = 0; i < 2; ++i) {
          wchar_t* slot = static_cast<wchar_t*>(output) + i * kBinNameSlot;
          std::memset(slot, 0, kBinNameSlot * sizeof(wchar_t));
          LoadStringArgs(slot, kBinNameSlot, kBinNames[i]);
        }
      }
      return 2;
    case DC_DUPLEX:
      return 0;
    case DC_SIZE:
      return block.dm.dmSize;
    case DC_EXTRA:
      return block.dm.dmDriverExtra;
    case DC_VERSION:
      return block.dm.dmSpecVersion;
    case DC_DRIVER:
      return block.dm.dmDriverVersion;
    case DC_ENUMRESOLUTIONS:
      return AnswerResolutions(block.priv.Resolution, static_cast<LONG*>(output));
    case DC_FILEDEPENDENCIES:
      if (output != nullptr) *static_cast<wchar_t*>(output) = 0;
      return 0;
    case DC_TRUETYPE:
      return DCTT_DOWNLOAD | DCTT_SUBDEV;
    case DC_ORIENTATION:
      return 270;  // landscape turns the portrait image 270 degrees
    case DC_COPIES:
      return 1;
    default:
      return kNotSupported;
  }
}

}  // namespace

extern "C" DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, PWSTR device_name, WORD capability, PVOID output,
                                              PDEVMODEW devmode) {
  try {
    return Capability(printer, device_name, capability, output, devmode);
  } catch (...) {
    return kNotSupported;
  }
}

extern "C" BOOL WINAPI DrvConvertDevMode(LPWSTR printer_name, PDEVMODEW input, PDEVMODEW output, PLONG size,
                                         DWORD mode) {
  if (mode != kConvertDevMode && mode != kConvertDriverDefault) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  if (size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A null output or a small buffer is answered with the size needed: a *size of 220 comes back as
  // 840 with this error.
  if (*size < static_cast<LONG>(kBlockSize) || output == nullptr) {
    *size = kBlockSize;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  try {
    HANDLE opened = nullptr;
    // A printer that cannot be opened does not end the conversion: the handle becomes null, so no
    // undefined value is closed later, and the settings are built with the name alone.
    if (!OpenPrinterW(printer_name, &opened, nullptr)) opened = nullptr;
    base::Printer printer(opened);
    DriverDevMode block;
    EffectiveSettings(printer.get(), printer_name, input, &block);
    printer.reset();
    std::memcpy(output, &block, kBlockSize);
    *size = kBlockSize;
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

extern "C" LONG WINAPI DrvDocumentProperties(HWND, HANDLE printer, PWSTR device_name, PDEVMODEW output,
                                             PDEVMODEW input, DWORD mode) {
  // The bytes a caller must allocate for the output, since up to a full block may be written
  // there.
  if (mode == 0) return kBlockSize;
  // The settings dialog is the printer's property sheet; this entry point shows none.
  if (mode & DM_IN_PROMPT) return -1;
  try {
    // Windows NT 4 hands in its own default as the input: that must not count as the caller's choice.
    if (CommonGlobals.OsVersionGlobals.KindNt == 1 && (mode & DM_IN_BUFFER) && IsDefault(printer, device_name, input))
      mode &= ~DM_IN_BUFFER;
    // Null from here on means that the printer's own settings apply, whether no input was given or
    // the NT 4 default was set aside above.
    const DEVMODEW* caller = (mode & DM_IN_BUFFER) ? input : nullptr;
    DriverDevMode block;
    EffectiveSettings(printer, device_name, caller, &block);
    if ((mode & DM_OUT_BUFFER) && output != nullptr)
      CopyDevModeWithPrivate(output, kBlockSize, &block.dm, kBlockSize, caller, ClaimedSize(caller));
    if (mode & (DM_OUT_DEFAULT | kUserDefault)) {
      SaveUserDriverDevMode(device_name, &block);
      PublishPrinterSettings(device_name);
    }
  } catch (...) {
  }
  SetLastError(0);
  return IDOK;
}

// A block that cannot be compared, such as one of another layout or version, answers 0, so
// DrvDocumentProperties goes on treating the input as the caller's choice.
int IsDefault(HANDLE printer, const wchar_t*, const DEVMODEW* devmode) {
  if (printer == nullptr || devmode == nullptr) return 0;
  std::vector<BYTE> standard;
  if (!CPrinter::GetDfltDevMode(printer, &standard, 1) || standard.size() < kBlockSize) return 0;
  auto whole_block = [](const void* p) {
    const auto* block = static_cast<const DriverDevMode*>(p);
    // The sizes are tested first: the private fields may be read only when the header says that
    // they follow it.
    return block->dm.dmSize == sizeof(DEVMODEW) && block->dm.dmDriverExtra == kDevModePrivateSize &&
           block->priv.Signature == kDevModeSignature && block->priv.PrivateVersion == kDevModeVersion;
  };
  if (!whole_block(devmode) || !whole_block(standard.data())) return 0;
  // A copy, because fields are blanked before the comparison and the caller's block must stay as
  // it is.
  std::vector<BYTE> copy;
  try {
    copy.assign(reinterpret_cast<const BYTE*>(devmode), reinterpret_cast<const BYTE*>(devmode) + kBlockSize);
  } catch (const std::bad_alloc&) {
    ReportInternalText(TEXT("IsDefault: could not allocate XDM"));
    return 0;
  }
  // Who asks and which program printed do not change a job.
  for (BYTE* block : {copy.data(), standard.data()}) {
    auto* settings = reinterpret_cast<DriverDevMode*>(block);
    std::memset(settings->dm.dmDeviceName, 0, sizeof settings->dm.dmDeviceName);
    std::memset(settings->priv.AppName, 0, sizeof settings->priv.AppName);
  }
  return std::memcmp(copy.data(), standard.data(), kBlockSize) == 0 ? 1 : 0;
}

// Finds out by trying: it writes a value named Test and removes it again, so that name cannot be
// used for printer data that should last.
int CanWritePrinterData(HANDLE printer) {
  DWORD zero = 0;
  wchar_t name[] = L"Test";
  if (SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<BYTE*>(&zero), sizeof zero) != ERROR_SUCCESS)
    return 0;
  // The key form of the removal: the spooler of Wine has no plain DeletePrinterData at all.
  wchar_t key[] = L"PrinterDriverData";
  DeletePrinterDataExW(printer, key, name);
  return 1;
}

// The length as the block itself states it: a header of 220 with 620 private bytes gives 840. Null
// counts as 0, which goes with no settings given.
DWORD ClaimedSize(const DEVMODEW* devmode) {
  return devmode == nullptr ? 0 : DWORD{devmode->dmSize} + devmode->dmDriverExtra;
}
