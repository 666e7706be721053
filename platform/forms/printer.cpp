/*
 * Prints text and pictures through one printer object, whose position is kept in twips and whose
 * coordinates pass through a user scale. Device, job and page are opened late: the first drawing
 * call opens what is missing, NewPage closes the page, and EndDoc closes page and job. The devices
 * come from a replaceable print system, by default the Windows spooler. Every measure starts from
 * the page geometry, which is frozen while a page is open and otherwise asked of the device for
 * the chosen orientation. Devices are also told what was drawn, so one that records can be checked
 * without paper.
 */
#include "printer.h"

#include <winspool.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "globals.h"

namespace forms {

// Resolutions and sizes must be positive, since later conversions divide by the resolution, and
// the sheet must be at least as large as its printable area.
bool PageGeometry::usable() const {
  return dpi_x > 0 && dpi_y > 0 && width > 0 && height > 0 && offset_x >= 0 && offset_y >= 0 &&
         sheet_width >= width && sheet_height >= height;
}

PrintDevice::~PrintDevice() = default;
// A device that keeps no record need not override these; the spooler's does not.
void PrintDevice::Noted(const PrintedText&) {}
void PrintDevice::Noted(const PrintedPicture&) {}
PrintSystem::~PrintSystem() = default;

namespace {

// ---- the spooler ----

class SpoolerDevice : public PrintDevice {
 public:
  // Takes the context over, and keeps the DEVMODE because each later turn resets the context with
  // it. The block must reach at least as far as dmOrientation, which Spooler::Open checks.
  SpoolerDevice(std::string name, std::vector<BYTE> devmode, HDC dc)
      : name_(std::move(name)), devmode_(std::move(devmode)), dc_(dc) {
    const DEVMODEA* dm = mode();
    if ((dm->dmFields & DM_ORIENTATION) && dm->dmOrientation == DMORIENT_LANDSCAPE) default_ = vbPRORLandscape;
    current_ = default_;
  }
  ~SpoolerDevice() override {
    // A job still open at this point was never finished, so it is dropped rather than printed.
    if (in_doc_) AbortDoc(dc_);
    DeleteDC(dc_);
  }
  const std::string& DeviceName() const override { return name_; }
  int DefaultOrientation() const override { return default_; }

  std::optional<PageGeometry> Geometry(int orientation) override {
    // While a page is open the context can't be turned, so the figures are those of the open page,
    // whatever orientation was asked for.
    if (!in_page_ && !turn(orientation)) return std::nullopt;
    PageGeometry g;
    g.dpi_x = GetDeviceCaps(dc_, LOGPIXELSX);
    g.dpi_y = GetDeviceCaps(dc_, LOGPIXELSY);
    g.width = GetDeviceCaps(dc_, HORZRES);
    g.height = GetDeviceCaps(dc_, VERTRES);
    g.offset_x = GetDeviceCaps(dc_, PHYSICALOFFSETX);
    g.offset_y = GetDeviceCaps(dc_, PHYSICALOFFSETY);
    g.sheet_width = GetDeviceCaps(dc_, PHYSICALWIDTH);
    g.sheet_height = GetDeviceCaps(dc_, PHYSICALHEIGHT);
    // A device that knows no sheet (a plotter, say) has its printable area as its sheet.
    if (g.sheet_width < g.width) g.sheet_width = g.width;
    if (g.sheet_height < g.height) g.sheet_height = g.height;
    if (!g.usable()) return std::nullopt;
    return g;
  }
  HDC MeasureDC() override { return dc_; }
  bool OpenJob(const std::string& doc_name) override {
    DOCINFOA di{};
    di.cbSize = sizeof di;
    di.lpszDocName = doc_name.c_str();
    // StartDocA gives a job number above zero on success; only then does the destructor have
    // something to abort.
    in_doc_ = ::StartDocA(dc_, &di) > 0;
    return in_doc_;
  }
  HDC OpenPage(int orientation) override {
    // The turn must come first: once StartPage has run, the context can't be reset until the page
    // ends.
    if (!turn(orientation) || ::StartPage(dc_) <= 0) return nullptr;
    in_page_ = true;
    return dc_;
  }
  bool ClosePage() override {
    // Cleared before the call, so that even after a failed EndPage the device counts as between
    // pages.
    in_page_ = false;
    return ::EndPage(dc_) > 0;
  }
  bool CloseJob() override {
    in_doc_ = false;
    return ::EndDoc(dc_) > 0;
  }

