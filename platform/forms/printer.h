// The printer object and the printers collection, as the label program prints: one current
// printer, drawn on in its current scale. The print job starts with the first drawing, a page
// with the first drawing after the previous page ended; NewPage ends a page and EndDoc sends the
// job. Below the object lies a print system: the spooler, or a recording one for tests
// (printer_recording.h) that keeps every page as an enhanced metafile.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms.h"
#include "picture.h"
#include "units.h"

namespace forms {

enum : int { vbPRORPortrait = 1, vbPRORLandscape = 2 };

// One page of a device in device units (the printer's pixels). The printable area's top left
// corner is the origin of everything drawn.
struct PageGeometry {
  int dpi_x = 0, dpi_y = 0;               // device units per inch
  int width = 0, height = 0;              // printable area
  int offset_x = 0, offset_y = 0;         // printable area's corner on the sheet
  int sheet_width = 0, sheet_height = 0;  // the whole sheet
  bool usable() const;
};

// What the printer object drew, as a recording device keeps it: device units from the printable
// area's corner; the font as asked (size in points, realised at the device's resolution).
struct PrintedText {
  std::string text;
  int x = 0, y = 0;
  Font font;
  COLORREF color = 0;
};
struct PrintedPicture {
  RECT rect{};                             // device units
  int source_width = 0, source_height = 0; // pixels
  std::uint32_t hash = 0;                  // of the pixels (24-bit, rows without padding)
};

// One opened printer: the device context and the steps of a print job.
class PrintDevice {
 public:
  virtual ~PrintDevice();
  virtual const std::string& DeviceName() const = 0;
  virtual int DefaultOrientation() const = 0;
  // The page geometry in an orientation (1 or 2). Asked only between pages: a printer is reset to
  // that orientation here, so the next page starts in it.
  virtual std::optional<PageGeometry> Geometry(int orientation) = 0;
  // A device context (MM_TEXT, device units) to measure text on.
  virtual HDC MeasureDC() = 0;
  virtual bool OpenJob(const std::string& doc_name) = 0;
  // The page's device context: one logical unit is one device unit, the origin the printable
  // area's corner. Null when the page could not start.
  virtual HDC OpenPage(int orientation) = 0;
  virtual bool ClosePage() = 0;
  virtual bool CloseJob() = 0;
  // What the printer object drew on the current page (recording devices keep it).
  virtual void Noted(const PrintedText& text);
  virtual void Noted(const PrintedPicture& picture);
};

// The installed printers and a way to open one. The spooler by default; tests install their own.
class PrintSystem {
 public:
  virtual ~PrintSystem();
  virtual std::vector<std::string> PrinterNames() = 0;  // in the system's order
  virtual std::string DefaultPrinterName() = 0;         // "" when there is none
  virtual std::unique_ptr<PrintDevice> Open(const std::string& device_name) = 0;  // null: cannot
};
// nullptr: the spooler. The printer object ends its job (EndDoc) and lets go of its printer, so
// it opens the new system's default printer when next used. A system must stay alive until it is
// replaced.
void set_print_system(PrintSystem* system);
PrintSystem& print_system();
// The spooler's print system, which print systems of their own hand the printers to that they do not
// serve themselves.
PrintSystem& spooler_print_system();

// An entry of the printers collection.
struct PrinterEntry {
  std::string DeviceName;
};
// The printers collection: the installed printers, in the system's order.
std::vector<PrinterEntry> Printers();

// The printer object. Until a printer is set it is the system's default printer, opened when
// first used. Positions and sizes are in the current scale, whose origin is the printable
// area's top left corner (twips by default). Sets and methods return false when they could not
// be done (no printer, the printer refused), so callers can skip the step; getters give 0 or ""
// without a printer.
class PrinterObject {
 public:
  PrinterObject();
  ~PrinterObject();
  PrinterObject(const PrinterObject&) = delete;
  PrinterObject& operator=(const PrinterObject&) = delete;

  std::string DeviceName();

