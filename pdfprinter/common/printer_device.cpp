// The printer object: the printer opened by name, its DEVMODE as the driver completes it, and a
// device context on it whose metrics are read again after every change.
#include <tchar.h>

#include <algorithm>
#include <cstring>

#include "common/dcquery.h"
#include "common/printer.h"
#include "common/printer_profile.h"
#include "common/strconv.h"
#include "common/titles.h"

// Works in paper coordinates and shifts to the printable origin at the end. The right and bottom
// edges are inclusive, hence the - 1. With physical 5100 x 6600, printable 4900 x 6400 and offset
// 50, 120, the right margin is 150 and the bottom one 80; the larger ones are 150 and 120, so the
// result is 100, 0, 4899, 6359.
RECT BalancedRect(SIZE physical, SIZE printable, SIZE offset) {
  const LONG right = physical.cx - printable.cx - offset.cx;
  const LONG bottom = physical.cy - printable.cy - offset.cy;
  const LONG left = std::max(right, offset.cx);
  const LONG top = std::max(bottom, offset.cy);
  return RECT{left - offset.cx, top - offset.cy, physical.cx - left - 1 - offset.cx, physical.cy - top - 1 - offset.cy};
}

void BinNameFromSlot(const TCHAR* slot, TCHAR* name) {
  int i = 0;
  while (i < 24 && slot[i] == ' ') ++i;
  // A name that fills all 24 characters of its slot has no terminator there, so the index ends the
  // loop; the 25th place in `name` holds the terminator.
  int n = 0;
  while (i < 24 && slot[i] != 0) name[n++] = slot[i++];
  name[n] = 0;
}

// Each early return leaves devmode_ empty, and the other methods test for that to tell whether the
// printer is usable. The metrics then keep their initial zeros, even if a DC was given.
CPrinter::CPrinter(const TCHAR* name, int access, const DEVMODE* input, HDC dc) : dc_(dc) {
  if (name == nullptr || *name == 0) return;
  name_ = name;
  has_port_ = GetPrinterPortFromWinIni(name, &port_);
  int by_wide_name = 0;
  HANDLE printer = nullptr;
  bool opened = false;
  if (access == 2) {
    PRINTER_DEFAULTS all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    opened = OpenPrinterEx(name, &printer, &all, &by_wide_name) != 0;
  }
  // When all rights are refused, the printer is opened again with default rights, so access 2 is a
  // wish and not a condition.
  if (!opened && !OpenPrinterEx(name, &printer, nullptr, &by_wide_name)) return;
  handle_.reset(printer);
  // A printer known only by its UTF-16 name is named to the driver by its handle.
  TCHAR* device = by_wide_name ? nullptr : const_cast<TCHAR*>(name);
  // With no buffers and mode 0 the driver answers the size it needs, its private bytes included.
  // The second call fills a buffer of that size.
  const LONG size = DocumentProperties(nullptr, handle_.get(), device, nullptr, nullptr, 0);
  if (size <= 0) return;
  devmode_.assign(static_cast<std::size_t>(size), 0);
  const DWORD mode = input ? DM_IN_BUFFER | DM_OUT_BUFFER : DM_OUT_BUFFER;
  if (DocumentProperties(nullptr, handle_.get(), device, dm(), const_cast<DEVMODE*>(input), mode) <= 0) {
    devmode_.clear();
    return;
  }
  if (by_wide_name) {
    // The driver could only name the printer in UTF-16: its DEVMODE gets the name callers know.
    const TCHAR* known = IsUncName(name) && GetUncRest(name) ? GetUncRest(name) : name;
    TStrCopyBounded(reinterpret_cast<TCHAR*>(dm()->dmDeviceName), CCHDEVICENAME, known);
  }
  // This has to follow the DEVMODE calls, since CreateOwnDC passes the completed DEVMODE to
  // CreateDC.
  if (dc_ == nullptr) CreateOwnDC();
  ReadMetrics();
  const int fields = Capability(DC_FIELDS, nullptr);
  supported_fields_ = fields > 0 ? static_cast<DWORD>(fields) : 0;
  truetype_ = std::max(Capability(DC_TRUETYPE, nullptr), 0);
}