 private:
  DEVMODEA* mode() { return reinterpret_cast<DEVMODEA*>(devmode_.data()); }
  // The orientation takes effect through a reset of the device context, which Windows allows only
  // between pages.
  bool turn(int orientation) {
    // Saves resetting the context for every page and every question about its geometry.
    if (orientation == current_) return true;
    DEVMODEA* dm = mode();
    dm->dmFields |= DM_ORIENTATION;
    dm->dmOrientation = static_cast<short>(orientation);
    if (!ResetDCA(dc_, dm)) return false;
    // Noted only after a successful reset; after a failed one the next call tries again.
    current_ = orientation;
    return true;
  }

  std::string name_;
  std::vector<BYTE> devmode_;
  HDC dc_;
  int default_ = vbPRORPortrait, current_ = vbPRORPortrait;
  bool in_doc_ = false, in_page_ = false;
};

class Spooler : public PrintSystem {
 public:
  std::vector<std::string> PrinterNames() override {
    std::vector<std::string> names;
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    // The list may grow between asking its size and reading it: ask again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
      DWORD needed = 0, returned = 0;
      // The first call has no buffer and only reports how many bytes are needed; zero means there
      // are no printers.
      EnumPrintersA(flags, nullptr, 4, nullptr, 0, &needed, &returned);
      if (needed == 0) return names;
      std::vector<BYTE> buf(needed);
      if (!EnumPrintersA(flags, nullptr, 4, buf.data(), needed, &needed, &returned)) {
        if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) continue;
        return names;
      }
      // More entries than the buffer could hold can't be right, so none of them is read.
      if (returned > needed / sizeof(PRINTER_INFO_4A)) return names;
      const auto* info = reinterpret_cast<const PRINTER_INFO_4A*>(buf.data());
      for (DWORD i = 0; i < returned; ++i)
        if (info[i].pPrinterName && *info[i].pPrinterName) names.emplace_back(info[i].pPrinterName);
      return names;
    }
    return names;
  }

  std::string DefaultPrinterName() override {
    DWORD size = 0;
    // Asks for the length first, which counts the closing zero; the resize below cuts that off
    // again.
    GetDefaultPrinterA(nullptr, &size);
    if (size == 0 || size > 32768) return {};
    std::string name(size, '\0');
    if (!GetDefaultPrinterA(name.data(), &size)) return {};
    name.resize(std::strlen(name.c_str()));
    return name;
  }

  // Opens the printer only to get its default settings, then makes a context from them. An empty
  // devmode stands for every failure on the way, so the printer handle is closed at one place
  // whatever happened.
  std::unique_ptr<PrintDevice> Open(const std::string& device_name) override {
    if (device_name.empty()) return nullptr;
    HANDLE printer = nullptr;
    if (!OpenPrinterA(const_cast<char*>(device_name.c_str()), &printer, nullptr)) return nullptr;
    std::vector<BYTE> devmode;
    LONG size = DocumentPropertiesA(nullptr, printer, const_cast<char*>(device_name.c_str()), nullptr, nullptr, 0);
    // The settings must reach through dmOrientation, the last field that SpoolerDevice reads or
    // writes.
    const LONG least = static_cast<LONG>(offsetof(DEVMODEA, dmOrientation) + sizeof(short));
    if (size >= least && size <= (1 << 20)) {
      devmode.resize(static_cast<size_t>(size));
      auto* dm = reinterpret_cast<DEVMODEA*>(devmode.data());
      if (DocumentPropertiesA(nullptr, printer, const_cast<char*>(device_name.c_str()), dm, nullptr,
                              DM_OUT_BUFFER) != IDOK ||
          dm->dmSize < least || static_cast<LONG>(dm->dmSize) + dm->dmDriverExtra > size)
        devmode.clear();
    }
    ClosePrinter(printer);
    if (devmode.empty()) return nullptr;
    HDC dc = CreateDCA("WINSPOOL", device_name.c_str(), nullptr, reinterpret_cast<DEVMODEA*>(devmode.data()));
    if (!dc) return nullptr;
    return std::make_unique<SpoolerDevice>(device_name, std::move(devmode), dc);
  }
};