  // Scale: 1 twips, 3 the printer's pixels, 6 millimetres, ...; setting ScaleWidth or
  // ScaleHeight makes a user scale (mode 0) over the printable area, keeping the other axis.
  int ScaleMode() const { return scale_.Mode(); }
  bool ScaleMode(int mode);
  double ScaleWidth();
  double ScaleHeight();
  bool ScaleWidth(double w);
  bool ScaleHeight(double h);
  double ScaleLeft() const { return scale_.Left(); }
  double ScaleTop() const { return scale_.Top(); }

  // 1 portrait, 2 landscape. Set inside a page, it holds from the next page on; the scale's
  // extents follow the page being drawn, or the coming page between pages.
  int Orientation();
  bool Orientation(int orientation);

  const std::string& FontName() const { return font_.Name; }
  bool FontName(const std::string& name);
  double FontSize();  // as realised at the printer's resolution
  bool FontSize(double points);
  bool FontBold() const { return font_.Bold; }
  bool FontBold(bool on);
  bool FontItalic() const { return font_.Italic; }
  bool FontItalic(bool on);
  bool FontUnderline() const { return font_.Underline; }
  bool FontUnderline(bool on);
  std::uint32_t ForeColor() const { return fore_; }
  bool ForeColor(std::uint32_t color);  // stored as given, resolved when drawing

  double CurrentX();
  double CurrentY();
  bool CurrentX(double x);
  bool CurrentY(double y);

  // Height (lines x line height) and width (widest line) of a text in the current font and scale.
  std::optional<double> TextHeight(const std::string& text);
  std::optional<double> TextWidth(const std::string& text);

  // Prints the text at the current position, then moves to the start of the next line (CurrentX
  // to the scale's left, CurrentY below the text). Every line of a text with line breaks starts
  // at the X where the text began.
  bool Print(const std::string& text);
  // The picture with its top left corner at (x, y): at its natural size (its pixels at the
  // screen's size, as on a form), or stretched to width x height in the current scale.
  bool PaintPicture(const forms::Picture& picture, double x, double y, std::optional<double> width = {},
                    std::optional<double> height = {});
  // Ends the current page; the next drawing starts a new one. Called with no page begun, it puts
  // out an empty page. Either way the position goes back to the top left corner.
  bool NewPage();
  // Ends the current page and the job, which the printer then prints; a page that has not been
  // drawn on since the last NewPage is not put out. Without a job it does nothing.
  bool EndDoc();
  // The current page's device context (device units, origin at the printable area's corner), to
  // draw on directly; starts the job and the page as a drawing does. Null when it cannot.
  HDC hDC();

  // Makes a printer the current one: ends the job of the previous one and resets the properties
  // (scale twips, default font, black, position 0, the printer's own orientation).
  void Select(std::unique_ptr<PrintDevice> device);
  // Ends the job and lets go of the printer; the next use opens the default printer again.
  void Release();

 private:
  PrintDevice* device();
  bool geometry(PageGeometry& g);  // of the page being drawn, or of the coming page
  double cw(const PageGeometry& g) const;
  double ch(const PageGeometry& g) const;
  bool ensure_page();
  void reset_properties();
  // The current font at the page's resolution. The printer object keeps the last few fonts it
  // made, so a run of texts in a handful of fonts does not create and delete one for every text
  // and every measurement; the caller does not delete it.
  HFONT font(const PageGeometry& g);
  void release_fonts();
  std::optional<int> line_height(const PageGeometry& g);

  struct MadeFont {
    std::string name;
    LONG height;
    bool bold, italic, underline;
    HFONT handle;
    HDC measured_on;  // the device context its line height was measured on (none yet: null)
    int line;
  };
  std::vector<MadeFont> fonts_;  // most recently used first

  std::unique_ptr<PrintDevice> device_;
  Scale scale_;
  Font font_;
  std::uint32_t fore_ = 0;
  double x_ = 0, y_ = 0;  // twips from the printable area's corner
  int orientation_ = vbPRORPortrait;
  bool doc_open_ = false;
  HDC page_dc_ = nullptr;
  PageGeometry page_;  // of the page being drawn
};

PrinterObject& Printer();
// `Set Printer = Printers(i)`: false (the current printer stays) when that printer cannot be opened.
bool SelectPrinter(const PrinterEntry& entry);

}  // namespace forms