CPrinter::~CPrinter() { DeleteOwnDC(); }

// Answers -1 on failure, so callers compare with 0 before they use the number. No DEVMODE is
// passed, so the answers do not depend on the object's present settings.
int CPrinter::Capability(WORD what, TCHAR* output) const {
  if (name_.empty()) return -1;
  return DeviceCapabilities(name_.c_str(), has_port_ ? port_.c_str() : nullptr, what, output, nullptr);
}

void CPrinter::CreateOwnDC() {
  if (devmode_.empty()) return;
  own_dc_.reset(CreateDC(nullptr, name_.c_str(), nullptr, dm()));
  dc_ = own_dc_.get();
}

// Deletes just what own_dc_ holds; a caller's context is merely forgotten.
void CPrinter::DeleteOwnDC() {
  own_dc_.reset();
  dc_ = nullptr;
}

// The object's own context is given up for good here. Attaching null leaves it without one, and
// the metrics become 0.
void CPrinter::AttachDC(HDC dc) {
  DeleteOwnDC();
  dc_ = dc;
  ReadMetrics();
}

int CPrinter::ResetDC() {
  if (devmode_.empty() || dc_ == nullptr) return 0;
  if (HDC reset = ::ResetDC(dc_, dm())) {
    dc_ = reset;
    return 1;
  }
  // If the device refuses the reset, the object's own context is replaced by a new one made from
  // the same DEVMODE. A caller's context cannot be replaced this way, so the answer is 0.
  if (!own_dc_) return 0;
  DeleteOwnDC();
  CreateOwnDC();
  return dc_ != nullptr;
}

void CPrinter::ReadMetrics() {
  if (dc_ == nullptr) {
    dpi_x_ = dpi_y_ = physical_width_ = physical_height_ = 0;
    printable_width_ = printable_height_ = offset_x_ = offset_y_ = 0;
    return;
  }
  dpi_x_ = GetDeviceCaps(dc_, LOGPIXELSX);
  dpi_y_ = GetDeviceCaps(dc_, LOGPIXELSY);
  physical_width_ = GetDeviceCaps(dc_, PHYSICALWIDTH);
  physical_height_ = GetDeviceCaps(dc_, PHYSICALHEIGHT);
  offset_x_ = GetDeviceCaps(dc_, PHYSICALOFFSETX);
  offset_y_ = GetDeviceCaps(dc_, PHYSICALOFFSETY);
  // The reserved extent comes off the right and bottom: HORZRES 4900 with 100 reserved gives 4800,
  // and the balanced rectangle then sees a right margin that is 100 larger.
  printable_width_ = GetDeviceCaps(dc_, HORZRES) - reserved_width_;
  printable_height_ = GetDeviceCaps(dc_, VERTRES) - reserved_height_;
}

void CPrinter::SetReservedExtent(int width, int height) {
  reserved_width_ = width;
  reserved_height_ = height;
  // Measuring afresh from the device keeps repeated calls from adding up.
  ReadMetrics();
}