Spooler spooler;
// Null means the spooler. The pointer does not own the system, which must outlive its use here.
PrintSystem* current_system = nullptr;

// ---- conversions ----

// Device units from twips; false for positions no device can reach.
bool to_device(double twips, int dpi, int& out) {
  // 1440 twips make an inch: 720 twips at 600 dpi are 300 device units. The limit below keeps the
  // rounded value within an int.
  double v = twips * dpi / 1440.0;
  if (!std::isfinite(v) || std::fabs(v) > 1e9) return false;
  out = static_cast<int>(std::lround(v));
  return true;
}

// A break ends a line, so "a\r\nb" gives two lines, "a\n" gives "a" and an empty one, and an empty
// text still gives one line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // Skips the second half of a CR LF pair, which would otherwise count as another line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  lines.push_back(line);
  return lines;
}

// The font selected into a device context for the lifetime of the object.
struct Selected {
  HDC dc;
  HFONT font;
  HGDIOBJ old;
  // With a null font both the constructor and the destructor leave the context alone.
  Selected(HDC d, HFONT f) : dc(d), font(f), old(f ? SelectObject(d, f) : nullptr) {}
  ~Selected() {
    if (font) SelectObject(dc, old);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;
};

// The picture's pixels as a bottom-up 24-bit DIB, drawn on white (paper has no transparency).
struct Dib {
  BITMAPINFO info{};
  std::vector<BYTE> bits;
  bool make(const Picture& picture) {
    const int w = picture.Width(), h = picture.Height();
    // Limits on the sides and, below, on the total of 256 MiB stop a huge picture before memory is
    // asked for.
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return false;
    const long long stride = (static_cast<long long>(w) * 3 + 3) / 4 * 4;
    if (stride * h > (256LL << 20)) return false;
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // A bitmap that already is such a DIB (barcodes, drawn pictures) gives its pixels as they are.
    DIBSECTION ds{};
    // GetObjectA fills a whole DIBSECTION only for a DIB section. The height must match with its
    // sign, so a top-down bitmap, whose height is negative there, takes the drawing path below.
    if (!picture.IsIcon() && GetObjectA(picture.Bitmap(), sizeof ds, &ds) == sizeof ds && ds.dsBm.bmBits &&
        ds.dsBm.bmBitsPixel == 24 && ds.dsBmih.biCompression == BI_RGB && ds.dsBmih.biHeight == h &&
        ds.dsBmih.biWidth == w) {
      // Pending drawing has to reach the bitmap before its memory is read directly.
      GdiFlush();
      const auto* p = static_cast<const BYTE*>(ds.dsBm.bmBits);
      bits.assign(p, p + stride * h);
      return true;
    }
    void* raw = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
    if (!section || !raw) return false;
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, section);
    RECT r{0, 0, w, h};
    FillRect(mem, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    bool ok = picture.Draw(mem, 0, 0, w, h);
    GdiFlush();
    if (ok) {
      const auto* p = static_cast<const BYTE*>(raw);
      bits.assign(p, p + stride * h);
    }
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(section);
    return ok;
  }
  // Leaves the padding bytes at the end of each row out, so the value depends on the pixels alone.
  std::uint32_t hash() const {
    const int w = info.bmiHeader.biWidth, h = info.bmiHeader.biHeight;
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    std::uint32_t v = 2166136261u;  // FNV-1a, top row first
    for (int y = h - 1; y >= 0; --y)
      for (size_t i = 0; i < static_cast<size_t>(w) * 3; ++i) v = (v ^ bits[y * stride + i]) * 16777619u;
    return v;
  }
};

}  // namespace

void set_print_system(PrintSystem* system) {
  // The open device came from the old system, so its job is ended and it is closed before the
  // switch.
  Printer().Release();
  current_system = system;
}

PrintSystem& print_system() { return current_system ? *current_system : spooler; }

PrintSystem& spooler_print_system() { return spooler; }

std::vector<PrinterEntry> Printers() {
  std::vector<PrinterEntry> entries;
  for (auto& name : print_system().PrinterNames()) entries.push_back({std::move(name)});
  return entries;
}

// ---- the printer object ----

PrinterObject::PrinterObject() { reset_properties(); }
PrinterObject::~PrinterObject() {
  Release();
  release_fonts();
}

void PrinterObject::release_fonts() {
  for (const MadeFont& f : fonts_) DeleteObject(f.handle);
  fonts_.clear();
}

void PrinterObject::reset_properties() {
  // The fonts themselves stay, as they belong to no device context.
  for (MadeFont& f : fonts_) f.measured_on = nullptr;  // another device measures anew
  scale_ = Scale{};
  font_ = Font{};
  font_.Name = "Arial";
  font_.Size = 10;
  fore_ = 0;
  x_ = y_ = 0;
  orientation_ = device_ ? device_->DefaultOrientation() : vbPRORPortrait;
}

// The running job has to end on the old device before that is replaced. The reset comes last
// because it takes the default orientation from the new device.
void PrinterObject::Select(std::unique_ptr<PrintDevice> device) {
  EndDoc();
  device_ = std::move(device);
  reset_properties();
}

void PrinterObject::Release() {
  EndDoc();
  device_.reset();
  reset_properties();
}

// Opens the default printer on first need. If that fails the result is null, and the next call
// tries again.
PrintDevice* PrinterObject::device() {
  if (!device_) {
    auto opened = print_system().Open(print_system().DefaultPrinterName());
    if (opened) Select(std::move(opened));
  }
  return device_.get();
}

std::string PrinterObject::DeviceName() { return device() ? device_->DeviceName() : std::string(); }

// While a page is open its own geometry holds, so a new orientation shows only from the next page
// on. Callers ask here before they use the scale, since this also sets the scale's pixel size: at
// 600 dpi a pixel is 2.4 twips.
bool PrinterObject::geometry(PageGeometry& g) {
  if (page_dc_) {
    g = page_;
  } else {
    if (!device()) return false;
    auto got = device_->Geometry(orientation_);
    if (!got) return false;
    g = *got;
  }
  scale_.PixelSize(1440.0 / g.dpi_x, 1440.0 / g.dpi_y);
  return true;
}

// The printable width in twips: 4800 pixels at 600 dpi are 11520. ch() does the same for the
// height.
double PrinterObject::cw(const PageGeometry& g) const { return g.width * 1440.0 / g.dpi_x; }
double PrinterObject::ch(const PageGeometry& g) const { return g.height * 1440.0 / g.dpi_y; }

bool PrinterObject::ScaleMode(int mode) {
  PageGeometry g;
  return geometry(g) && scale_.SetMode(mode, cw(g), ch(g));
}

// Zero stands for a printer that can't be opened or gives no usable geometry.
double PrinterObject::ScaleWidth() {
  PageGeometry g;
  return geometry(g) ? scale_.Width(cw(g)) : 0;
}

double PrinterObject::ScaleHeight() {
  PageGeometry g;
  return geometry(g) ? scale_.Height(ch(g)) : 0;
}

bool PrinterObject::ScaleWidth(double w) {
  PageGeometry g;
  return std::isfinite(w) && geometry(g) && scale_.SetWidth(w, cw(g), ch(g));
}