// The dialog's choices land in devmode_ only. The device context and the metrics follow when
// ResetDC and ReadMetrics are called.
const DEVMODE* CPrinter::EditDocumentProperties(HWND owner, const DEVMODE* input) {
  if (!handle_ || devmode_.empty()) return nullptr;
  // The input may be the object's own DEVMODE, which the driver writes into.
  const DEVMODE* source = input ? input : dm();
  // The whole input is copied, private bytes included, so it must really hold dmSize +
  // dmDriverExtra bytes.
  std::vector<BYTE> in(reinterpret_cast<const BYTE*>(source),
                       reinterpret_cast<const BYTE*>(source) + source->dmSize + source->dmDriverExtra);
  const DEVMODE* copy = reinterpret_cast<const DEVMODE*>(in.data());
  const LONG answer = DocumentProperties(owner, handle_.get(), const_cast<TCHAR*>(name_.c_str()), dm(),
                                         const_cast<DEVMODE*>(copy), DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
  // The driver may have put its own device name into the output; the input's name is restored
  // after Cancel as well as after OK.
  std::memcpy(dm()->dmDeviceName, copy->dmDeviceName, sizeof(dm()->dmDeviceName));
  return answer == IDOK ? dm() : nullptr;
}

short CPrinter::GetPaperInfo(short* paper, SIZE* device, SIZE* micrometres) {
  *paper = 0;
  *device = SIZE{0, 0};
  *micrometres = SIZE{0, 0};
  if (devmode_.empty()) return 0;
  *paper = dm()->dmPaperSize;
  *device = GetPhysicalSize();
  // An inch has 25400 micrometres: 4961 pixels at 600 dpi give 210016. MulDiv rounds and keeps a
  // 64-bit product; the test avoids a division by 0.
  if (dpi_x_ > 0) micrometres->cx = MulDiv(physical_width_, 25400, dpi_x_);
  if (dpi_y_ > 0) micrometres->cy = MulDiv(physical_height_, 25400, dpi_y_);
  return *paper;
}

int CPrinter::LoadBins() {
  if (bins_loaded_) return !bins_.empty();
  // Set before the driver is asked, so a printer without bins, or one that fails, is not asked
  // again.
  bins_loaded_ = true;
  const int count = Capability(DC_BINS, nullptr);
  if (count <= 0) return 0;
  std::vector<WORD> numbers(static_cast<std::size_t>(count), 0);
  std::vector<TCHAR> names(static_cast<std::size_t>(count) * 24, 0);
  const int got_numbers = Capability(DC_BINS, reinterpret_cast<TCHAR*>(numbers.data()));
  const int got_names = Capability(DC_BINNAMES, names.data());
  // Numbers and names come from separate calls that may differ in length or fail. With count 4, 4
  // numbers and 3 names, 3 bins are kept, so each has both parts.
  const int usable = std::min({count, std::max(got_numbers, 0), std::max(got_names, 0)});
  for (int i = 0; i < usable; ++i) {
    Bin bin{numbers[static_cast<std::size_t>(i)], {}};
    BinNameFromSlot(&names[static_cast<std::size_t>(i) * 24], bin.name);
    bins_.push_back(bin);
  }
  return !bins_.empty();
}

// Counts bins with number 0 or a blank name too, although GetBin answers 0 for them.
int CPrinter::GetBinCount() {
  LoadBins();
  return static_cast<int>(bins_.size());
}

int CPrinter::GetBin(int index, WORD* number, TCHAR* name) {
  *number = 0;
  name[0] = 0;
  LoadBins();
  if (index < 0 || index >= static_cast<int>(bins_.size())) return 0;
  const Bin& bin = bins_[static_cast<std::size_t>(index)];
  *number = bin.number;
  TStrCopyBounded(name, 25, bin.name);
  return bin.number != 0 && bin.name[0] != 0;
}

// The unprintable left and top margins get negative coordinates: with offset 50 and width 5100 the
// paper runs from -50 to 5050.
RECT CPrinter::GetPaperRect() const {
  return RECT{-offset_x_, -offset_y_, physical_width_ - offset_x_, physical_height_ - offset_y_};
}

RECT CPrinter::GetPrintableRect() const { return RECT{0, 0, printable_width_, printable_height_}; }

RECT CPrinter::GetBalancedRect() const {
  if (dc_ == nullptr) return RECT{0, 0, 0, 0};
  return BalancedRect(GetPhysicalSize(), GetPrintableSize(), GetPhysicalOffset());
}

int CPrinter::GetDuplex() const {
  // The field's value counts only when its bit in dmFields is set; otherwise the default 1 is
  // answered. GetCopies and GetTTOption follow the same rule.
  return !devmode_.empty() && (dm()->dmFields & DM_DUPLEX) ? dm()->dmDuplex : 1;
}

int CPrinter::GetCopies() const {
  return !devmode_.empty() && (dm()->dmFields & DM_COPIES) ? dm()->dmCopies : 1;
}

int CPrinter::GetTTOption() const {
  return !devmode_.empty() && (dm()->dmFields & DM_TTOPTION) ? dm()->dmTTOption : 0;
}

int CPrinter::GetMaxCopies() const {
  const int copies = Capability(DC_COPIES, nullptr);
  return copies > 0 ? copies : 1;
}

int CPrinter::HasDuplex() const { return Capability(DC_DUPLEX, nullptr) > 0; }

int CPrinter::IsPostScript() const { return SupportsPostScriptPassthrough(dc_); }

// The leading :: picks the global function; without it the method would name itself.
int CPrinter::SupportsClipToPath() const { return ::SupportsClipToPath(dc_); }

int CPrinter::GetLineHeight() const {
  TEXTMETRIC metrics;
  // Measures the font selected in the context at the time of the call.
  if (dc_ == nullptr || !GetTextMetrics(dc_, &metrics)) return 0;
  return metrics.tmHeight + metrics.tmExternalLeading;
}

// For setters that can change the page's geometry: paper, orientation and duplex. The others call
// ResetDC alone and leave the metrics as they are.
int CPrinter::ResetAndMeasure() {
  if (!ResetDC()) return 0;
  ReadMetrics();
  return 1;
}

int CPrinter::SetPaperSize(short paper) {
  if (devmode_.empty()) return 0;
  DEVMODE* d = dm();
  // A form name or an explicit width and length would compete with the paper number, so their bits
  // and values are cleared together.
  d->dmFields = (d->dmFields | DM_PAPERSIZE) & ~(DM_FORMNAME | DM_PAPERWIDTH | DM_PAPERLENGTH);
  d->dmPaperSize = paper;
  d->dmPaperWidth = 0;
  d->dmPaperLength = 0;
  std::memset(d->dmFormName, 0, sizeof(d->dmFormName));
  return ResetAndMeasure();
}

int CPrinter::SetOrientation(short orientation) {
  if (devmode_.empty()) return 0;
  dm()->dmFields |= DM_ORIENTATION;
  dm()->dmOrientation = orientation;
  return ResetAndMeasure();
}

int CPrinter::SetDuplex(short duplex) {
  if (devmode_.empty()) return 0;
  dm()->dmFields |= DM_DUPLEX;
  dm()->dmDuplex = duplex;
  return ResetAndMeasure();
}

int CPrinter::SetCollate(short collate) {
  if (devmode_.empty()) return 0;
  dm()->dmFields |= DM_COLLATE;
  dm()->dmCollate = collate;
  return ResetDC();
}

int CPrinter::SetColor(short color) {
  if (devmode_.empty()) return 0;
  dm()->dmFields |= DM_COLOR;
  dm()->dmColor = color;
  return ResetDC();
}

int CPrinter::SetCopies(short copies) {
  // The driver is asked for its limit on each call; if it gives none, GetMaxCopies answers 1 and
  // larger counts are refused.
  if (devmode_.empty() || copies > GetMaxCopies()) return 0;
  dm()->dmFields |= DM_COPIES;
  dm()->dmCopies = copies;
  return ResetDC();
}

int CPrinter::SetDefaultSource(short bin) {
  if (devmode_.empty()) return 0;
  // A bin that is already selected counts as success and spares the context a reset.
  if ((dm()->dmFields & DM_DEFAULTSOURCE) && dm()->dmDefaultSource == bin) return 1;
  dm()->dmFields |= DM_DEFAULTSOURCE;
  dm()->dmDefaultSource = bin;
  return ResetDC();
}

int CPrinter::SetTTOption(short option) {
  if (devmode_.empty()) return 0;
  // 0 means "leave as it is", which matches GetTTOption answering 0 when the DEVMODE does not set
  // the option.
  if (option == 0) return 1;
  dm()->dmFields |= DM_TTOPTION;
  dm()->dmTTOption = option;
  return ResetDC();
}