bool PrinterObject::ScaleHeight(double h) {
  PageGeometry g;
  return std::isfinite(h) && geometry(g) && scale_.SetHeight(h, cw(g), ch(g));
}

int PrinterObject::Orientation() { return device() ? orientation_ : 0; }

// Only stores the choice; the device turns when it is next asked for its geometry or a page, and a
// page already open keeps its own.
bool PrinterObject::Orientation(int orientation) {
  if (orientation != vbPRORPortrait && orientation != vbPRORLandscape) return false;
  if (!device()) return false;
  orientation_ = orientation;
  return true;
}

bool PrinterObject::FontName(const std::string& name) {
  // LF_FACESIZE includes the closing zero, so a longer name would be cut off in font().
  if (name.empty() || name.size() >= LF_FACESIZE) return false;
  font_.Name = name;
  return true;
}

double PrinterObject::FontSize() {
  PageGeometry g;
  if (!geometry(g)) return font_.Size;
  return std::lround(font_.Size * g.dpi_y / 72.0) * 72.0 / g.dpi_y;
}

bool PrinterObject::FontSize(double points) {
  if (!std::isfinite(points) || points <= 0 || points > 2048) return false;
  font_.Size = points;
  return true;
}

bool PrinterObject::FontBold(bool on) {
  font_.Bold = on;
  return true;
}
bool PrinterObject::FontItalic(bool on) {
  font_.Italic = on;
  return true;
}
bool PrinterObject::FontUnderline(bool on) {
  font_.Underline = on;
  return true;
}
bool PrinterObject::ForeColor(std::uint32_t color) {
  fore_ = color;
  return true;
}

// The position is kept in twips, so changing the scale changes the number returned here but not
// the place on the paper.
double PrinterObject::CurrentX() {
  PageGeometry g;
  return geometry(g) ? scale_.XFromTwips(x_, cw(g)) : 0;
}

double PrinterObject::CurrentY() {
  PageGeometry g;
  return geometry(g) ? scale_.YFromTwips(y_, ch(g)) : 0;
}

bool PrinterObject::CurrentX(double x) {
  PageGeometry g;
  if (!std::isfinite(x) || !geometry(g)) return false;
  x_ = scale_.XToTwips(x, cw(g));
  return true;
}

bool PrinterObject::CurrentY(double y) {
  PageGeometry g;
  if (!std::isfinite(y) || !geometry(g)) return false;
  y_ = scale_.YToTwips(y, ch(g));
  return true;
}

// Looks for the font among those already made before creating one. The font returned is always
// moved or inserted at the front, which line_height() relies on.
HFONT PrinterObject::font(const PageGeometry& g) {
  // A negative height asks for the character height without internal leading, as point sizes are
  // meant: 10 points at 600 dpi give -83.
  const LONG height = -static_cast<LONG>(std::lround(font_.Size * g.dpi_y / 72.0));
  for (auto it = fonts_.begin(); it != fonts_.end(); ++it)
    if (it->height == height && it->bold == font_.Bold && it->italic == font_.Italic &&
        it->underline == font_.Underline && it->name == font_.Name) {
      std::rotate(fonts_.begin(), it, it + 1);
      return fonts_.front().handle;
    }
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = font_.Bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = font_.Italic;
  lf.lfUnderline = font_.Underline;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  lstrcpynA(lf.lfFaceName, font_.Name.c_str(), LF_FACESIZE);
  HFONT made = CreateFontIndirectA(&lf);
  if (!made) return nullptr;
  // None of the kept fonts is selected anywhere between calls, so the oldest can go.
  constexpr std::size_t kKept = 8;
  if (fonts_.size() == kKept) {
    DeleteObject(fonts_.back().handle);
    fonts_.pop_back();
  }
  fonts_.insert(fonts_.begin(), MadeFont{font_.Name, height, font_.Bold, font_.Italic, font_.Underline, made, nullptr, 0});
  return made;
}

// Needs an open device, so callers must have had geometry() succeed first. The height is kept with
// the font and measured again only when the context differs or the mark was cleared.
std::optional<int> PrinterObject::line_height(const PageGeometry& g) {
  HDC dc = device_->MeasureDC();
  HFONT font = this->font(g);
  if (!dc || !font) return std::nullopt;
  MadeFont& made = fonts_.front();  // the font just found or made
  if (made.measured_on == dc && made.line > 0) return made.line;
  Selected sel(dc, font);
  TEXTMETRICA tm{};
  if (!GetTextMetricsA(dc, &tm) || tm.tmHeight <= 0) return std::nullopt;
  made.measured_on = dc;
  made.line = tm.tmHeight;
  return tm.tmHeight;
}

std::optional<double> PrinterObject::TextHeight(const std::string& text) {
  PageGeometry g;
  if (!geometry(g)) return std::nullopt;
  auto line = line_height(g);
  if (!line) return std::nullopt;
  // Empty lines count too: three lines of 100 pixels at 600 dpi make 720 twips.
  double px = static_cast<double>(*line) * lines_of(text).size();
  return scale_.HFromTwips(px * 1440.0 / g.dpi_y, ch(g));
}

std::optional<double> PrinterObject::TextWidth(const std::string& text) {
  PageGeometry g;
  if (!geometry(g)) return std::nullopt;
  HDC dc = device_->MeasureDC();
  HFONT font = this->font(g);
  if (!dc || !font) return std::nullopt;
  Selected sel(dc, font);
  // The width of a text with several lines is that of its widest line; an empty text has width
  // zero.
  long widest = 0;
  for (const auto& line : lines_of(text)) {
    SIZE size{};
    if (!line.empty() && !GetTextExtentPoint32A(dc, line.data(), static_cast<int>(line.size()), &size))
      return std::nullopt;
    if (!line.empty() && size.cx > widest) widest = size.cx;
  }
  return scale_.WFromTwips(widest * 1440.0 / g.dpi_x, cw(g));
}

// Opens whatever is missing, in the order the device needs: geometry, job, page. If the page
// fails, the job stays open, and the next attempt goes on in it instead of starting a second one.
bool PrinterObject::ensure_page() {
  if (page_dc_) return true;
  PageGeometry g;
  if (!geometry(g)) return false;
  if (!doc_open_) {
    if (!device_->OpenJob(App().title())) return false;
    doc_open_ = true;
  }
  HDC dc = device_->OpenPage(orientation_);
  if (!dc) return false;
  // A page may turn the device, so its fonts are measured again.
  for (MadeFont& f : fonts_) f.measured_on = nullptr;
  page_dc_ = dc;
  // From here on geometry() answers from this copy until the page is closed.
  page_ = g;
  return true;
}

// Prints from the current position, one line under the other, without wrapping. Afterwards the
// position is at the left edge below the last line, so the next call continues there.
bool PrinterObject::Print(const std::string& text) {
  if (!ensure_page()) return false;
  const PageGeometry g = page_;
  auto line = line_height(g);
  int x = 0, y = 0;
  if (!line || !to_device(x_, g.dpi_x, x) || !to_device(y_, g.dpi_y, y)) return false;
  HFONT font = this->font(g);
  if (!font) return false;
  bool ok = true;
  {
    // The block unselects the font at its end: font() may delete an old one later, and a font
    // still selected can't be deleted.
    Selected sel(page_dc_, font);
    const COLORREF color = ResolveColor(fore_);
    SetBkMode(page_dc_, TRANSPARENT);
    SetTextColor(page_dc_, color);
    // The position is the top left corner of the line, and TextOutA must use the coordinates
    // given, not a position of its own.
    SetTextAlign(page_dc_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    for (const auto& part : lines_of(text)) {
      if (!part.empty()) {
        // TextOutA stands before "&& ok", so the remaining lines are still printed after one has
        // failed.
        ok = TextOutA(page_dc_, x, y, part.data(), static_cast<int>(part.size())) && ok;
        device_->Noted(PrintedText{part, x, y, font_, color});
      }
      y += *line;
    }
  }
  x_ = 0;  // the scale's left edge
  // Taken back from device units: two lines of 100 pixels from the top at 600 dpi leave the
  // position at 480 twips.
  y_ = y * 1440.0 / g.dpi_y;
  return ok;
}

bool PrinterObject::PaintPicture(const forms::Picture& picture, double x, double y, std::optional<double> width,
                                 std::optional<double> height) {
  if (!picture) return false;
  PageGeometry g;
  if (!geometry(g)) return false;
  const double tx = scale_.XToTwips(x, cw(g)), ty = scale_.YToTwips(y, ch(g));
  // Without a given size the picture keeps the size it has on the screen, not one paper dot per
  // pixel.
  const double tw = width ? scale_.WToTwips(*width, cw(g)) : picture.Width() * TwipsPerPixel();
  const double th = height ? scale_.HToTwips(*height, ch(g)) : picture.Height() * TwipsPerPixel();
  int left = 0, top = 0, right = 0, bottom = 0;
  // Each edge is rounded, not the size, so pictures placed side by side share an edge with no gap.
  // A picture that shrinks to nothing is refused.
  if (!to_device(tx, g.dpi_x, left) || !to_device(ty, g.dpi_y, top) || !to_device(tx + tw, g.dpi_x, right) ||
      !to_device(ty + th, g.dpi_y, bottom) || right <= left || bottom <= top)
    return false;
  Dib dib;
  // Done before ensure_page(), so a picture that can't be converted does not start a job or a
  // page.
  if (!dib.make(picture)) return false;
  if (!ensure_page()) return false;
  const int sw = dib.info.bmiHeader.biWidth, sh = dib.info.bmiHeader.biHeight;
  int mode = SetStretchBltMode(page_dc_, COLORONCOLOR);
  int lines = StretchDIBits(page_dc_, left, top, right - left, bottom - top, 0, 0, sw, sh, dib.bits.data(),
                            &dib.info, DIB_RGB_COLORS, SRCCOPY);
  SetStretchBltMode(page_dc_, mode);
  if (lines == 0 || lines == static_cast<int>(GDI_ERROR)) return false;
  device_->Noted(PrintedPicture{RECT{left, top, right, bottom}, sw, sh, dib.hash()});
  return true;
}

// Ends the current page but opens no new one; the next drawing call does that. A break right
// before EndDoc therefore adds no empty sheet.
bool PrinterObject::NewPage() {
  bool ok = true;
  if (page_dc_) {
    // Cleared before the page is closed, so a failing close is not tried a second time by EndDoc.
    page_dc_ = nullptr;
    ok = device_->ClosePage();
  } else {
    // A page break with nothing drawn since the last one: an empty sheet.
    ok = ensure_page();
    if (ok) {
      page_dc_ = nullptr;
      ok = device_->ClosePage();
    }
  }
  x_ = y_ = 0;
  return ok;
}

// Closes the page before the job, and the job even if the page failed. With nothing open it only
// resets the position and reports success, so it can be called at any time.
bool PrinterObject::EndDoc() {
  bool ok = true;
  if (page_dc_) {
    page_dc_ = nullptr;
    ok = device_->ClosePage();
  }
  if (doc_open_) {
    doc_open_ = false;
    ok = device_->CloseJob() && ok;
  }
  x_ = y_ = 0;
  return ok;
}

// Asking for the context opens a job and a page if there is none, as the caller is about to draw
// on it.
HDC PrinterObject::hDC() { return ensure_page() ? page_dc_ : nullptr; }

PrinterObject& Printer() {
  static PrinterObject printer;
  return printer;
}

// The new device is opened first: if that fails, the current printer and its running job stay as
// they are.
bool SelectPrinter(const PrinterEntry& entry) {
  auto device = print_system().Open(entry.DeviceName);
  if (!device) return false;
  Printer().Select(std::move(device));
  return true;
}

}  // namespace forms
